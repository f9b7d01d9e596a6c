#pragma once
// The character count of the chat input; the chat input writes and shows it.
#include <QWidget>

class QLabel;

class StatusCharCountDisplay : public QWidget {
    Q_OBJECT

public:
    explicit StatusCharCountDisplay(QWidget* parent);
    QLabel* label() const { return m_label; }

private:
    QLabel* m_label;
};
