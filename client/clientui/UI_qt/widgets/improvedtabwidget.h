#pragma once
// Tab widget of the server tabs and of the chat tabs. For the chat tabs it
// shows only the tabs of the current server connection and parks the others
// outside the widget, restoring them at their old places when their
// connection becomes current again.

#include <QList>
#include <QTabWidget>

struct ParkedTab;
class ImprovedTabBar;

class ImprovedTabWidget : public QTabWidget {
    Q_OBJECT

public:
    explicit ImprovedTabWidget(QWidget* parent = nullptr);
    ~ImprovedTabWidget() override;

    // Inserts the page, or parks it when it is a chat tab of a connection
    // that is not shown (returns -1 then).
    int insertChatTab(int index, QWidget* page, const QString& label);
    // Shows the chat tabs of that connection (0: none).
    void setCurrentServer(quint64 handlerId);
    // Drops the parked tabs of that connection (0: of every connection).
    void forgetServerTabs(quint64 handlerId);
    // The parked chat tab of that connection that was current when parked.
    QWidget* parkedCurrentTab(quint64 handlerId) const;

    ImprovedTabBar* improvedTabBar() const;
    quint64 currentServer() const { return m_currentServer; }
    // True while setCurrentServer runs (selecting a tab then keeps its
    // unread mark).
    bool isSwitchingServer() const { return m_switchingServer; }
    int parkedTabCount() const { return m_parkedTabs.size(); }

signals:
    void tabsModified(int index);

protected:
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    bool isChatTabOf(const QWidget* page, quint64 handlerId) const;
    void restoreParkedTab(const ParkedTab& record);

    QList<ParkedTab*> m_parkedTabs;
    quint64 m_currentServer = 0;
    bool m_switchingServer = false;
};
