#pragma once
// Length limits on user text that never cut a character in two: a limit
// that falls between the two halves of a surrogate pair keeps neither.

#include <QString>

class QLineEdit;

namespace textlimits {
// At most `maxUnits` UTF-16 units of `text`, ending on a whole character.
QString leftWhole(const QString& text, qsizetype maxUnits);
// `text` without high surrogates that lost their low half.
QString withoutBrokenPairs(const QString& text);
// A line edit's maximum length cuts pasted text at a unit count; this keeps
// the field free of the half character such a cut leaves behind.
void guardWholeCharacters(QLineEdit* edit);
}  // namespace textlimits
