#pragma once
// The main screen of a profile that is connected to a real office-server process (account 1, device 1, the
// demonstration data), on a screen stack, with the synchronisation run as the program runs it: its body on a
// worker thread behind the busy dialog, whose messages are collected. Reports are made through the add
// button, both pickers and the report editor.
#include "core/platform/Database.h"
#include "core/sync/un_KzSyncThread.h"
#include "gui/MainScreenFixture.h"
#include "gui/main/VisitReportListModel.h"
#include "gui/platform/BusyRunner.h"
#include "gui/platform/ScreenStack.h"
#include "gui/report/frm_Appointment.h"
#include "gui/report/frm_VisitReport.h"
#include "support/OfficeServerProcess.h"
#include "support/gui_Widgets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QToolButton>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

// Calls back after every call that the worker queues to the busy dialog (its messages), however many
// of them the user-interface thread handles at once.
class MessageWatch : public QObject {
public:
    MessageWatch(QObject& dialog, std::function<void()> shown) : QObject(&dialog), m_shown(std::move(shown))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MetaCall)
            return false;
        watched->event(event);
        m_shown();
        return true;
    }

private:
    std::function<void()> m_shown;
};

struct MainSyncE2E : MainScreen {
    TempDir serverDir;
    std::unique_ptr<OfficeServerProcess> server;
    std::unique_ptr<qtplatform::ScreenStack> stack;
    TFrmVisitReportList* main = nullptr;
    std::vector<std::string> busyMessages;

    MainSyncE2E()
    {
        FreeSyncThread();
        server = std::make_unique<OfficeServerProcess>(OFFICE_SERVER_EXE, serverDir.path(), true);
        addProfile(1, "Demo", 2021, "red", kTestDb);
        const std::string port = std::to_string(server->port());
        exec(kTestDb, "insert into Configurations (conf_key, conf_value) values ('host', '127.0.0.1'), "
                      "('port', '" +
                          port + "'), ('transport', 'http'), ('accountid', '1'), ('mobiledeviceid', '1');");
        startScreens();
    }
    ~MainSyncE2E() override
    {
        closeScreens();
        FreeSyncThread();
    }

    // The main screen on its stack, connecting the profile as the program's start does.
    void startScreens()
    {
        stack = std::make_unique<qtplatform::ScreenStack>();
        stack->resize(kPhone);
        main = new TFrmVisitReportList(nullptr, kPhone);
        stack->push(main);
        stack->show();
        stack->activateTop();
        // As the program: the run's body on a worker thread behind the busy dialog, whose messages are
        // collected here, each as the dialog shows it.
        TFrmVisitReportList::SyncThread()->setWorker([this](const std::function<void()>& body) {
            qtplatform::BusyRunner runner;
            runner.onShown = [this](qtplatform::BusyDialog& dialog) {
                dialog.installEventFilter(new MessageWatch(dialog, [this, &dialog] {
                    const std::string text = dialog.lblMessage()->text().toStdString();
                    if (!text.empty() && (busyMessages.empty() || busyMessages.back() != text)) {
                        if (busyMessages.empty())
                            saveBusyPicture(dialog);
                        busyMessages.push_back(text);
                    }
                }));
            };
            runner.run(body);
        });
    }
    // The screens close as when the program ends: the profile's database closes with them.
    void closeScreens()
    {
        stack.reset();
        main = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The window with the busy dialog over it.
    void saveBusyPicture(qtplatform::BusyDialog& dialog)
    {
        QPixmap picture = stack->grab();
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 76));
        const QPixmap panel = dialog.grab();
        painter.drawPixmap((picture.width() - panel.width()) / 2, (picture.height() - panel.height()) / 2,
                           panel);
        painter.end();
        picture.save(qEnvironmentVariable("SCREENSHOT_DIR", QDir::tempPath()) + "/main_sync_busy.png");
    }

    // The window with a message box over it, as the program shows the text.
    void saveMessagePicture(const std::string& text, const QString& name)
    {
        stack->show();
        QMessageBox box(QMessageBox::Information, QStringLiteral("Bezoekverslagen"),
                        QString::fromStdString(text), QMessageBox::Ok, stack.get());
        box.show();
        QPixmap picture = stack->grab();
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), QColor(0, 0, 0, 76));
        const QPixmap panel = box.grab();
        painter.drawPixmap(std::max(0, (picture.width() - panel.width()) / 2),
                           std::max(0, (picture.height() - panel.height()) / 2), panel);
        painter.end();
        picture.save(qEnvironmentVariable("SCREENSHOT_DIR", QDir::tempPath()) + "/" + name);
    }

    std::vector<std::string> local(const std::string& sql) const
    {
        platform::Connection con(services.dataDir.file(kTestDb));
        return column(con, sql);
    }
    std::vector<std::string> onServer(const std::string& sql) const
    {
        platform::Connection con(serverDir.file("office.sqlite3"));
        return column(con, sql);
    }
    Tags listed() const
    {
        Tags out;
        for (int i = 0; i < main->Model()->rowCount(); ++i)
            out.push_back(main->Model()->row(i).Tag);
        return out;
    }
    void sync()
    {
        busyMessages.clear();
        child<QToolButton>(main, "btnSync")->click();
        EXPECT_THAT(services.prompts.messages, ::testing::IsEmpty());
    }

    // A new report through the add button: the first document type, the debtor kind and its first
    // relation; in the editor a contact and, when ready, the status "Gereed"; then the editor closes.
    std::int64_t makeReport(const QString& contact, bool ready)
    {
        services.modal.scripts.push_back([](platform::ModalForm& dlg) { return click(dlg, "mbOk"); });
        services.modal.scripts.push_back([](platform::ModalForm& dlg) {
            auto* kinds = child<QComboBox>(dialogOf(dlg), "cbRelationType");
            kinds->setCurrentIndex(kinds->findText("Debiteur"));
            auto* relations = child<QListWidget>(dialogOf(dlg), "lstRelations");
            relations->setCurrentRow(0);
            return click(dlg, "btnOk");
        });
        QTest::mousePress(main->Selection1(), Qt::LeftButton);
        services.clock.advanceMs(100);
        QTest::mouseRelease(main->Selection1(), Qt::LeftButton);

        auto* editor = qobject_cast<TFrmVisitReport*>(stack->top());
        if (!editor)
            throw std::runtime_error("no editor opened");
        const std::int64_t id = editor->DocumentId();
        child<QLineEdit>(editor, "edtContact")->setText(contact);
        if (ready) {
            // An appointment through the editor's appointment dialog.
            services.modal.scripts.push_back([](platform::ModalForm& dlg) {
                auto& appointment = dynamic_cast<TfrmAppointment&>(dlg);
                appointment.SetDescription("Terugbellen");
                appointment.SetPerson("Piet");
                appointment.SetDate(platform::DateTime::fromParts({2021, 6, 20, 0, 0, 0, 0}));
                return click(appointment, "btnOk");
            });
            child<QAbstractButton>(editor, "btnAddAppointment")->click();
            child<QAbstractButton>(editor, "sb_gereed")->click();
        }
        editor->btn_saveClick();
        if (!waitFor([&] { return stack->top() == main && !main->NewDocument(); }))
            throw std::runtime_error("the editor did not close");
        return id;
    }
};

} // namespace testing_support
