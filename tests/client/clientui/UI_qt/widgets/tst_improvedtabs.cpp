// Tabs: parking and restoring the chat tabs of other connections, tab bar
// presses, the "Server Tabs" action and the tab close button.

#include "foundation/settings/settingsdatabase.h"
#include "widgets/improvedtabbar.h"
#include "widgets/improvedtabbarclosebutton.h"
#include "widgets/improvedtabwidget.h"
#include "widgets/widgetseams.h"
#include "widgettestenv.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

namespace {

// A chat tab page as the chat subsystem will have it.
class FakeChatTab : public QWidget {
public:
    // The range of 0 to 100 gives the bar a maximum above its starting value of 0, so a test can
    // tell a tab scrolled to the end from an untouched one.
    FakeChatTab(quint64 handler, int mode, const QString& label)
        : handler(handler), mode(mode), label(label), bar(new QScrollBar(Qt::Vertical, this)) {
        bar->setRange(0, 100);
    }
    QScrollBar* verticalScrollBar() const { return bar; }
    quint64 handler;
    int mode;
    QString label;
    int flags = 0;
    QScrollBar* bar;
};

class ChatDouble : public ChatTabSeam {
public:
    // Set by fill() to the fixture's widget and only compared by address. isChatTabWidget() is
    // true for that one widget, so the plain widgets of other tests do not count as chat widgets.
    const ImprovedTabWidget* chatWidget = nullptr;
    // Mutable because the seam's methods are const, yet the double has to count their calls.
    mutable int closeButtonsConnected = 0;
    mutable int flagUpdates = 0;

    // Gives null for a null page and for one of another type, so the queries below fall back to
    // neutral answers such as NoChat, 0 or an empty text. FakeChatTab has no Q_OBJECT, hence
    // dynamic_cast.
    static const FakeChatTab* tab(const QWidget* page) { return dynamic_cast<const FakeChatTab*>(page); }
    bool isChatTab(const QWidget* page) const override { return tab(page) != nullptr; }
    quint64 handlerId(const QWidget* page) const override { return tab(page) ? tab(page)->handler : 0; }
    int mode(const QWidget* page) const override { return tab(page) ? tab(page)->mode : NoChat; }
    QString tabText(const QWidget* page) const override { return tab(page) ? tab(page)->label : QString(); }
    QScrollBar* verticalScrollBar(QWidget* page) const override {
        auto* t = dynamic_cast<FakeChatTab*>(page);
        return t ? t->verticalScrollBar() : nullptr;
    }
    int flags(const QWidget* page) const override { return tab(page) ? tab(page)->flags : 0; }
    void setFlags(QWidget* page, int flags) const override {
        if (auto* t = dynamic_cast<FakeChatTab*>(page))
            t->flags = flags;
    }
    void clearUnreadFlag(QWidget* page) const override {
        if (auto* t = dynamic_cast<FakeChatTab*>(page))
            t->flags &= ~UnreadFlag;
    }
    bool isChatTabWidget(const ImprovedTabWidget* widget) const override { return widget == chatWidget; }
    // Connects nothing and only counts, so a test can tell how many close buttons the widget
    // handed over.
    void connectCloseButton(ImprovedTabWidget*, ImprovedTabBarCloseButton*) const override {
        ++closeButtonsConnected;
    }
    void updateTabFlags(ImprovedTabWidget*, QWidget*) const override { ++flagUpdates; }
};

// Counts the context-menu events that reach the watched widget.
class ContextMenuCounter : public QObject {
public:
    int count = 0;
    // Returning false lets the event go on to the watched widget, so counting does not change how
    // it is handled.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ContextMenu) ++count;
        return false;
    }
};

QStringList labels(const QTabWidget& widget) {
    QStringList texts;
    for (int i = 0; i < widget.count(); ++i)
        texts << widget.tabText(i);
    return texts;
}

// Three tabs laid out on screen, so that the bar's tab rectangles are real.
bool showThreeTabs(ImprovedTabWidget& widget) {
    // The tab widget takes ownership of the pages. The tabs get the indexes 0 to 2, which the
    // press and menu tests rely on.
    for (const char* name : {"one", "two", "three"})
        widget.addTab(new QWidget, QString::fromLatin1(name));
    widget.resize(600, 200);
    widget.show();
    return QTest::qWaitForWindowExposed(&widget);
}

}  // namespace

class TestImprovedTabs : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_config;
    // Installed as a plain pointer in initTestCase() and taken out in cleanupTestCase(), so it is
    // a member that lives through every test in between.
    ChatDouble m_chat;

    // Connection 1: server chat, channel chat, two private chats; the
    // second private chat is current.
    struct Fixture {
        ImprovedTabWidget widget;
        QList<FakeChatTab*> pages;
    };
    // The chat widget and the current server are set before any page goes in: a page of a
    // connection that is not current is parked, and insertChatTab() then returns -1 instead of the
    // index. Afterwards, pages 0 and 1 are the server and channel chats, 2 and 3 the private ones.
    void fill(Fixture& f) {
        m_chat.chatWidget = &f.widget;
        f.widget.setCurrentServer(1);
        f.pages = {new FakeChatTab(1, ChatTabSeam::ServerChat, QStringLiteral("A server")),
                   new FakeChatTab(1, ChatTabSeam::ChannelChat, QStringLiteral("A channel")),
                   new FakeChatTab(1, ChatTabSeam::PrivateChat, QStringLiteral("A alice")),
                   new FakeChatTab(1, ChatTabSeam::PrivateChat, QStringLiteral("A bob"))};
        for (FakeChatTab* page : f.pages) {
            const int at = f.widget.count();
            QCOMPARE(f.widget.insertChatTab(at, page, page->label), at);
        }
        // The private chats get their close buttons by hand here, in the place where the tests
        // later look for them.
        for (int i : {2, 3})
            f.widget.tabBar()->setTabButton(i, QTabBar::RightSide, new ImprovedTabBarCloseButton(f.pages[i]));
        // Makes "A bob" current, so that parking has a current tab to remember that is not simply
        // the first one.
        f.widget.setCurrentIndex(3);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        widgettest::setUpEnvironment(m_config);
        widgetseams::setChatTabs(&m_chat);
    }
    void cleanupTestCase() { widgetseams::setChatTabs(nullptr); }

    void switchingAwayAndBackRestoresTheTabs() {
        Fixture f;
        fill(f);
        auto* other = new FakeChatTab(2, ChatTabSeam::ServerChat, QStringLiteral("B server"));
        // This page belongs to connection 2 while 1 is current, so it is parked at once and -1 is
        // returned in place of an index.
        QCOMPARE(f.widget.insertChatTab(0, other, other->label), -1);

        f.widget.setCurrentServer(2);
        QCOMPARE(labels(f.widget), QStringList{QStringLiteral("B server")});
        // The four tabs of connection 1. "B server", parked until the switch, has left the parked
        // set because it is shown now.
        QCOMPARE(f.widget.parkedTabCount(), 4);
        QCOMPARE(f.widget.parkedCurrentTab(1), f.pages[3]);
        QCOMPARE(f.widget.parkedCurrentTab(2), nullptr);

        // Scrolls to the top while the page is parked, so the maximum found after the switch back
        // can only come from restoring the tab.
        f.pages[3]->verticalScrollBar()->setValue(0);
        // The counter keeps growing across tests because they share m_chat, so only the difference
        // is compared.
        const int connectedBefore = m_chat.closeButtonsConnected;
        f.widget.setCurrentServer(1);
        QCOMPARE(labels(f.widget), (QStringList{QStringLiteral("A server"), QStringLiteral("A channel"),
                                                QStringLiteral("A alice"), QStringLiteral("A bob")}));
        QCOMPARE(f.widget.currentWidget(), f.pages[3]);
        QCOMPARE(f.pages[3]->verticalScrollBar()->value(), f.pages[3]->verticalScrollBar()->maximum());
        // Without this, a bar with an empty range would pass the comparison above as 0 equals 0.
        QVERIFY(f.pages[3]->verticalScrollBar()->maximum() > 0);
        // Close buttons come back on the private chats only.
        QCOMPARE(m_chat.closeButtonsConnected - connectedBefore, 2);
        for (int i = 0; i < 4; ++i) {
            QWidget* button = f.widget.tabBar()->tabButton(i, QTabBar::RightSide);
            // Indexes 2 and 3 are the private chats. The server and channel tabs must come back
            // without a button.
            QCOMPARE(button != nullptr, i >= 2);
            if (button)
                QCOMPARE(button->objectName(), QStringLiteral("ChatTabCloseButton"));
        }
        QVERIFY(!f.widget.tabIcon(0).isNull());
        QVERIFY(!f.widget.tabIcon(1).isNull());
        QVERIFY(!f.widget.tabIcon(2).isNull());
        QVERIFY(!f.widget.isSwitchingServer());
        // The one left is "B server", parked when connection 1 became current again.
        QCOMPARE(f.widget.parkedTabCount(), 1);
    }

    void privateChatOfAHiddenConnectionWaitsUnread() {
        Fixture f;
        fill(f);
        auto* late = new FakeChatTab(2, ChatTabSeam::PrivateChat, QStringLiteral("B carol"));
        QCOMPARE(f.widget.insertChatTab(1, late, late->label), -1);
        // The cast is needed because QCOMPARE wants both sides of one type, and masking the int
        // flags gives an int.
        QCOMPARE(late->flags & ChatTabSeam::UnreadFlag, int(ChatTabSeam::UnreadFlag));
        QCOMPARE(f.widget.count(), 4);

        f.widget.setCurrentServer(2);
        QCOMPARE(labels(f.widget), QStringList{QStringLiteral("B carol")});
        QVERIFY(f.widget.tabBar()->tabButton(0, QTabBar::RightSide));
        // Current again: the unread mark goes.
        QCOMPARE(late->flags & ChatTabSeam::UnreadFlag, 0);
    }

    void serverZeroParksEverything() {
        Fixture f;
        fill(f);
        // No page has handler 0, so all four tabs are parked and none takes their place.
        f.widget.setCurrentServer(0);
        QCOMPARE(f.widget.count(), 0);
        QCOMPARE(f.widget.parkedTabCount(), 4);
    }

    void forgettingTabs() {
        Fixture f;
        fill(f);
        f.widget.insertChatTab(0, new FakeChatTab(2, ChatTabSeam::PrivateChat, QStringLiteral("B")), QString());
        // Connection 3 has no tabs, so nothing is shown: the four tabs of connection 1 join the
        // parked "B", which makes five.
        f.widget.setCurrentServer(3);
        QCOMPARE(f.widget.parkedTabCount(), 5);
        // Drops only the single tab of connection 2, from five to four.
        f.widget.forgetServerTabs(2);
        QCOMPARE(f.widget.parkedTabCount(), 4);
        // Here 0 stands for every connection, so the four tabs of connection 1 go as well.
        f.widget.forgetServerTabs(0);
        QCOMPARE(f.widget.parkedTabCount(), 0);
    }

    void pageDeletedWhileParkedIsDropped() {
        Fixture f;
        fill(f);
        f.widget.setCurrentServer(2);
        QPointer<FakeChatTab> gone = f.pages[2];
        delete f.pages[2];
        QVERIFY(gone.isNull());
        // The deleted page still counts: its entry stays in the parked set until the connection's
        // tabs are restored.
        QCOMPARE(f.widget.parkedTabCount(), 4);
        f.widget.setCurrentServer(1);
        QCOMPARE(labels(f.widget),
                 (QStringList{QStringLiteral("A server"), QStringLiteral("A channel"), QStringLiteral("A bob")}));
        // Restoring connection 1 uses up all four entries, including the one whose page is gone
        // and which yields no tab.
        QCOMPARE(f.widget.parkedTabCount(), 0);
    }

    void pagesThatAreNoChatTabsStay() {
        ImprovedTabWidget widget;
        widget.addTab(new QWidget, QStringLiteral("plain"));
        // The page is no chat tab, so changing the server leaves it in place although connection 5
        // has no tabs.
        widget.setCurrentServer(5);
        QCOMPARE(widget.count(), 1);
    }

    void tabsModifiedCarriesTheCurrentIndex() {
        ImprovedTabWidget widget;
        widget.addTab(new QWidget, QStringLiteral("a"));
        widget.addTab(new QWidget, QStringLiteral("b"));
        widget.setCurrentIndex(1);
        // Created after the two tabs were added and selected, so the spy counts only the changes
        // below.
        QSignalSpy spy(&widget, &ImprovedTabWidget::tabsModified);
        // Inserting at 0 pushes the current tab "b" from index 1 to 2. The signal has to carry the
        // index that holds after the change.
        widget.insertTab(0, new QWidget, QStringLiteral("c"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), widget.currentIndex());
        // Removes "b", the current tab itself, so the widget has to choose another one before the
        // reported index can match.
        widget.removeTab(2);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toInt(), widget.currentIndex());
    }

    void tabBarPresses() {
        ImprovedTabWidget widget;
        QVERIFY(showThreeTabs(widget));
        ImprovedTabBar* bar = widget.improvedTabBar();
        QSignalSpy left(bar, &ImprovedTabBar::leftMousePressed);
        QSignalSpy right(bar, &ImprovedTabBar::rightMousePressed);
        QSignalSpy middle(bar, &ImprovedTabBar::middleMousePressed);

        const QPoint onTwo = bar->tabRect(2).center();
        QTest::mousePress(bar, Qt::RightButton, {}, onTwo);
        QCOMPARE(right.count(), 1);
        QCOMPARE(right.at(0).at(0).toInt(), 2);
        // The second argument is the press position in global coordinates, not in those of the
        // bar.
        QCOMPARE(right.at(0).at(1).toPoint(), bar->mapToGlobal(onTwo));

        // A point 20 pixels right of the last tab and at its height. tabAt() confirms that no tab
        // lies there.
        const QPoint beyond(bar->tabRect(2).right() + 20, bar->tabRect(2).center().y());
        QVERIFY(bar->tabAt(beyond) < 0);
        QTest::mousePress(bar, Qt::MiddleButton, {}, beyond);
        // A middle press beside the tabs emits nothing, so the count of 1 below comes from the
        // press on tab 1 alone.
        QCOMPARE(middle.count(), 0);
        QTest::mousePress(bar, Qt::MiddleButton, {}, bar->tabRect(1).center());
        QCOMPARE(middle.count(), 1);
        QCOMPARE(middle.at(0).at(0).toInt(), 1);

        QTest::mousePress(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QCOMPARE(left.count(), 1);
        // The left press also selects: the current tab moves from 0 to 1, so the signal does not
        // replace the tab bar's normal handling.
        QCOMPARE(widget.currentIndex(), 1);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    }

    // The menu of a tab is its owner's, shown on the right press; the
    // context-menu event that X11 sends after the press stays with the tab
    // bar there. Beside the tabs, and from the keyboard, the tab widget gets
    // it for its own menu.
    void contextMenuOverATabStaysWithTheBar() {
        ImprovedTabWidget widget;
        QVERIFY(showThreeTabs(widget));
        ImprovedTabBar* bar = widget.improvedTabBar();
        ContextMenuCounter reached;
        // The filter sits on the tab widget, the bar's parent, so it sees only events that the bar
        // lets through.
        widget.installEventFilter(&reached);

        const QPoint onTwo = bar->tabRect(2).center();
        QContextMenuEvent onTab(QContextMenuEvent::Mouse, onTwo, bar->mapToGlobal(onTwo));
        // sendEvent() delivers before it returns, so the count can be read on the next line
        // without running the event loop.
        QApplication::sendEvent(bar, &onTab);
        QCOMPARE(reached.count, 0);

        const QPoint beyond(bar->tabRect(2).right() + 20, bar->tabRect(2).center().y());
        QVERIFY(bar->tabAt(beyond) < 0);
        QContextMenuEvent besideTabs(QContextMenuEvent::Mouse, beyond, bar->mapToGlobal(beyond));
        QApplication::sendEvent(bar, &besideTabs);
        QCOMPARE(reached.count, 1);

        // The same point on tab 2 as in the first event, with only the reason changed. The event
        // must now get through, so position alone does not decide.
        QContextMenuEvent fromKeyboard(QContextMenuEvent::Keyboard, onTwo, bar->mapToGlobal(onTwo));
        QApplication::sendEvent(bar, &fromKeyboard);
        QCOMPARE(reached.count, 2);
    }

    void serverTabsAction() {
        SettingsDatabase* db = SettingsDatabase::instance();
        // Removes any stored value, so the first bar starts from the default: action unchecked and
        // bar hidden.
        db->remove(QStringLiteral("Application"), QStringLiteral("AlwaysShowServersTabBar"));
        QWidget window;
        ImprovedTabBar bar(&window);
        window.show();
        bar.setupServerTabsAction();
        QVERIFY(bar.serverTabsAction());
        QVERIFY(!bar.serverTabsAction()->isChecked());
        QVERIFY(!bar.isVisible());
        // One trigger has to do both: show the bar and store the setting, which the next check
        // reads back from the database.
        bar.serverTabsAction()->trigger();
        QVERIFY(bar.isVisible());
        QCOMPARE(db->getValue(QStringLiteral("Application"), QStringLiteral("AlwaysShowServersTabBar")).toBool(), true);

        // A second bar picks its state up from the stored setting, so its action starts out
        // checked.
        ImprovedTabBar next(&window);
        next.setupServerTabsAction();
        QVERIFY(next.serverTabsAction()->isChecked());
    }

    void closeButton() {
        QWidget page;
        auto* button = new ImprovedTabBarCloseButton(&page);
        QCOMPARE(button->size(), QSize(20, 20));
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QVERIFY(!button->icon().isNull());
        QSignalSpy spy(button, &ImprovedTabBarCloseButton::closeRequestedTab);
        button->click();
        QCOMPARE(spy.count(), 1);
        // The signal hands out the page and not an index, so a receiver need not care where the
        // tab stands by then.
        QCOMPARE(spy.at(0).at(0).value<QWidget*>(), &page);
    }

    // A server tab's button lives under the tab bar, not under its page: a
    // click after the page went must not hand out the deleted page.
    void closeButtonUnderTheBarOutlivingItsPage() {
        QWidget bar;
        auto* page = new QWidget;
        // The second argument puts the button under `bar`, so it survives the deletion of its page
        // and can still be clicked.
        auto* button = new ImprovedTabBarCloseButton(page, &bar);
        QSignalSpy spy(button, &ImprovedTabBarCloseButton::closeRequestedTab);
        delete page;
        button->click();
        // The click still happens, but with the page gone the signal is held back altogether.
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_MAIN(TestImprovedTabs)
#include "tst_improvedtabs.moc"
