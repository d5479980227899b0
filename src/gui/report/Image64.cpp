/*
 * Implements the signature pad. SetBitmap makes the bitmap once, and Clear and makePage replace it
 * with a white page of the control's size. The mouse handlers draw strokes onto it through
 * toBitmap, and the base64 methods turn it into PNG text with SignatureText and read it back with
 * SignaturePictureBytes. m_blank links makePage to resizeEvent, while draw and m_strokeDrew link
 * press, move, release and leave so that strokeEnded fires once for each stroke that drew.
 */
#include "gui/report/Image64.h"

#include "core/screens/SignatureRules.h"
#include "gui/platform/StoredText.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor kPage = QColor::fromRgba(0xFFFFFFFF);
const QColor kStroke = QColor::fromRgba(0xFF0000FF);
} // namespace

TkzImage64::TkzImage64(QWidget* parent) : QWidget(parent)
{
    SetBitmap();
    fSignatureSet = false;
}

void TkzImage64::SetBitmap()
{
    if (fBitmapCreated)
        return;
    // The 1×1 image is only a start: Clear, called right after, replaces it with a page of the
    // control's size.
    m_bitmap = QImage(1, 1, QImage::Format_ARGB32);
    fBitmapCreated = true;
    Clear();
}

void TkzImage64::Clear()
{
    if (fBitmapCreated)
        makePage();
    fSignatureSet = false;
}

void TkzImage64::makePage()
{
    // std::max keeps each side at least 1, because a widget not yet laid out can report a size of
    // 0.
    m_bitmap = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_ARGB32);
    m_bitmap.fill(kPage);
    m_blank = true;
    update();
}

void TkzImage64::SetKeepAspectRatio(bool value)
{
    fKeepAspectRatio = value;
    update();
}

void TkzImage64::ResizeBitmap()
{
    // A control with no area keeps its bitmap as it is.
    if (width() < 1 || height() < 1)
        return;
    // Scaling ignores the aspect ratio, so a picture of another shape is stretched to the control;
    // the conversion keeps the bitmap in the ARGB32 format that the drawing code uses.
    m_bitmap = m_bitmap.scaled(width(), height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   .convertToFormat(QImage::Format_ARGB32);
    update();
}

std::string TkzImage64::GetStringBase64()
{
    SetBitmap();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    m_bitmap.save(&buffer, "PNG");
    return SignatureText(png.toStdString());
}

void TkzImage64::SetStringBase64(const std::string& text)
{
    SetBitmap();
    const auto bytes = SignaturePictureBytes(text);
    // When the text yields no bytes, the bitmap, m_blank and fSignatureSet all stay as they were.
    if (!bytes)
        return;
    QImage picture;
    if (!picture.loadFromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size())))
        return; // no picture the loader knows: the page stays as it was
    m_bitmap = picture.convertToFormat(QImage::Format_ARGB32);
    // A loaded picture is no longer blank, so later resizes keep it instead of making a new page;
    // fSignatureSet is left unchanged.
    m_blank = false;
    update();
}

QRectF TkzImage64::pictureRect() const
{
    if (!fKeepAspectRatio)
        return rect();
    const TPictureRect r = FittedPicture(width(), height(), m_bitmap.width(), m_bitmap.height());
    return {r.X, r.Y, r.Width, r.Height};
}

QPoint TkzImage64::toBitmap(const QPointF& position) const
{
    const QRectF shown = pictureRect();
    const TBitmapPoint p = PointerToBitmap(position.x(), position.y(),
                                           TPictureRect{shown.x(), shown.y(), shown.width(), shown.height()},
                                           m_bitmap.width(), m_bitmap.height());
    return {p.X, p.Y};
}

void TkzImage64::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The fill comes first, so the bands beside a fitted picture are page white instead of the
    // parent's background.
    if (fKeepAspectRatio)
        painter.fillRect(rect(), kPage);
    painter.drawImage(pictureRect(), m_bitmap);
    if (qtplatform::isMarkedNotStored(this)) {
        painter.setPen(QPen(QColor(QString::fromLatin1(qtplatform::kNotStoredColour)), 2));
        painter.setBrush(Qt::NoBrush);
        // The frame is inset by 1 so that the 2-pixel pen lies fully inside the control.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void TkzImage64::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // With the aspect ratio kept, a blank page of another shape would take only part of the control,
    // and strokes beside it would be lost: until something is drawn or loaded it follows the control.
    if (fKeepAspectRatio && m_blank && fBitmapCreated)
        makePage();
    emit resized();
}

void TkzImage64::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    draw = true;
    // A press only records the start point in bitmap pixels; nothing is drawn until a move, so a
    // plain tap leaves the picture unchanged.
    const QPoint p = toBitmap(event->position());
    px = p.x();
    py = p.y();
}

void TkzImage64::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (!draw)
        return;
    // The pointer is held on the control while pressed; a stroke that leaves the control ends there.
    if (!rect().contains(event->position().toPoint())) {
        endStroke();
        return;
    }
    // With drawing off, draw stays true, so a release still counts as a tap; moves draw nothing
    // and leave px and py where the press put them.
    if (!fAllowDraw)
        return;
    const QPoint p = toBitmap(event->position());
    {
        QPainter painter(&m_bitmap);
        painter.setPen(QPen(kStroke, 1));
        painter.drawLine(QPoint(px, py), p);
    }
    px = p.x();
    py = p.y();
    fSignatureSet = true;
    m_blank = false;
    m_strokeDrew = true;
    update();
}

void TkzImage64::endStroke()
{
    draw = false;
    // strokeEnded fires only when a move drew; a press and release without a drawing move emits
    // nothing.
    if (m_strokeDrew) {
        m_strokeDrew = false;
        emit strokeEnded();
    }
}

void TkzImage64::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // tap is computed before endStroke clears draw. A release outside the control, or one after
    // leaving has already ended the stroke, is not a tap; a stroke that drew and is released
    // inside emits both strokeEnded and clicked.
    const bool tap = draw && rect().contains(event->position().toPoint());
    endStroke();
    if (tap)
        emit clicked();
}

void TkzImage64::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    endStroke();
}
