#include "gui/start/frm_Splash.h"

#include "core/data/dm_DatabaseConnection.h"
#include "core/language/dm_Language.h"
#include "core/platform/Services.h"
#include "gui/platform/ColourStyles.h"
#include "gui/platform/ConnectHandler.h"
#include "gui/platform/ScreenStack.h"
#include "gui/platform/StringConversion.h"
#include "ui_frm_Splash.h"

#include <QCloseEvent>
#include <QGraphicsEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

using qtplatform::toQString;
using qtplatform::toStdString;

TfrmSplash* frmSplash = nullptr;

namespace {
// The program's logo: a clipboard with a tick, drawn at any size.
QPixmap drawLogo(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    if (size <= 0)
        return pm;
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(QRectF(s * 0.18, s * 0.12, s * 0.64, s * 0.8), s * 0.06, s * 0.06);
    p.setBrush(QColor(0x2F, 0x5F, 0x7F));
    p.drawRoundedRect(QRectF(s * 0.36, s * 0.06, s * 0.28, s * 0.12), s * 0.03, s * 0.03);
    QPen pen(QColor(0x2E, 0x8B, 0x57), s * 0.07, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush); // the tick is a line, not a filled shape
    QPainterPath tick;
    tick.moveTo(s * 0.32, s * 0.52);
    tick.lineTo(s * 0.46, s * 0.66);
    tick.lineTo(s * 0.70, s * 0.38);
    p.drawPath(tick);
    return pm;
}
// A reflection of the widget below it: its lower part mirrored, beginning at the widget's bottom edge,
// fading from the opacity to nothing over the length (a share of the widget's height).
class ReflectionEffect : public QGraphicsEffect {
public:
    ReflectionEffect(qreal opacity, qreal length, QObject* parent)
        : QGraphicsEffect(parent), m_opacity(opacity), m_length(length)
    {
    }
    QRectF boundingRectFor(const QRectF& rect) const override
    {
        return rect.adjusted(0, 0, 0, rect.height() * m_length);
    }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
        painter->drawPixmap(offset, source);
        const int length = qRound(source.height() * m_length);
        if (length <= 0)
            return;
        // The mirrored lower part, faded through a gradient mask.
        QImage mirrored = source.toImage()
                              .copy(0, source.height() - length, source.width(), length)
                              .mirrored(false, true)
                              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            QPainter mask(&mirrored);
            mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            QLinearGradient fade(0, 0, 0, length);
            fade.setColorAt(0, QColor(0, 0, 0, qRound(m_opacity * 255)));
            fade.setColorAt(1, QColor(0, 0, 0, 0));
            mask.fillRect(mirrored.rect(), fade);
        }
        painter->drawImage(offset + QPoint(0, source.height()), mirrored);
    }

private:
    qreal m_opacity;
    qreal m_length;
};

} // namespace

TfrmSplash::TfrmSplash(std::function<void()> createMainForm, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfrmSplash>()), fCreateMainForm(std::move(createMainForm))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    frmSplash = this;
    TdmDatabaseConnection::setProfileListErrorSink([this](const std::string& message) {
        if (frmSplash == this)
            ui->lblError->setText(toQString(message));
    });
    qtplatform::connectHandler(&fTimer1, &QTimer::timeout, this, &TfrmSplash::Timer1Timer);
    qtplatform::addDropShadow(ui->lblSplash, 2, 0.9);
    ui->Image1->setGraphicsEffect(new ReflectionEffect(0.5, 0.5, ui->Image1));
    FormCreate();
}

TfrmSplash::~TfrmSplash()
{
    if (frmSplash == this) {
        frmSplash = nullptr;
        TdmDatabaseConnection::setProfileListErrorSink(nullptr);
    }
}

TfrmSplash* TfrmSplash::ShowSplash(std::function<void()> createMainForm)
{
    auto* splash = new TfrmSplash(std::move(createMainForm));
    qtplatform::showOnProgramArea(splash);
    return splash;
}

QLabel* TfrmSplash::lblError() const
{
    return ui->lblError;
}
QLabel* TfrmSplash::lblSplash() const
{
    return ui->lblSplash;
}
QLabel* TfrmSplash::Image1() const
{
    return ui->Image1;
}

void TfrmSplash::FormCreate()
{
    FInitialized = false;
    ui->lblSplash->setText(toQString(translatestr(toStdString(ui->lblSplash->text()))));
    fTimer1.stop();
    fTimer1.setInterval(1000);
    sizeLogo();
    fTimer1.start();
}

void TfrmSplash::sizeLogo()
{
    const int w = width() < height() ? width() / 2 : width() / 4;
    // The image is as large as the logo, so that its reflection lies right under it.
    ui->Image1->setFixedSize(w, w);
    ui->Image1->setPixmap(drawLogo(w));
    ui->Image1->setProperty("logoSize", w);
}

void TfrmSplash::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    sizeLogo();
}

void TfrmSplash::closeEvent(QCloseEvent* event)
{
    event->accept();
}

void TfrmSplash::setApplicationName(const QString& name)
{
    fAppName = name;
    ui->lblSplash->setText(toQString(translatestr(toStdString(name))));
}

void TfrmSplash::Timer1Timer()
{
    fTimer1.stop();
    if (!FInitialized) {
        // Once: when the main form cannot be made, its error is shown and the splash stays the main form.
        FInitialized = true;
        LoadMainForm();
    }
}

void TfrmSplash::LoadMainForm()
{
    // The main form is created and shown before the splash closes, so closing the splash does not
    // end the application.
    if (fCreateMainForm)
        fCreateMainForm();
    close();
    frmSplash = nullptr;
    TdmDatabaseConnection::setProfileListErrorSink(nullptr);
}
