#pragma once
// The support screen: how to reach the maker's support desk, backups of the current profile database
// kept in the "Data" folder or sent to the office or the support server, and, behind the service code,
// the maintenance screen whose ticked synchronised tables are emptied after its OK.
#include "gui/admin/AdminScreen.h"

#include <memory>

namespace Ui {
class TfrmSupport;
}
class QScrollArea;
struct TBackupFile;

class TfrmSupport : public TAdminScreen {
    Q_OBJECT
public:
    // Above this client height (the whole screen, tool bar included) the content fits; at or below it,
    // it scrolls with its designed height.
    static constexpr int kScrollBelow = 480;
    static constexpr int kContentHeight = 432;

    explicit TfrmSupport(QWidget* parent = nullptr);
    ~TfrmSupport() override;

    // The scroll box that holds the content on a short screen; null otherwise.
    QScrollArea* vertMain() const { return m_vertMain; }

    void edtPhoneClick();
    void edtWebsiteClick();
    void edtTeamviewerClick();
    void btnBackupLocalClick();
    void btnBackupOfficeClick();
    void btnBackupTaldixClick();
    void btnMorvaneSettingsClick();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormResize();
    // Asks the question and runs the action after Yes.
    void afterYes(const char* question, const std::function<void()>& action);
    // The backup of the current profile database, with the activity message while it is made.
    TBackupFile makeBackup();

    std::unique_ptr<Ui::TfrmSupport> ui;
    QScrollArea* m_vertMain = nullptr;
};
