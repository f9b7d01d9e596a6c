#include "namevalidator.h"

#include "foundation/linebreaks.h"

NameValidator::NameValidator(int minimum, int maximum, QObject* parent)
    : QValidator(parent), m_minimum(minimum), m_maximum(maximum) {}

QValidator::State NameValidator::validate(QString& input, int& pos) const {
    // The cursor stays where it was: the line edit puts a cursor beyond the
    // shortened text at its end.
    Q_UNUSED(pos);
    removeLineBreaks(&input);
    if (input.size() < m_minimum) return Intermediate;
    if (input.size() > m_maximum) return Invalid;
    return Acceptable;
}
