// The program's entry: application object, language module, translation list, the hold on the Data
// folder, splash, event loop.
#include "core/admin/BackupFiles.h"
#include "core/language/EngineCauses.h"
#include "core/language/dm_Language.h"
#include "core/platform/EngineFailure.h"
#include "core/sync/un_KzSyncThread.h"
#include "gui/main/frm_VisitReportList.h"
#include "gui/platform/BusyRunner.h"
#include "gui/platform/ColourStyles.h"
#include "gui/platform/DataFolderLock.h"
#include "gui/platform/QtServices.h"
#include "gui/platform/TerminationSignals.h"
#include "gui/start/LangTranslator.h"
#include "gui/start/frm_Splash.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Bezoekverslagen"));
    qtplatform::QtServices services;
    qtplatform::TerminationSignals terminationSignals;

    dmLanguage = new TdmLanguage(qtplatform::systemLanguageCode());
    settranslationstrings();
    // A database that fails says why in the user's words, before the engine's own text.
    platform::setEngineCauseWords(&engineCause);
    // Qt's own texts (Yes, No, Cancel) in the language of the controls; the program's translator,
    // installed last, is asked first.
    QTranslator qtTexts;
    if (loadQtTranslations(qtTexts, dmLanguage->controlLanguage()))
        QApplication::installTranslator(&qtTexts);
    TLangTranslator translator;
    QApplication::installTranslator(&translator);

    // One program per Data folder: a second start says so and ends before any database is opened.
    const std::string dataDir = services.paths.dataDir();
    qtplatform::DataFolderLock dataFolder(dataDir);
    if (!qtplatform::claimDataFolder(dataFolder, dataDir, dmLanguage->languageCode()))
        return 1;
    // A backup that a killed run left half-made holds a copy of a profile's personal data.
    RemoveUnfinishedBackups(dataDir);

    // Until a profile is current, screens and dialogs take the red style.
    qtplatform::applyColourStyle(qtplatform::ColourStyle::Red);
    TfrmSplash::ShowSplash([] {
        TFrmVisitReportList::ShowMainWindow();
        // A synchronisation runs on a worker thread behind a busy dialog over the window.
        TFrmVisitReportList::SyncThread()->setWorker(
            [](const std::function<void()>& body) { qtplatform::BusyRunner().run(body); });
    });
    const int result = app.exec();
    FreeSyncThread();
    return result;
}
