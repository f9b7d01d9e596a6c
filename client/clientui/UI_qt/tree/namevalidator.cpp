#include "namevalidator.h"

#include "foundation/linebreaks.h"

NameValidator::NameValidator(int minimum, int maximum, QObject* parent)
    : QValidator(parent), m_minimum(minimum), m_maximum(maximum) {}

QValidator::State NameValidator::validate(QString& input, int& pos) const {
    const qsizetype removed = removeLineBreaks(&input);
    pos = static_cast<int>(qBound<qsizetype>(0, pos - removed, input.size()));
    if (input.size() < m_minimum) return Intermediate;
    if (input.size() > m_maximum) return Invalid;
    return Acceptable;
}
