#pragma once
// Shows control and message-box texts through the active language list of the language module, and
// Qt's own texts (the buttons of message boxes) in the same language.
#include <QString>
#include <QTranslator>
#include <string>

class TLangTranslator : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override;
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
};

// Loads Qt's own translations for a language ("nl", "fr") into translator from the folder of the
// system's Qt translations. False when the system has none for it: Qt's texts then stay English.
bool loadQtTranslations(QTranslator& translator, const std::string& language);
bool loadQtTranslations(QTranslator& translator, const std::string& language, const QString& folder);
