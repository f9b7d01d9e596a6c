#pragma once
// A line edit that gives back the value it held when it got the focus:
// the first key after focus-in starts from an empty field, Escape restores
// the old value, Return only leaves the field. It can also ask for the new
// value a second time.

#include <QLineEdit>

class ImprovedLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit ImprovedLineEdit(QWidget* parent = nullptr);

    void restoreText();
    // 0 confirmed (or nothing to confirm), 1 cancelled or empty, 2 different.
    int confirmText(const QString& title, const QString& label, QLineEdit::EchoMode echo);

signals:
    void escapePressed();

public slots:
    void paste();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void replaceText(const QString& text);

    QString m_textAtFocusIn;
    bool m_clearedSinceFocus = false;
};
