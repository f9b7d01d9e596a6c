#include "namevalidator.h"

#include "foundation/linebreaks.h"

NameValidator::NameValidator(int minimum, int maximum, QObject* parent)
    : QValidator(parent), m_minimum(minimum), m_maximum(maximum) {}

QValidator::State NameValidator::validate(QString& input, int& pos) const {
    // The cursor stays where it was: the line edit puts a cursor beyond the
    // shortened text at its end.
    Q_UNUSED(pos);
    // Every line break goes, not only the line feed: a carriage return or a
    // Unicode line or paragraph separator left in a name breaks the line
    // just as well. The name would show a second line in the channel tree
    // and in every chat and log line it appears in, where the rest can pose
    // as a line of its own (another client's message, a server notice).
    removeLineBreaks(&input);
    if (input.size() < m_minimum) return Intermediate;
    if (input.size() > m_maximum) return Invalid;
    return Acceptable;
}
