#pragma once
// Text between the core (std::string, UTF-8) and Qt (QString).
#include <QString>
#include <string>

namespace qtplatform {

inline QString toQString(const std::string& text)
{
    return QString::fromStdString(text);
}

inline std::string toStdString(const QString& text)
{
    return text.toStdString();
}

} // namespace qtplatform
