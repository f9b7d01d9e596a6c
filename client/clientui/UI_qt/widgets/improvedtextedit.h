#pragma once
// Multi-line input with a length limit measured the way the server measures
// text: UTF-8 bytes after command-text escaping.

#include <QTextEdit>

class ImprovedTextEdit : public QTextEdit {
    Q_OBJECT

public:
    explicit ImprovedTextEdit(QWidget* parent = nullptr);

    // 0 or less: no limit.
    void setMaxLength(int maxLength) { m_maxLength = maxLength; }
    int maxLength() const { return m_maxLength; }
    bool isLimitReached() const { return m_limitReached; }
    // While suspended the limit is not enforced; an owner filling the field
    // suspends it and calls onContentsChanged() itself afterwards.
    void setLimitSuspended(bool suspended) { m_suspendLimit = suspended; }
    bool isLimitSuspended() const { return m_suspendLimit; }

    void moveCursorToEnd();

signals:
    void limitReached(int maxLength);

public slots:
    void onContentsChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_maxLength = 0;
    bool m_limitReached = false;
    bool m_suspendLimit = false;
};
