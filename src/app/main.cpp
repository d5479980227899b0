// The program's entry: application object, language module, translation list, splash, event loop.
#include "app/dm_Language.h"
#include "app/frm_Splash.h"
#include "app/qt_Translator.h"
#include "platform/qt/QtServices.h"
#include "screens/frm_VisitReportList.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Bezoekverslagen"));
    qtplatform::QtServices services;

    dmLanguage = new TdmLanguage(qtplatform::systemLanguageCode());
    settranslationstrings();
    TLangTranslator translator;
    QApplication::installTranslator(&translator);

    auto* splash = new TfrmSplash([] {
        auto* main = new TFrmVisitReportList();
        main->setAttribute(Qt::WA_DeleteOnClose);
        main->show();
    });
    splash->show();
    return app.exec();
}
