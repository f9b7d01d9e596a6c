#pragma once
// Status-bar indicators of new error and warning lines in the client log:
// shown and counted up by the main window, cleared by a double click (which
// also opens the log, 50 ms later) or their context menu.
#include <QLabel>
#include <QTimer>

class QAction;

class StatusDisplay : public QLabel {
    Q_OBJECT

public:
    // Delay between the request and opening the log window.
    static constexpr int kShowDelayMs = 50;

    explicit StatusDisplay(QWidget* parent);

    void increment();
    virtual void updateToolTip() = 0;
    virtual int kind() const = 0;
    int count() const { return m_count; }
    QAction* showAction() const { return m_showAction; }
    QAction* clearAction() const { return m_clearAction; }

signals:
    void showLogDisplay();
    void clearOtherStatusDisplay();

public slots:
    void onShow();
    void onClear();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The icon as the indicators show it: 16 px, 14 px high in a low bar.
    static QPixmap indicatorPixmap(const QString& iconFile, int size);

    int m_count = 0;
    QAction* m_showAction;
    QAction* m_clearAction;
    QTimer m_showTimer;
};

class StatusErrorDisplay : public StatusDisplay {
    Q_OBJECT

public:
    StatusErrorDisplay(QWidget* parent, int size);
    void updateToolTip() override;
    int kind() const override { return 1; }
};

class StatusWarningDisplay : public StatusDisplay {
    Q_OBJECT

public:
    StatusWarningDisplay(QWidget* parent, int size);
    void updateToolTip() override;
    int kind() const override { return 2; }
};

// The same icon rule for the other indicators.
QPixmap statusIndicatorPixmap(const QString& iconFile, int size);
