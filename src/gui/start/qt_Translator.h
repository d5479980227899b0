#pragma once
// Shows control and message-box texts through the active language list of the language module.
#include <QTranslator>

class TLangTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override;
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
};
