/*
 * Draws each Glyph as line art with a QPainter on a square, transparent pixmap, in the caller's
 * colour. Every coordinate is a fraction of the size, so one drawing serves any size. glyphIcon
 * wraps that pixmap in a QIcon.
 */
#include "gui/platform/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace qtplatform {

QPixmap glyphPixmap(Glyph glyph, const QColor& colour, int size)
{
    QPixmap pm(size, size);
    // A new QPixmap has undefined contents. After this fill only the strokes show, and a Glyph
    // without a case below comes back fully transparent.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The stroke width scales with the size: 0.09 × 24 gives 2.16 pixels. Round caps and joins
    // round every line end and corner, and make drawPoint draw a round dot one pen width across.
    QPen pen(colour, s * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // With no brush, ellipses and rectangles are drawn as outlines only.
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::Menu:
        for (qreal y : {0.28, 0.5, 0.72})
            p.drawLine(QPointF(s * 0.2, s * y), QPointF(s * 0.8, s * y));
        break;
    case Glyph::Sync: {
        const QRectF r(s * 0.22, s * 0.22, s * 0.56, s * 0.56);
        // drawArc angles are in sixteenths of a degree, counted counter-clockwise from three
        // o'clock. These two 150-degree arcs run from 30 to 180 and from 210 to 360 degrees,
        // leaving two 30-degree gaps; the short lines below draw an arrow head at each arc's
        // starting end.
        p.drawArc(r, 30 * 16, 150 * 16);
        p.drawArc(r, 210 * 16, 150 * 16);
        p.drawLine(QPointF(s * 0.74, s * 0.22), QPointF(s * 0.75, s * 0.38));
        p.drawLine(QPointF(s * 0.75, s * 0.38), QPointF(s * 0.6, s * 0.36));
        p.drawLine(QPointF(s * 0.26, s * 0.78), QPointF(s * 0.25, s * 0.62));
        p.drawLine(QPointF(s * 0.25, s * 0.62), QPointF(s * 0.4, s * 0.64));
        break;
    }
    case Glyph::Sort:
        p.drawLine(QPointF(s * 0.32, s * 0.2), QPointF(s * 0.32, s * 0.8));
        p.drawLine(QPointF(s * 0.2, s * 0.32), QPointF(s * 0.32, s * 0.2));
        p.drawLine(QPointF(s * 0.44, s * 0.32), QPointF(s * 0.32, s * 0.2));
        p.drawLine(QPointF(s * 0.68, s * 0.2), QPointF(s * 0.68, s * 0.8));
        p.drawLine(QPointF(s * 0.56, s * 0.68), QPointF(s * 0.68, s * 0.8));
        p.drawLine(QPointF(s * 0.8, s * 0.68), QPointF(s * 0.68, s * 0.8));
        break;
    case Glyph::Exit:
        p.drawLine(QPointF(s * 0.28, s * 0.28), QPointF(s * 0.72, s * 0.72));
        p.drawLine(QPointF(s * 0.72, s * 0.28), QPointF(s * 0.28, s * 0.72));
        break;
    case Glyph::Add:
        p.drawLine(QPointF(s * 0.5, s * 0.24), QPointF(s * 0.5, s * 0.76));
        p.drawLine(QPointF(s * 0.24, s * 0.5), QPointF(s * 0.76, s * 0.5));
        break;
    case Glyph::ArrowRight:
        p.drawLine(QPointF(s * 0.38, s * 0.25), QPointF(s * 0.63, s * 0.5));
        p.drawLine(QPointF(s * 0.63, s * 0.5), QPointF(s * 0.38, s * 0.75));
        break;
    case Glyph::ArrowLeft:
        p.drawLine(QPointF(s * 0.62, s * 0.25), QPointF(s * 0.37, s * 0.5));
        p.drawLine(QPointF(s * 0.37, s * 0.5), QPointF(s * 0.62, s * 0.75));
        break;
    case Glyph::Profile:
        p.drawEllipse(QRectF(s * 0.36, s * 0.16, s * 0.28, s * 0.28));
        // Draws the upper half (0 to 180 degrees) of an ellipse whose top is at 0.5 of the size
        // and whose ends are at 0.75, giving shoulders under the head.
        p.drawArc(QRectF(s * 0.2, s * 0.5, s * 0.6, s * 0.5), 0, 180 * 16);
        break;
    case Glyph::Info:
        p.drawEllipse(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7));
        p.drawLine(QPointF(s * 0.5, s * 0.46), QPointF(s * 0.5, s * 0.68));
        // With the round cap this point is a dot one pen width across, set above the stem.
        p.drawPoint(QPointF(s * 0.5, s * 0.33));
        break;
    case Glyph::Connection:
        // Two quarter arcs, from 45 to 135 degrees, on circles with a common centre at 0.5 and
        // 0.65 of the size and radii of 0.35 and 0.2. The dot sits below them.
        p.drawArc(QRectF(s * 0.15, s * 0.3, s * 0.7, s * 0.7), 45 * 16, 90 * 16);
        p.drawArc(QRectF(s * 0.3, s * 0.45, s * 0.4, s * 0.4), 45 * 16, 90 * 16);
        p.drawPoint(QPointF(s * 0.5, s * 0.72));
        break;
    case Glyph::Settings:
        p.drawEllipse(QRectF(s * 0.36, s * 0.36, s * 0.28, s * 0.28));
        // Eight spokes 45 degrees apart. Each is drawn along the upward axis, from 0.22 to 0.34 of
        // the size out from the centre, in a frame turned about the centre; save and restore keep
        // each turn from adding to the next.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(s * 0.5, s * 0.5);
            p.rotate(i * 45);
            p.drawLine(QPointF(0, -s * 0.22), QPointF(0, -s * 0.34));
            p.restore();
        }
        break;
    case Glyph::Support:
        p.drawArc(QRectF(s * 0.22, s * 0.2, s * 0.56, s * 0.56), 0, 180 * 16);
        p.drawLine(QPointF(s * 0.22, s * 0.48), QPointF(s * 0.22, s * 0.64));
        p.drawLine(QPointF(s * 0.78, s * 0.48), QPointF(s * 0.78, s * 0.64));
        p.drawLine(QPointF(s * 0.78, s * 0.64), QPointF(s * 0.56, s * 0.8));
        break;
    case Glyph::Update:
        p.drawLine(QPointF(s * 0.5, s * 0.18), QPointF(s * 0.5, s * 0.66));
        p.drawLine(QPointF(s * 0.32, s * 0.48), QPointF(s * 0.5, s * 0.66));
        p.drawLine(QPointF(s * 0.68, s * 0.48), QPointF(s * 0.5, s * 0.66));
        p.drawLine(QPointF(s * 0.22, s * 0.82), QPointF(s * 0.78, s * 0.82));
        break;
    case Glyph::Done:
        p.drawLine(QPointF(s * 0.22, s * 0.52), QPointF(s * 0.42, s * 0.72));
        p.drawLine(QPointF(s * 0.42, s * 0.72), QPointF(s * 0.8, s * 0.3));
        break;
    case Glyph::Questionlist:
        for (qreal y : {0.3, 0.5, 0.7}) {
            p.drawPoint(QPointF(s * 0.22, s * y));
            p.drawLine(QPointF(s * 0.38, s * y), QPointF(s * 0.8, s * y));
        }
        break;
    case Glyph::Remarks:
        p.drawRoundedRect(QRectF(s * 0.2, s * 0.16, s * 0.6, s * 0.68), s * 0.06, s * 0.06);
        for (qreal y : {0.36, 0.5, 0.64})
            p.drawLine(QPointF(s * 0.32, s * y), QPointF(s * 0.68, s * y));
        break;
    case Glyph::Edit:
        p.drawLine(QPointF(s * 0.26, s * 0.74), QPointF(s * 0.68, s * 0.32));
        p.drawLine(QPointF(s * 0.26, s * 0.74), QPointF(s * 0.24, s * 0.78));
        p.drawLine(QPointF(s * 0.6, s * 0.24), QPointF(s * 0.76, s * 0.4));
        p.drawLine(QPointF(s * 0.68, s * 0.32), QPointF(s * 0.74, s * 0.26));
        break;
    case Glyph::Calendar:
        p.drawRect(QRectF(s * 0.2, s * 0.26, s * 0.6, s * 0.54));
        p.drawLine(QPointF(s * 0.2, s * 0.42), QPointF(s * 0.8, s * 0.42));
        p.drawLine(QPointF(s * 0.36, s * 0.18), QPointF(s * 0.36, s * 0.32));
        p.drawLine(QPointF(s * 0.64, s * 0.18), QPointF(s * 0.64, s * 0.32));
        break;
    case Glyph::Status:
        p.drawEllipse(QRectF(s * 0.16, s * 0.16, s * 0.68, s * 0.68));
        p.drawLine(QPointF(s * 0.34, s * 0.52), QPointF(s * 0.46, s * 0.64));
        p.drawLine(QPointF(s * 0.46, s * 0.64), QPointF(s * 0.68, s * 0.38));
        break;
    }
    return pm;
}

QIcon glyphIcon(Glyph glyph, const QColor& colour, int size)
{
    // The icon holds only the one pixmap drawn at this size.
    return QIcon(glyphPixmap(glyph, colour, size));
}

} // namespace qtplatform
