#include "namevalidator.h"

#include <QRegularExpression>

NameValidator::NameValidator(int minimum, int maximum, QObject* parent)
    : QValidator(parent), m_minimum(minimum), m_maximum(maximum) {}

QValidator::State NameValidator::validate(QString& input, int& pos) const {
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]"));
    const qsizetype before = input.size();
    input.remove(lineBreaks);
    pos = static_cast<int>(qBound<qsizetype>(0, pos - (before - input.size()), input.size()));
    if (input.size() < m_minimum) return Intermediate;
    if (input.size() > m_maximum) return Invalid;
    return Acceptable;
}
