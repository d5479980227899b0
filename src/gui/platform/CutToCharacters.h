#pragma once
// Length limits of typed text. A limit counts characters (Unicode code points), and the cut falls between
// two characters as the user sees them (grapheme clusters, as QTextBoundaryFinder finds them): a letter
// keeps its combining accents, and an emoji sequence (a flag, or emoji joined by zero-width joiners) is
// kept whole or left out whole, never cut to a part that looks like another character.
#include <QString>

namespace qtplatform {

// The number of characters (code points) of the text: a surrogate pair is one, a lone surrogate too.
qsizetype countCharacters(const QString& text);
// The longest start of the text that holds at most max code points and ends at the end of a grapheme
// cluster; a text of no more than max code points comes back unchanged.
QString cutToCharacters(const QString& text, qsizetype max);

} // namespace qtplatform
