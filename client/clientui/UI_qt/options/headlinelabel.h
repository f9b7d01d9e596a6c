#pragma once
// The headline above the current options page: its name, its
// description under it and its icon at the right, on a blue gradient.

#include <QWidget>

class QIcon;
class QLabel;

class HeadlineLabel : public QWidget {
    Q_OBJECT

public:
    // The gradient runs over the first 40 pixels; the rest keeps its last
    // colour.
    static constexpr int kGradientHeight = 40;
    static constexpr int kIconSize = 32;

    explicit HeadlineLabel(QWidget* parent = nullptr);

    void setContent(const QString& title, const QString& description, const QIcon& icon);

    QLabel* titleLabel() const { return m_title; }
    QLabel* descriptionLabel() const { return m_description; }
    QLabel* iconLabel() const { return m_icon; }

private:
    QLabel* m_title = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_icon = nullptr;
};
