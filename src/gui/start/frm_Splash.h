#pragma once
// The first form: shows the program's name and logo, and after one second creates the main screen,
// hands it the role of main form and closes itself. While it exists, its error line shows a failing
// load of the profile list.
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class TfrmSplash;
}
class QLabel;

class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    // createMainForm builds and shows the main screen; it is called once, from the timer.
    explicit TfrmSplash(std::function<void()> createMainForm, QWidget* parent = nullptr);
    ~TfrmSplash() override;
    // The program's splash: made and shown over the whole available screen, as the main window after it.
    static TfrmSplash* ShowSplash(std::function<void()> createMainForm);

    QString ApplicationName() const { return fAppName; }
    void setApplicationName(const QString& name);
    QLabel* lblError() const;
    QLabel* lblSplash() const;
    QLabel* Image1() const;
    QTimer* Timer1() { return &fTimer1; }
    bool initialized() const { return FInitialized; }

    void LoadMainForm();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void sizeLogo();
    void Timer1Timer();

    std::unique_ptr<Ui::TfrmSplash> ui;
    QTimer fTimer1;
    bool FInitialized = false;
    QString fAppName;
    std::function<void()> fCreateMainForm;
};

extern TfrmSplash* frmSplash;
