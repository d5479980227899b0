#pragma once
// The program's icons, drawn at any size so that no image files need to be installed.
#include <QColor>
#include <QIcon>

namespace qtplatform {

enum class Glyph {
    Menu,
    Sync,
    Sort,
    Exit,
    Add,
    ArrowRight,
    ArrowLeft,
    Profile,
    Info,
    Connection,
    Settings,
    Support,
    Update,
    Done,
    Questionlist,
    Remarks,
    Edit,
    Calendar,
    Status
};

QPixmap glyphPixmap(Glyph glyph, const QColor& colour, int size);
QIcon glyphIcon(Glyph glyph, const QColor& colour = Qt::white, int size = 32);

} // namespace qtplatform
