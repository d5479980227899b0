#pragma once
// The main screen.
#include <QWidget>
#include <memory>

namespace Ui {
class TFrmVisitReportList;
}

class TFrmVisitReportList : public QWidget {
    Q_OBJECT
public:
    explicit TFrmVisitReportList(QWidget* parent = nullptr);
    ~TFrmVisitReportList() override;

    // Runs once, when the screen is first shown.
    void FirstActivation();
    void ChangeProfileData();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TFrmVisitReportList> ui;
    bool fStartUp = true;
};

extern TFrmVisitReportList* FrmVisitReportList;
