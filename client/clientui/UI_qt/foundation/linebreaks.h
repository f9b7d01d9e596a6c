#pragma once
// Line breaks in a one-line text: CR, LF and the Unicode line and paragraph
// separators. A plain loop rather than a regular expression: the matcher
// refuses texts holding lone surrogates (pasted, or made by an escape in an
// imported file) and would leave their line breaks in place.

#include <QString>

inline bool isLineBreak(QChar ch) {
    const char16_t u = ch.unicode();
    return u == u'\r' || u == u'\n' || u == 0x2028 || u == 0x2029;
}

// Removes every line break; returns how many characters went.
inline qsizetype removeLineBreaks(QString* text) {
    const qsizetype before = text->size();
    text->removeIf(isLineBreak);
    return before - text->size();
}
