#pragma once
// Limits a one-line name to a length range; line breaks (pasted text) are
// removed before the length counts.

#include <QValidator>

class NameValidator : public QValidator {
    Q_OBJECT
public:
    NameValidator(int minimum, int maximum, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;

private:
    int m_minimum;
    int m_maximum;
};
