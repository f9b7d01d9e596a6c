// The whisper history window of a live server tab in the real main window:
// the entries by status, the icons of their states, the fade-out on an
// injected monotonic clock (also across midnight and with Clear during the
// fade), the menu by the client's state, and its actions reaching the
// loopback server.
#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QApplication>
#include <QtTest>

#include <memory>

#include "chatwindowsetup.h"
#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "loopbackserver.h"
#include "recordingseams.h"
#include "seams/serverviewseams.h"
#include "serverview.h"
#include "tree/treemodel.h"
#include "whisper/whisperhistorywidget.h"
#include "chat/chattab.h"
#include "chat/chattabwidget.h"

namespace {

// Every notification's line goes to the server tab, also without a sound
// pack (the tab here has none).
class ServerTabNotifications : public RecordingNotifications {
public:
    int getTextLocation(const QString&, int) const override { return ServerTab; }
};

class Contacts : public chatwindowsetup::NamedIdentities {
public:
    WhisperContact whisperContact(const QString& uid) const override { return byUid.value(uid); }
    bool setAutomute(const QString&, const QString& uid, bool on) override {
        automute[uid] = on;
        return true;
    }
    QHash<QString, bool> automute;
    bool setWhisperAllow(const QString&, const QString& uid, bool allow) override {
        byUid[uid].found = true;
        byUid[uid].whisperAllow = allow;
        return true;
    }
    QHash<QString, WhisperContact> byUid;
    // A contact's name as the contact list gives it: its custom name, how
    // it is shown (0 custom name and nickname, 1 only the custom name,
    // other values the nickname).
    struct Named {
        int showType = -1;
        QString custom;
    };
    QHash<QString, Named> names;
    int contactNickShowType(const QString& uid) const override { return names.value(uid).showType; }
    QString contactCustomNickname(const QString& uid) const override { return names.value(uid).custom; }
    QString getDisplayName(const QString& uid, const QString& nickname) const override {
        const Named n = names.value(uid);
        if (n.showType == 0) return n.custom + QLatin1Char(' ') + nickname;
        if (n.showType == 1) return n.custom;
        return nickname;
    }
};

}  // namespace

class TstWhisperHistory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void titleAndStatusSequences();
    void entryNamedAsTheContactListNamesIt_data();
    void entryNamedAsTheContactListNamesIt();
    void hostileNamesAsText_data();
    void hostileNamesAsText();
    void hostileServerNameInTitle();
    void fadeOutOnTheMonotonicClock();
    void clearDuringTheFade();
    void menuByState();
    void lookupOfAWhispererOutOfView();
    void lookedUpMenuRunsOutsideTheAnswer();
    void allowAndBlock();
    void actionsReachTheServer();

private:
    WhisperHistoryWidget* window() { return WhisperHistoryWidget::instance(m_handler, false); }
    QStringList texts(const QList<QAction*>& actions) const {
        QStringList out;
        for (const QAction* a : actions) out << (a ? a->text() : QStringLiteral("-"));
        return out;
    }
    bool sameIcon(QListWidgetItem* item, const char* name) const {
        return item->icon().pixmap(16, 16).toImage() ==
               IconManager::getIcon(QLatin1String(name)).pixmap(16, 16).toImage();
    }

    // The icon's opaque pixels appear unchanged somewhere in the row.
    static bool iconDrawnIn(const QImage& shot, const QRect& row, const QImage& icon) {
        const QImage argb = icon.convertToFormat(QImage::Format_ARGB32);
        QList<QPoint> opaque;
        for (int y = 0; y < argb.height(); ++y)
            for (int x = 0; x < argb.width(); ++x)
                if (qAlpha(argb.pixel(x, y)) == 255) opaque.append(QPoint(x, y));
        if (opaque.size() < 16) return false;
        const QRect area = row.intersected(shot.rect());
        for (int top = area.top(); top + argb.height() <= area.bottom() + 1; ++top) {
            for (int left = area.left(); left + argb.width() <= area.right() + 1; ++left) {
                bool all = true;
                for (const QPoint& p : opaque) {
                    if ((shot.pixel(left + p.x(), top + p.y()) | 0xff000000u) != argb.pixel(p)) {
                        all = false;
                        break;
                    }
                }
                if (all) return true;
            }
        }
        return false;
    }

    QTemporaryDir m_config;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    std::shared_ptr<Contacts> m_contacts;
    std::shared_ptr<PromptTable> m_table;
    ChatWindowAdapter* m_chat = nullptr;
    QPointer<MainWindow> m_window;
    servertabs::ServerViewManager* m_tabs = nullptr;
    ServerView* m_view = nullptr;
    uint64 m_handler = 0;
    qint64 m_now = 1000;
    QString m_bobUid;
    QStringList m_log;
};

void TstWhisperHistory::initTestCase() {
    QVERIFY(m_config.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    QVERIFY(SettingsDatabase::instance() != nullptr);
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");
    const chatwindowsetup::ChatWindow started = chatwindowsetup::start();
    m_window = started.window;
    m_chat = started.chat;
    QVERIFY(m_window != nullptr);
    m_tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    QVERIFY(m_tabs != nullptr);
    m_contacts = std::make_shared<Contacts>();
    m_contacts->byName.insert(QStringLiteral("A"), chatwindowsetup::newIdentity());
    ServerViewSeams::current().identities = m_contacts;
    m_table = std::make_shared<PromptTable>();
    ServerViewSeams::current().prompts = m_table;
    uilog::setObserverForTesting([this](int, const QString& text, const QString&) { m_log << text; });
    WhisperHistoryWidget::setClockForTesting([this] { return m_now; });
    WhisperHistoryWidget::setRemoveDelaySource([] { return 5; });

    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 600000;
    auto channel = [](uint64_t cid, const char* name) {
        vmx::loopback::ChannelSpec c;
        c.cid = cid;
        c.name = name;
        c.isDefault = cid == 1;
        return c;
    };
    config.channels = {channel(1, "Lobby"), channel(2, "Far")};
    vmx::loopback::FakeClientSpec bob, carol;
    bob.clid = 7;
    bob.cid = 2;
    bob.nickname = "Bob";
    carol.clid = 8;
    carol.cid = 1;
    carol.nickname = "Carol";
    config.otherClients = {bob, carol};
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();
    m_window->show();
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = QStringLiteral("Alice");
    info.identity = QStringLiteral("A");
    QVERIFY(chatwindowsetup::connectTab(m_tabs, info, m_view, m_handler));
    ServerView* view = m_view;
    QVERIFY(QTest::qWaitFor([view] { return view->isPostConnectDone(); }, 30000));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->treeModel() && m_view->treeModel()->getClientItem(7), 20000);
    m_bobUid = m_view->treeModel()->getClientItem(7)->getUniqueIdentifier();
}

void TstWhisperHistory::cleanupTestCase() {
    WhisperHistoryWidget::destroyAll();
    WhisperHistoryWidget::setClockForTesting({});
    uilog::setObserverForTesting({});
    if (!chatwindowsetup::disconnectTab(m_view)) qWarning("the server tab did not disconnect");
    delete m_window.data();
    if (m_server) m_server->stop();
}

void TstWhisperHistory::init() {
    window()->whisperHistoryListWidget->clear();
    window()->m_fadingItems.clear();
    // Cleared as the window's own Clear does.
    window()->m_currentItem = nullptr;
    m_contacts->byUid.clear();
    m_contacts->names.clear();
    m_log.clear();
}

void TstWhisperHistory::titleAndStatusSequences() {
    WhisperHistoryWidget* w = window();
    QCOMPARE(w->windowTitle(), QStringLiteral("Whisper History - Loopback Server"));
    QCOMPARE(w->clientServerInfoLabel->text(), QStringLiteral("Alice on Loopback Server"));
    QListWidget* list = w->list();
    // A refused whisper of a new client: a blocked entry on top.
    w->updateWhisperStatus(7, -1, m_bobUid, QStringLiteral("Bob"));
    w->updateWhisperStatus(8, 1, QStringLiteral("carol="), QStringLiteral("Carol <i>"));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->data(WhisperHistoryWidget::UniqueIdRole).toString(), QStringLiteral("carol="));
    QVERIFY(list->item(0)->text().endsWith(QStringLiteral(" Carol <i>")));
    QVERIFY(sameIcon(list->item(0), "16x16_player_whisper.png"));
    QVERIFY(sameIcon(list->item(1), "16x16_add_foe.png"));
    // A heard whisper of the same identity moves the same entry up, unblocked and whispering.
    w->updateWhisperStatus(7, 1, m_bobUid, QStringLiteral("Robert"));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->data(WhisperHistoryWidget::UniqueIdRole).toString(), m_bobUid);
    QCOMPARE(list->item(0)->data(WhisperHistoryWidget::NicknameRole).toString(), QStringLiteral("Bob"));
    QVERIFY(!list->item(0)->data(WhisperHistoryWidget::BlockedRole).toBool());
    QVERIFY(sameIcon(list->item(0), "16x16_player_whisper.png"));
    // A stop: silent, not moved; a stop of an unknown identity adds nothing.
    w->updateWhisperStatus(8, 0, QStringLiteral("carol="), QString());
    QVERIFY(sameIcon(list->item(1), "16x16_player_off.png"));
    QCOMPARE(list->item(1)->data(WhisperHistoryWidget::UniqueIdRole).toString(), QStringLiteral("carol="));
    w->updateWhisperStatus(9, 0, QStringLiteral("nobody="), QStringLiteral("Nobody"));
    QCOMPARE(list->count(), 2);
    // Nameless whisperers without identity share one entry named Unknown.
    w->updateWhisperStatus(10, 1, QString(), QString());
    w->updateWhisperStatus(11, 1, QString(), QString());
    QCOMPARE(list->count(), 3);
    QVERIFY(list->item(0)->text().endsWith(QStringLiteral(" Unknown")));
    // A muted contact keeps the muted icon while whispering.
    m_contacts->byUid[QStringLiteral("muted=")] = {true, true, true, false, 0.0f};
    w->updateWhisperStatus(12, 1, QStringLiteral("muted="), QStringLiteral("M"));
    QVERIFY(sameIcon(list->item(0), "16x16_input_muted_local.png"));
    QVERIFY(!list->item(0)->data(WhisperHistoryWidget::WhisperingRole).toBool());
    w->updateWhisperStatus(7, 5, m_bobUid, QStringLiteral("Bob"));
    QVERIFY(m_log.contains(QStringLiteral("Invalid whisper status in history: 5")));
    // For review: the four state icons in their rows, one entry each state.
    w->updateWhisperStatus(14, -1, QStringLiteral("blocked="), QStringLiteral("Blocked"));
    w->resize(303, 260);
    list->clearSelection();
    list->setCurrentItem(nullptr);
    const QString folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(shot.save(folder + QStringLiteral("/whisperhistory.png")));
    // Each state's icon is drawn in its own entry's row of the picture.
    const struct {
        const char* uid;
        const char* icon;
    } rows[] = {{"blocked=", "16x16_add_foe.png"},
                {"muted=", "16x16_input_muted_local.png"},
                {"carol=", "16x16_player_off.png"},
                {nullptr, "16x16_player_whisper.png"}};
    for (const auto& r : rows) {
        QListWidgetItem* item = nullptr;
        for (int i = 0; i < list->count() && !item; ++i) {
            QListWidgetItem* candidate = list->item(i);
            if (r.uid ? candidate->data(WhisperHistoryWidget::UniqueIdRole).toString() == QLatin1String(r.uid)
                      : candidate->data(WhisperHistoryWidget::UniqueIdRole).toString() == m_bobUid)
                item = candidate;
        }
        QVERIFY2(item, r.icon);
        const QRect row(list->viewport()->mapTo(w, list->visualItemRect(item).topLeft()), list->visualItemRect(item).size());
        QVERIFY2(iconDrawnIn(shot, row, IconManager::getIcon(QLatin1String(r.icon)).pixmap(16, 16).toImage()), r.icon);
    }
    // Hostile names are shown as text.
    w->updateWhisperStatus(13, 1, QStringLiteral("h="), QStringLiteral("<script>x</script>\u202e"));
    QVERIFY(list->item(0)->text().contains(QStringLiteral("<script>x</script>")));
}

void TstWhisperHistory::entryNamedAsTheContactListNamesIt_data() {
    // The entry shows the contact's display name, as the channel tree does.
    // In the contact list's default mode (custom name and nickname) the
    // entry showed the bare nickname.
    QTest::addColumn<int>("showType");
    QTest::addColumn<QString>("shown");
    QTest::newRow("custom name and nickname") << 0 << QStringLiteral("Bob Robert");
    QTest::newRow("only the custom name") << 1 << QStringLiteral("Bob");
    QTest::newRow("only the nickname") << 2 << QStringLiteral("Robert");
    QTest::newRow("no contact") << -1 << QStringLiteral("Robert");
}

void TstWhisperHistory::entryNamedAsTheContactListNamesIt() {
    QFETCH(int, showType);
    QFETCH(QString, shown);
    if (showType >= 0) m_contacts->names.insert(m_bobUid, {showType, QStringLiteral("Bob")});
    WhisperHistoryWidget* w = window();
    w->updateWhisperStatus(7, 1, m_bobUid, QStringLiteral("Robert"));
    QCOMPARE(w->list()->count(), 1);
    const QString text = w->list()->item(0)->text();
    QVERIFY2(text.endsWith(QLatin1Char(' ') + shown), qPrintable(text));
    QCOMPARE(text.contains(QStringLiteral("Bob")), shown.contains(QStringLiteral("Bob")));
}

void TstWhisperHistory::hostileNamesAsText_data() {
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("uid");
    QTest::newRow("U+202E") << QStringLiteral("\u202eevil<b>x</b>") << QStringLiteral("rlo=");
    QTest::newRow("1 MiB") << QString(1 << 20, QLatin1Char('n')) << QString(1 << 20, QLatin1Char('u'));
    QTest::newRow("invalid UTF-8") << QString::fromUtf8("\xff\xfe<i>\xc3") << QString::fromUtf8("\xc0\xaf=");
}

void TstWhisperHistory::hostileNamesAsText() {
    QFETCH(QString, nickname);
    QFETCH(QString, uid);
    WhisperHistoryWidget* w = window();
    QListWidget* list = w->list();
    w->updateWhisperStatus(40, -1, uid, nickname);
    w->updateWhisperStatus(40, 1, uid, nickname);
    QCOMPARE(list->count(), 1);
    QListWidgetItem* item = list->item(0);
    QVERIFY(item->text().endsWith(QLatin1Char(' ') + nickname));
    QCOMPARE(item->data(WhisperHistoryWidget::UniqueIdRole).toString(), uid);
    // A rename by the server and the menu of the entry take the name as is.
    w->onClientNicknameChanged(m_handler, uid, nickname + QStringLiteral("<br>"));
    QVERIFY(item->text().endsWith(QLatin1Char(' ') + nickname + QStringLiteral("<br>")));
    QVERIFY(!w->menuActions(item).isEmpty());
    w->updateWhisperStatus(40, 0, uid, QString());
    QCOMPARE(list->count(), 1);
}

// The server's name with an override and markup: the title and the info
// line show it as text and end its override, so " on ..." and what a window
// manager appends to the title stay the right way round.
void TstWhisperHistory::hostileServerNameInTitle() {
    WhisperHistoryWidget* w = window();
    const QString hostile = QStringLiteral("\u202eEvil<b>x</b>");
    // Bob renames the server (the value holds no blank, so it needs no escaping).
    QVERIFY(m_server->scriptAs(7, "serveredit sid=1 virtualserver_name=" + hostile.toStdString()));
    const auto libraryName = [this] {
        char* text = nullptr;
        if (vmxclient_getServerVariableAsString(m_handler, virtualserver_name, &text) != 0) return QString();
        const QString name = QString::fromUtf8(text);
        vmxclient_freeMemory(text);
        return name;
    };
    QTRY_COMPARE_WITH_TIMEOUT(libraryName(), hostile, 20000);
    w->onSetClientServerInfo();
    const QString title = w->windowTitle();
    QVERIFY2(title.startsWith(QStringLiteral("Whisper History - ") + hostile), qPrintable(title));
    QCOMPARE(title.back(), QChar(0x202C));
    QCOMPARE(w->clientServerInfoLabel->textFormat(), Qt::PlainText);
    const QString info = w->clientServerInfoLabel->text();
    QVERIFY2(info.startsWith(QStringLiteral("Alice on ") + hostile), qPrintable(info));
    QCOMPARE(info.back(), QChar(0x202C));
    QVERIFY(m_server->scriptAs(7, "serveredit sid=1 virtualserver_name=Loopback\\sServer"));
    QTRY_COMPARE_WITH_TIMEOUT(libraryName(), QStringLiteral("Loopback Server"), 20000);
    w->onSetClientServerInfo();
    QCOMPARE(w->windowTitle(), QStringLiteral("Whisper History - Loopback Server"));
}

void TstWhisperHistory::fadeOutOnTheMonotonicClock() {
    WhisperHistoryWidget* w = window();
    w->updateWhisperStatus(7, 1, m_bobUid, QStringLiteral("Bob"));
    QListWidget* list = w->list();
    // Five minutes is the delay: not yet at 300 s, fading after.
    m_now += 300 * 1000;
    w->checkRemoval();
    QVERIFY(!w->isFading());
    m_now += 1;
    w->checkRemoval();
    QVERIFY(w->isFading());
    // 19 visible steps from 95 down to 5, removed at the 20th; a new whisper
    // during the fade does not stop it.
    w->updateWhisperStatus(7, 1, m_bobUid, QStringLiteral("Bob"));
    for (int step = 1; step <= 19; ++step) {
        w->fadeStep();
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->data(WhisperHistoryWidget::FadeRole).toInt(), 100 - 5 * step);
        QCOMPARE(list->item(0)->foreground().color().alpha(), (100 - 5 * step) * 255 / 100);
    }
    w->fadeStep();
    QCOMPARE(list->count(), 0);
    QVERIFY(!w->isFading());
    // Past midnight the time of day goes back; the monotonic age still grows.
    w->updateWhisperStatus(7, 1, m_bobUid, QStringLiteral("Bob"));
    w->list()->item(0)->setData(WhisperHistoryWidget::TimeRole, QTime(23, 59, 0));
    m_now += 301 * 1000;
    w->checkRemoval();
    QVERIFY(w->isFading());
}

void TstWhisperHistory::clearDuringTheFade() {
    WhisperHistoryWidget* w = window();
    w->updateWhisperStatus(7, 1, m_bobUid, QStringLiteral("Bob"));
    w->updateWhisperStatus(8, 1, QStringLiteral("carol="), QStringLiteral("Carol"));
    m_now += 301 * 1000;
    w->checkRemoval();
    w->fadeStep();
    w->m_currentItem = w->list()->item(0);
    w->clearButton->click();  // deletes the entries that fade and the current one
    QVERIFY(!w->isFading());
    QVERIFY(w->m_currentItem == nullptr);
    w->fadeStep();
    w->onPokeClient();  // nothing left to act on
    QCOMPARE(w->list()->count(), 0);
}

// A whisperer not in view is looked up before its menu shows: one lookup
// per identity, asked again on the next right click; a client that left
// the server gets the id 0 (its menu then offers what fits a client gone).
void TstWhisperHistory::lookupOfAWhispererOutOfView() {
    WhisperHistoryWidget* w = window();
    w->updateWhisperStatus(0, 1, QStringLiteral("gone="), QStringLiteral("Gone"));
    QListWidget* list = w->list();
    QListWidgetItem* entry = list->item(0);
    entry->setData(WhisperHistoryWidget::ClientIdRole, 9);  // an id it no longer has
    // Each menu the answer opens is closed again, as a user would.
    int menus = 0;
    QTimer closer;
    closer.setInterval(20);
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            ++menus;
            menu->close();
        }
    });
    closer.start();
    const QPoint at = list->visualItemRect(entry).center();
    w->onContextMenu(at);
    QTRY_COMPARE_WITH_TIMEOUT(menus, 1, 20000);
    QCOMPARE(entry->data(WhisperHistoryWidget::ClientIdRole).toInt(), 0);
    w->onContextMenu(at);
    QTRY_COMPARE_WITH_TIMEOUT(menus, 2, 20000);
    QCOMPARE(w->m_lookups.size(), 1);
    QCOMPARE(w->m_lookups.first()->uid(), QStringLiteral("gone="));
    QCOMPARE(w->m_lookups.first()->parent(), w);
}

// The answer to a whisperer's lookup arrives inside the connection's answer
// lists; the menu it opens runs its own event loop, in which the tab (and
// with it those lists) may go. So the menu opens after the answer has been
// handled, never inside it.
void TstWhisperHistory::lookedUpMenuRunsOutsideTheAnswer() {
    WhisperHistoryWidget* w = window();
    w->updateWhisperStatus(0, 1, QStringLiteral("later="), QStringLiteral("Later"));
    bool inAnswer = false;
    int menusInAnswer = 0;
    int menus = 0;
    QTimer closer;
    closer.setInterval(20);
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            ++menus;
            if (inAnswer) ++menusInAnswer;
            menu->close();
        }
    });
    closer.start();
    inAnswer = true;
    w->onInvisibleClientLookupDone(QStringLiteral("later="), ClientsList{});
    inAnswer = false;
    QTRY_COMPARE_WITH_TIMEOUT(menus, 1, 20000);
    QCOMPARE(menusInAnswer, 0);
}

void TstWhisperHistory::menuByState() {
    WhisperHistoryWidget* w = window();
    w->updateWhisperStatus(7, 1, m_bobUid, QStringLiteral("Bob"));     // visible, other channel
    w->updateWhisperStatus(8, -1, QStringLiteral("carolX="), QStringLiteral("Carol"));
    w->updateWhisperStatus(0, 1, QStringLiteral("gone="), QStringLiteral("Gone"));
    QListWidget* list = w->list();
    auto menuOf = [&](int row, anyID clientID) {
        QListWidgetItem* item = list->item(row);
        item->setData(WhisperHistoryWidget::ClientIdRole, int(clientID));
        w->m_currentItem = item;
        return texts(w->menuActions(item));
    };
    QCOMPARE(menuOf(2, 7), (QStringList{"Block", "-", "Open Text Chat", "Poke Client", "Make a Complaint",
                                        "Change Volume", "-", "Kick from Server", "Ban Client", "Mute Client", "-",
                                        "Client Connection Info", "-", "Join Channel of Client",
                                        "Move Client to own Channel"}));
    // Carol stands in the own channel: neither join nor move; blocked: Allow.
    QCOMPARE(menuOf(1, 8), (QStringList{"Allow", "-", "Open Text Chat", "Poke Client", "Make a Complaint",
                                        "Change Volume", "-", "Kick from Server", "Ban Client", "Mute Client", "-",
                                        "Client Connection Info", "-"}));
    // A client that left: offline message and ban only.
    QCOMPARE(menuOf(0, 0), (QStringList{"Block", "-", "Send Offline Message", "-", "Ban Client"}));
    // Every action shows its image of the icon pack.
    for (const auto& [row, id] : {std::pair{2, anyID(7)}, std::pair{1, anyID(8)}, std::pair{0, anyID(0)}}) {
        QListWidgetItem* item = list->item(row);
        item->setData(WhisperHistoryWidget::ClientIdRole, int(id));
        w->m_currentItem = item;
        for (QAction* action : w->menuActions(item))
            if (action != nullptr) QVERIFY2(!action->icon().isNull(), qPrintable(action->text()));
    }
    // Nobody may whisper: no menu at all.
    WhisperHistoryWidget::setAllowModeSource([] { return 2; });
    w->m_currentItem = nullptr;
    w->onContextMenu(list->visualItemRect(list->item(0)).center());
    QVERIFY(w->m_currentItem == nullptr);
    WhisperHistoryWidget::setAllowModeSource({});
}

void TstWhisperHistory::allowAndBlock() {
    WhisperHistoryWidget* w = window();
    w->updateWhisperStatus(7, -1, m_bobUid, QStringLiteral("Bob"));
    QListWidgetItem* item = w->list()->item(0);
    w->m_currentItem = item;
    w->menuActions(item);
    w->onAllowClient();
    QVERIFY(m_contacts->byUid.value(m_bobUid).whisperAllow);
    QVERIFY(!item->data(WhisperHistoryWidget::BlockedRole).toBool());
    w->menuActions(item);
    w->onBlockClient();
    QVERIFY(!m_contacts->byUid.value(m_bobUid).whisperAllow);
    QVERIFY(sameIcon(item, "16x16_add_foe.png"));
}

void TstWhisperHistory::actionsReachTheServer() {
    // The notifications as the sound settings will give them: each line in
    // the server tab, every sound recorded.
    const auto notifications = std::make_shared<ServerTabNotifications>();
    const auto before = ServerViewSeams::current().notifications;
    ServerViewSeams::current().notifications = notifications;
    const auto restore = qScopeGuard([before] { ServerViewSeams::current().notifications = before; });
    WhisperHistoryWidget* w = window();
    w->updateWhisperStatus(7, 1, m_bobUid, QStringLiteral("Bob"));
    QListWidgetItem* item = w->list()->item(0);
    // Poke with a reason: the request with the reason.
    const QString reason = QStringLiteral("hello [b]there[/b]");
    m_table->answer(QStringLiteral("pokeReason"), 0, QStringLiteral("  ") + reason + QStringLiteral(" "));
    m_table->clear();
    w->m_currentItem = item;
    w->onPokeClient();
    // The reason field: at most 100 characters while typing, the poke icon.
    QCOMPARE(m_table->askedKeys(), QStringList{QStringLiteral("pokeReason")});
    const SvPromptRequest asked = m_table->asked().at(0).request;
    QCOMPARE(asked.kind, SvPromptRequest::TextInput);
    QCOMPARE(asked.title, QStringLiteral("Poke"));
    QCOMPARE(asked.text, QStringLiteral("Poke Reason:"));
    QCOMPARE(asked.maxLength, 100);
    QCOMPARE(asked.icon, QStringLiteral("16x16_poke.png"));
    const auto poke = m_server->awaitCommand("clientpoke", 0, 1, 20000);
    QVERIFY(poke.has_value());
    QCOMPARE(QString::fromStdString(poke->get("clid").value_or("")), QStringLiteral("7"));
    // Sent as typed, the spaces around it too.
    QCOMPARE(QString::fromStdString(poke->get("msg").value_or("")), QStringLiteral("  ") + reason + QStringLiteral(" "));
    QVERIFY(w->m_currentItem == nullptr);
    // The server's answer brings the line in the server tab.
    ChatTab* serverTab = m_chat->widget()->getServerTab(m_handler);
    QVERIFY(serverTab);
    // The reason as typed, its two leading spaces kept.
    const auto shown = [serverTab] { return serverTab->toPlainText().replace(QChar(0xA0), QLatin1Char(' ')); };
    QTRY_VERIFY2_WITH_TIMEOUT(shown().contains(QStringLiteral("You poked Bob with message:   hello there")),
                              qPrintable(shown().right(300)), 20000);
    QVERIFY(notifications->playedIds(m_handler).contains(0xA007));
    // Join Bob's channel: the own client moves to Far.
    w->m_currentItem = item;
    w->onJoinChannelOfClient();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->channelOf(0), uint64_t(2), 20000);
    // Bob goes back to the Lobby; moved to the own channel he is in Far again.
    QVERIFY(m_server->scriptAs(7, "clientmove clid=7 cid=1"));
    auto bobChannel = [&] {
        for (const auto& c : m_server->visibleClients(0))
            if (c.clid == 7) return c.channel;
        return uint64_t(0);
    };
    QTRY_COMPARE_WITH_TIMEOUT(bobChannel(), uint64_t(1), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->treeModel()->getClientItem(7) &&
                                 m_view->treeModel()->getClientItem(7)->getParent() &&
                                 m_view->treeModel()->getClientItem(7)->getParent()->getID() == 1,
                             20000);
    w->m_currentItem = item;
    w->onMoveClientToOwnChannel();
    QTRY_COMPARE_WITH_TIMEOUT(bobChannel(), uint64_t(2), 20000);
    // A complaint with the reason asked for.
    m_table->answer(QStringLiteral("complaintReason"), 0, QStringLiteral("too loud"));
    w->m_currentItem = item;
    w->onMakeComplaint();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->complaints().size(), size_t(1), 20000);
    QCOMPARE(m_server->complaints().front().message, std::string("too loud"));
    uint64 bobDbid = 0;
    QCOMPARE(vmxclient_getClientVariableAsUInt64(m_handler, 7, client_database_id, &bobDbid), 0u);
    QCOMPARE(m_server->complaints().front().targetDbid, uint64_t(bobDbid));
    // Mute: local, and the contact's automatic mute follows; again: unmuted.
    int muted = -1;
    w->m_currentItem = item;
    w->onMuteClient();
    QCOMPARE(vmxclient_getClientVariableAsInt(m_handler, 7, client_is_muted, &muted), 0u);
    QCOMPARE(muted, 1);
    QCOMPARE(m_contacts->automute.value(m_bobUid), true);
    QVERIFY(item->data(WhisperHistoryWidget::MutedRole).toBool());
    w->m_currentItem = item;
    w->onMuteClient();
    QCOMPARE(vmxclient_getClientVariableAsInt(m_handler, 7, client_is_muted, &muted), 0u);
    QCOMPARE(muted, 0);
    QCOMPARE(m_contacts->automute.value(m_bobUid), false);
    // Kick from the server with its message, last: Bob is gone after it.
    m_table->answer(QStringLiteral("kickFromServerReason"), 0, QStringLiteral("bye"));
    w->m_currentItem = item;
    w->onKickFromServer();
    const auto kick = m_server->awaitCommand("clientkick", 0, 1, 20000);
    QVERIFY(kick.has_value());
    QCOMPARE(kick->get("clid").value_or(""), std::string("7"));
    QCOMPARE(kick->get("reasonid").value_or(""), std::string("5"));
    QCOMPARE(kick->get("reasonmsg").value_or(""), std::string("bye"));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->treeModel()->getClientItem(7) == nullptr, 20000);
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TstWhisperHistory test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_whisperhistory.moc"
