#pragma once
// Unread offline messages of the current tab's own client.
#include <QTimer>
#include <QWidget>

class QAction;
class QLabel;
class ServerStatusSource;

class StatusOfflineMessagesDisplay : public QWidget {
    Q_OBJECT

public:
    StatusOfflineMessagesDisplay(QWidget* parent, int size);

    void setUnreadCount(int count);
    // Shows or hides the display for the current tab's unread count.
    void updateFromServerView(const ServerStatusSource* tabs);
    QLabel* label() const { return m_label; }
    QAction* showAction() const { return m_showAction; }

signals:
    void showLogDisplay();

public slots:
    void onShow();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QLabel* m_label;
    QTimer m_showTimer;
    QAction* m_showAction;
};
