#include "gui/platform/CutToCharacters.h"

#include <QTextBoundaryFinder>

namespace qtplatform {

qsizetype countCharacters(const QString& text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    return count;
}

QString cutToCharacters(const QString& text, qsizetype max)
{
    // The end of the first max code points: a surrogate pair is one code point, a lone surrogate too.
    qsizetype end = 0;
    for (qsizetype counted = 0; counted < max && end < text.size(); ++counted) {
        const bool pair =
            text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        end += pair ? 2 : 1;
    }
    if (end == text.size())
        return text;
    // Back to the start of the cluster that the limit falls in.
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    clusters.setPosition(end);
    if (!clusters.isAtBoundary())
        clusters.toPreviousBoundary();
    return text.left(clusters.position());
}

} // namespace qtplatform
