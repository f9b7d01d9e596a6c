#pragma once
// The read-only text view of the log windows: fixed-pitch text without line
// wrapping, in which the left mouse button selects whole lines.

#include <QTextCursor>
#include <QTextEdit>

class LogTextEdit : public QTextEdit {
    Q_OBJECT

public:
    explicit LogTextEdit(QWidget* parent = nullptr);

    // The fixed-pitch family of the view, which the log windows also put
    // into their character formats; computed once per process.
    static QString fixedPitchFamily();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // The start of the line on which the left button was last pressed.
    QTextCursor m_anchor;
};
