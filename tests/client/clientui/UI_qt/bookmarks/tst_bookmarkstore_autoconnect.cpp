// Autoconnect bookmarks at start-up, end to end: the real application
// object builds the real main window with the real server tabs, the real
// bookmarks service reads a real settings.db and secrets file, and each
// bookmark logs in through the real library to a loopback server of its
// own. What the tabs learn flows back into the stored rows; the connected
// time is added when the program quits.

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QAbstractButton>
#include <QStandardItem>
#include <QToolButton>
#include <QToolTip>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include <vmxclient/vmxclient.h>

#include "bookmarks.h"
#include "bookmarksmanager.h"
#include "bookmarksmenu.h"
#include "bookmarksmanagerproxymodel.h"
#include "bookmarksroles.h"
#include "bookmarkstreeview.h"
#include "bookmarksstorage.h"
#include "dialogtestsupport.h"
#include "foundation/scramble.h"
#include "liveviewfixture.h"
#include "livemodel.h"
#include "seams/svmainwindowadapter.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/seams/connectionhooks.h"
#include "shell/seams/evtconverterseam.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"
#include "bookmarkwindowfixture.h"
#include "tst_bookmarkstore_support.h"
#include "vmdnswrapper.h"

using liveview::ChannelSpec;
using liveview::LoopbackServer;
using liveview::ServerConfig;

namespace {

// The channel tree of every server: 1 default, 2 with its child 3 (behind
// a password), 4.
constexpr uint64 kParent = 2, kChild = 3, kOther = 4;
const char* const kChannelPassword = "door key";
const char* const kServerPassword = "server secret";
const char* const kPrivilegeKey = "tokenTOKENtoken0123456789+/=";

QString uuidText(int n) { return QStringLiteral("{00000000-0000-0000-0000-%1}").arg(n, 12, 10, QLatin1Char('0')); }

// One autoconnect bookmark and the server it belongs to.
struct Case {
    int uuid;
    QString order;
    QString nick;
    QString defaultChannel;
    uint64 channelId;  // what the server puts the client in
    quint64 totalBefore;
    bool secrets;      // server password, channel password and key
};

const QList<Case>& cases() {
    static const QList<Case> table{
        {1, "001", "Alpha", "Parent", kParent, 100, false},
        {2, "002/folder/001", "Beta", "Parent/Child", kChild, 200, true},
        {3, "003", "Gamma", "Other", kOther, 300, false},
    };
    return table;
}

ServerConfig serverConfig(int n, bool withPassword) {
    ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 240000;
    config.serverName = QStringLiteral("Server %1").arg(n).toStdString();
    const auto channel = [](uint64 cid, uint64 cpid, const char* name, uint64 order) {
        ChannelSpec spec;
        spec.cid = cid;
        spec.cpid = cpid;
        spec.name = name;
        spec.order = order;
        return spec;
    };
    ChannelSpec def = channel(1, 0, "Default Channel", 0);
    def.isDefault = true;
    const ChannelSpec parent = channel(kParent, 0, "Parent", 1);
    ChannelSpec child = channel(kChild, kParent, "Child", 0);
    child.password = kChannelPassword;
    const ChannelSpec other = channel(kOther, 0, "Other", kParent);
    config.channels = {def, parent, child, other};
    // A wrong default channel or password is refused rather than mended.
    config.loginRules.refuseUnknownDefaultChannel = true;
    if (withPassword) config.loginRules.serverPassword = kServerPassword;
    return config;
}

QString bookmarkRow(const Case& c, quint16 port, bool autoconnect) {
    return QStringList{QStringLiteral("Name=Bookmark %1").arg(c.uuid),
                       QStringLiteral("Address=127.0.0.1"),
                       QStringLiteral("Port=%1").arg(port),
                       QStringLiteral("Nick=") + c.nick,
                       QStringLiteral("DefaultChannel=") + c.defaultChannel,
                       QStringLiteral("Autoconnect=") + BookmarksStorage::flagText(autoconnect),
                       QStringLiteral("Count=0"),
                       QStringLiteral("Total=%1").arg(c.totalBefore),
                       QStringLiteral("Uuid=") + uuidText(c.uuid),
                       QStringLiteral("Order=") + c.order}
        .join(QLatin1Char('\n'));
}

std::optional<vmx::loopback::ServerCommand> clientinit(const LoopbackServer& server) {
    if (server.sessionCount() < 1) return std::nullopt;
    for (const auto& command : server.commands(0))
        if (command.name == "clientinit") return command;
    return std::nullopt;
}

QString value(const vmx::loopback::ServerCommand& command, const char* key) {
    return QString::fromStdString(command.get(key).value_or("<absent>"));
}


// The library belongs to the test process (the bridge brought it up once):
// a window that goes leaves it running for the next start.
class ProcessLibrary : public EvtConverterSeam {
public:
    void create(const MainWindowLibraryCallbacks&, const QString&) override {}
    void destroy() override {}
};

// The program as start-up wires it: the real tabs in the real main window,
// the bookmarks service behind the window's seam and the tabs' seam, the
// program's bookmarks host, built by the application object.
struct Program {
    // The tabs' recording seams first: the wiring puts the bookmarks' own
    // server view seam over them.
    RecordingSeams recording;
    BookmarkWindowSeams wiring{std::make_shared<ProcessLibrary>()};
    servertabs::ServerViewManager* tabs = nullptr;
    QPointer<QWidget> window;

    Program() {
        ServerViewSeams::current().identities =
            std::make_shared<liveview::FixedIdentity>(liveview::Process::get().identity);
        MainWindowSeams::current().makeServerViewManager = [this](QWidget* w) -> ::ServerViewManager* {
            if (auto* mainWindow = qobject_cast<MainWindow*>(w))
                ServerViewSeams::current().mainWindow = std::make_shared<MainWindowServerViewAdapter>(mainWindow);
            tabs = new servertabs::ServerViewManager(w, nullptr);
            return tabs;
        };
    }
    ~Program() { delete window.data(); }

    // Start-up with no arguments; the window then runs its autoconnects.
    bool start() {
        MainWindow::resetAutoconnectForTesting();
        VMXApplication* app = VMXApplication::instance();
        app->setSingleInstanceEnabled(false);
        app->setMainWindowFactory([](QWidget* parent) -> MainWindowHost* { return new MainWindow(parent); });
        app->init({QStringLiteral("vmxclient")});
        window = app->mainWindow() ? app->mainWindow()->widget() : nullptr;
        if (!window || !tabs) return false;
        window->show();
        return true;
    }
    MainWindow* mainWindow() const { return qobject_cast<MainWindow*>(window.data()); }

    int established() const {
        int n = 0;
        for (ServerViewBase* view : tabs->serverViews())
            n += view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED ? 1 : 0;
        return n;
    }
    // Every tab disconnects; true once the window has accepted its close.
    bool quit() {
        static_cast<MainWindowHost*>(mainWindow())->quit();
        return QTest::qWaitFor([this] { return window.isNull() || mainWindow()->hasClosed(); }, 60000);
    }
};
}  // namespace

class BookmarkStoreAutoconnectTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        BookmarkStoreFolder::install(m_dir);
        m_sources.identityOrder = {"Home"};
        m_sources.identities.insert("Home", {"Homer", ""});
        m_sources.defaultIdentity = "Home";
        ConnectDialogSources::setCurrent(&m_sources);
        liveview::Process::get();
    }

    void cleanupTestCase() {
        ConnectDialogSources::setCurrent(nullptr);
        VMDNSWrapper::destroy();
    }

    void autoconnectBookmarksLogInAndLearn() {
        std::vector<std::unique_ptr<LoopbackServer>> servers;
        for (const Case& c : cases()) {
            servers.push_back(std::make_unique<LoopbackServer>(serverConfig(c.uuid, c.secrets)));
            servers.back()->start();
        }
        // A server whose bookmark does not autoconnect: nobody comes.
        LoopbackServer idle(serverConfig(4, false));
        idle.start();

        // Rows stored in another order than their bookmarks', so the tabs'
        // order can only come from "Order".
        const QString folderKey = QUuid::createUuid().toString();
        const Case idleCase{4, "004", "Delta", "Other", kOther, 0, false};
        QVERIFY(BookmarkStoreFolder::writeRows(
            m_dir, {{uuidText(4), bookmarkRow(idleCase, idle.port(), false)},
                    {uuidText(3), bookmarkRow(cases().at(2), servers.at(2)->port(), true)},
                    {uuidText(2), bookmarkRow(cases().at(1), servers.at(1)->port(), true)},
                    {folderKey, "Name=Folder\nisFolder=true\nOrder=002/folder/"},
                    {uuidText(1), bookmarkRow(cases().at(0), servers.at(0)->port(), true)}}));
        QSettings* secrets = PasswordConfigFile::settings();
        secrets->setValue("Bookmarks/2/folder/1/ServerPassword", scrambleText(kServerPassword, false));
        secrets->setValue("Bookmarks/2/folder/1/DefaultChannelPassword", scrambleText(kChannelPassword, false));
        secrets->setValue("Bookmarks/2/folder/1/Token", scrambleText(kPrivilegeKey, false));
        secrets->sync();

        Program program;
        LogRecorder log;
        const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(program.start());
        servertabs::ServerViewManager* tabs = program.tabs;
        // The window's first tab, empty until the first bookmark fills it.
        QCOMPARE(tabs->count(), 1);
        QPointer<ServerView> firstTab = tabs->getCurrentServerView();
        QVERIFY(firstTab);

        QVERIFY(QTest::qWaitFor([&] { return program.established() == 3; }, 180000));
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(qobject_cast<ServerView*>(tabs->widget(0)), firstTab.data());

        QStringList serverUids;
        for (int i = 0; i < cases().size(); ++i) {
            const Case& c = cases().at(i);
            auto* view = qobject_cast<ServerView*>(tabs->widget(i));
            QVERIFY(view);
            const LoopbackServer& server = *servers.at(i);
            QCOMPARE(view->connectInfo().port, server.port());
            QCOMPARE(view->connectInfo().bookmarkUuid, QUuid::fromString(uuidText(c.uuid)));
            // The library names a server by its key, so each is its own.
            QVERIFY(!view->getServerUniqueIdentifier().isEmpty());
            QVERIFY(!serverUids.contains(view->getServerUniqueIdentifier()));
            serverUids << view->getServerUniqueIdentifier();
            QCOMPARE(server.sessionCount(), size_t(1));
            const auto init = clientinit(server);
            QVERIFY(init);
            const std::string expectedServerPassword =
                c.secrets ? vmx::loopback::LiveModel::passwordWire(kServerPassword) : std::string();
            const std::string expectedChannelPassword =
                c.secrets ? vmx::loopback::LiveModel::passwordWire(kChannelPassword) : std::string();
            QCOMPARE(value(*init, "client_nickname"), c.nick);
            QCOMPARE(value(*init, "client_server_password"), QString::fromStdString(expectedServerPassword));
            QCOMPARE(value(*init, "client_default_channel"), c.defaultChannel);
            QCOMPARE(value(*init, "client_default_channel_password"),
                     QString::fromStdString(expectedChannelPassword));
            QCOMPARE(value(*init, "client_default_token"), c.secrets ? QString(kPrivilegeKey) : QString());
        }
        QCOMPARE(idle.sessionCount(), size_t(0));

        // What the tabs learned is stored: the server, one visit, its time,
        // the joined channel's id; the key was used up.
        for (int i = 0; i < cases().size(); ++i) {
            const Case& c = cases().at(i);
            const QString key = uuidText(c.uuid);
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             return BookmarksStorage::readRow(key).value("ChannelID") == QString::number(c.channelId);
                         },
                         30000),
                     qPrintable(BookmarksStorage::rowText(BookmarksStorage::readRow(key))));
            const QHash<QString, QString> row = BookmarksStorage::readRow(key);
            QCOMPARE(row.value("ServerUID"), serverUids.at(i));
            QCOMPARE(row.value("Count"), QStringLiteral("1"));
            const QDateTime last = BookmarksStorage::readDateTime(row.value("Last"));
            QVERIFY2(last.isValid() && last >= started && last <= QDateTime::currentDateTime(),
                     qPrintable(row.value("Last")));
            QCOMPARE(row.value("Total"), QString::number(c.totalBefore));
            QCOMPARE(row.value("Nick"), c.nick);
            QCOMPARE(row.value("DefaultChannel"), c.defaultChannel);
            QVERIFY2(!row.contains("Token"), qPrintable(BookmarksStorage::rowText(row)));
        }
        QCOMPARE(BookmarksStorage::readRow(uuidText(4)).value("Count"), QStringLiteral("0"));
        QVERIFY(!BookmarksStorage::readRow(uuidText(4)).contains("ServerUID") ||
                BookmarksStorage::readRow(uuidText(4)).value("ServerUID").isEmpty());
        secrets->sync();
        QCOMPARE(BookmarkStoreFolder::secretKeys(),
                 (QStringList{"Bookmarks/2/folder/1/DefaultChannelPassword", "Bookmarks/2/folder/1/ServerPassword"}));
        for (const QString& k : secrets->allKeys()) QVERIFY2(!k.endsWith("Token"), qPrintable(k));

        // Connected time is counted in whole seconds: let some pass.
        QElapsedTimer connected;
        connected.start();
        QTest::qWait(2200);

        // Quit: every tab disconnects and adds its connected time.
        QVERIFY(program.quit());
        const qint64 upperBound = connected.elapsed() / 1000 + 120;

        // "Disconnect, total time: <seconds> - <total>" once per bookmark.
        static const QRegularExpression lineForm(QStringLiteral("^Disconnect, total time: (\\d+) - (\\d+)$"));
        QMap<quint64, quint64> secondsByTotal;
        for (const LogLine& line : log.lines) {
            const QRegularExpressionMatch m = lineForm.match(line.text);
            if (!m.hasMatch()) continue;
            QCOMPARE(line.level, 4);
            secondsByTotal.insert(m.captured(2).toULongLong(), m.captured(1).toULongLong());
        }
        QCOMPARE(secondsByTotal.size(), cases().size());
        for (const Case& c : cases()) {
            const QHash<QString, QString> row = BookmarksStorage::readRow(uuidText(c.uuid));
            const quint64 total = row.value("Total").toULongLong();
            QVERIFY2(secondsByTotal.contains(total), qPrintable(BookmarksStorage::rowText(row)));
            const quint64 seconds = secondsByTotal.value(total);
            QCOMPARE(total, c.totalBefore + seconds);
            QVERIFY2(seconds >= 2 && qint64(seconds) <= upperBound, qPrintable(QString::number(seconds)));
            QCOMPARE(row.value("Count"), QStringLiteral("1"));
        }

    }


    // The manager's "current channel as default" on the program's tabs: with
    // two tabs on the bookmark's server the current tab's channel wins; with
    // none the field stays and a tool tip says why.
    void currentChannelAsDefault() {
        LoopbackServer server(serverConfig(5, false));
        server.start();
        BookmarkStoreFolder::clear();
        const Case inParent{11, "001", "Epsilon", "Parent", kParent, 0, false};
        const Case inOther{12, "002", "Zeta", "Other", kOther, 0, false};
        const Case elsewhere{13, "003", "Eta", "Other", kOther, 0, false};
        QVERIFY(BookmarkStoreFolder::writeRows(
            m_dir, {{uuidText(11), bookmarkRow(inParent, server.port(), true)},
                    {uuidText(12), bookmarkRow(inOther, server.port(), true)},
                    {uuidText(13), bookmarkRow(elsewhere, 1, false) + "\nServerUID=nobody="}}));

        Program program;
        QVERIFY(program.start());
        const auto state = [&] {
            QStringList out{QStringLiteral("sessions %1").arg(server.sessionCount())};
            for (ServerViewBase* view : program.tabs->serverViews())
                out << QString::number(view->getConnectStatus());
            return out.join(' ');
        };
        QVERIFY2(QTest::qWaitFor([&] { return program.established() == 2; }, 120000), qPrintable(state()));
        // Both tabs told the bookmarks which server they are on.
        QVERIFY(QTest::qWaitFor([&] { return !BookmarksStorage::readRow(uuidText(12)).value("ServerUID").isEmpty(); },
                                30000));

        program.mainWindow()->onBookmarksManagerRequest(uuidText(11));
        BookmarksManager* manager = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<BookmarksManager*>(w)) manager = m;
        QVERIFY(manager);
        new QAbstractItemModelTester(manager->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, manager);
        new QAbstractItemModelTester(manager->proxyModel(), QAbstractItemModelTester::FailureReportingMode::QtTest,
                                     manager);
        auto* button = manager->findChild<QToolButton*>(QStringLiteral("makeCurrentChannelDefaultToolButton"));
        auto* edit = manager->findChild<QLineEdit*>(QStringLiteral("defaultChannelEdit"));
        QVERIFY(button && edit);
        QStandardItem* item = manager->treeView()->currentItem();
        QVERIFY(item);
        QCOMPARE(item->data(UuidRole).toString(), uuidText(11));

        struct Step {
            int currentTab;
            QString path;
            qulonglong id;
        };
        for (const Step& step : {Step{1, "Other", kOther}, Step{0, "Parent", kParent}}) {
            program.tabs->setCurrentIndex(step.currentTab);
            button->click();
            QCOMPARE(edit->text(), step.path);
            QCOMPARE(item->data(DefaultChannelRole).toString(), step.path);
            QCOMPARE(item->data(ChannelIdRole).toULongLong(), step.id);
        }

        // A bookmark of a server no tab is on.
        QStandardItem* other = nullptr;
        for (QStandardItem* i : manager->treeView()->findItemsStartingWith(QStringLiteral("Bookmark 13"),
                                                                           manager->model()->invisibleRootItem()))
            if (i->data(UuidRole).toString() == uuidText(13)) other = i;
        QVERIFY(other);
        manager->treeView()->setCurrentIndex(manager->proxyModel()->mapFromSource(other->index()));
        QCOMPARE(edit->text(), QStringLiteral("Other"));
        button->click();
        QCOMPARE(QToolTip::text(), QStringLiteral("You are not connected to this server"));
        QCOMPARE(edit->text(), QStringLiteral("Other"));
        QCOMPARE(other->data(ChannelIdRole).toULongLong(), 0ull);

        delete manager;
        QVERIFY(program.quit());
    }

    // Through the real window and tabs: "Add to Bookmarks" of the Bookmarks
    // menu and of the tab menu put the current tab's server at the end of
    // the manager's top level, asking nothing and storing nothing yet; an
    // identity rename reaches the tab; a server link asking for a bookmark
    // is asked about, "Bookmark only" stores the whole tree, closes the
    // manager and connects nothing; the same link again finds its bookmark
    // and connects in a new tab without a question.
    void addedAndOfferedBookmarks() {
        LoopbackServer server(serverConfig(6, false));
        server.start();
        BookmarkStoreFolder::clear();
        const Case existing{21, "001", "Theta", "Other", kOther, 0, false};
        QVERIFY(BookmarkStoreFolder::writeRows(m_dir, {{uuidText(21), bookmarkRow(existing, 1, false)}}));

        Program program;
        QVERIFY(program.start());
        TablePrompts prompts;
        DialogPrompts::setCurrent(&prompts);
        QStringList asked;
        const auto answer = [&](const QString& button) {
            prompts.execAnswers << [&asked, button](QDialog* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                asked << (box ? box->text() : QString());
                for (QAbstractButton* b : box ? box->buttons() : QList<QAbstractButton*>())
                    if (b->text() == button) b->click();
                return 0;
            };
        };

        ConnectInfo typed;
        typed.address = QStringLiteral("127.0.0.1");
        typed.port = server.port();
        typed.nickname = QStringLiteral("Iota");
        typed.identity = QStringLiteral("Home");
        typed.defaultChannel = QStringLiteral("Parent");
        program.tabs->connectInView(typed, nullptr);
        QVERIFY(QTest::qWaitFor([&] { return program.established() == 1; }, 120000));
        QPointer<ServerView> tab = qobject_cast<ServerView*>(program.tabs->getCurrentServerView());
        QVERIFY(tab);
        QVERIFY(QTest::qWaitFor([&] { return !tab->getServerUniqueIdentifier().isEmpty(); }, 30000));
        QVERIFY(QTest::qWaitFor([&] { return tab->getCurrentChannelID() == kParent; }, 30000));
        const QString serverUid = tab->getServerUniqueIdentifier();
        // The nickname changed on the server since: the bookmark keeps the
        // one the connection asked for.
        QCOMPARE(vmxclient_setClientSelfVariableAsString(tab->getServerConnectionHandlerID(), client_nickname, "Lambda"),
                 0u);
        QCOMPARE(vmxclient_flushClientSelfUpdates(tab->getServerConnectionHandlerID(), nullptr), 0u);
        QVERIFY(QTest::qWaitFor([&] { return tab->getOwnNickname() == QLatin1String("Lambda"); }, 30000));

        const auto findManager = [] {
            BookmarksManager* found = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<BookmarksManager*>(w)) found = m;
            return found;
        };
        QAction* menuEntry = Bookmarks::instance()->getAddToBookmarksAction();
        QVERIFY(menuEntry->isEnabled());
        menuEntry->trigger();
        QPointer<BookmarksManager> manager = findManager();
        QVERIFY(manager);
        QVERIFY(manager->isVisible());
        new QAbstractItemModelTester(manager->model(), QAbstractItemModelTester::FailureReportingMode::QtTest, manager);
        QStandardItemModel* model = manager->model();
        QCOMPARE(model->rowCount(), 2);
        const QStandardItem* added = model->item(1);
        QCOMPARE(added->data(NameRole).toString(), QStringLiteral("Server 6"));
        QCOMPARE(added->data(AddressRole).toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(added->data(PortRole).toUInt(), uint(server.port()));
        QCOMPARE(added->data(NicknameRole).toString(), QStringLiteral("Iota"));
        QCOMPARE(added->data(IdentityRole).toString(), QStringLiteral("Home"));
        QCOMPARE(added->data(DefaultChannelRole).toString(), QStringLiteral("Parent"));
        // Looked up on the established tab of the same server.
        QCOMPARE(added->data(ChannelIdRole).toULongLong(), kParent);
        QCOMPARE(added->data(ServerUidRole).toString(), serverUid);
        QCOMPARE(manager->treeView()->currentItem(), added);
        QCOMPARE(prompts.execCount, 0);
        QCOMPARE(BookmarksStorage::rowKeys(), QStringList{uuidText(21)});

        // The tab menu's entry (opened on no tab: the current one).
        QVERIFY(QMetaObject::invokeMethod(program.tabs, "onBookmarkAction"));
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(model->item(2)->data(NameRole).toString(), QStringLiteral("Server 6 2"));
        QCOMPARE(model->item(2)->data(ServerUidRole).toString(), serverUid);
        QCOMPARE(prompts.execCount, 0);

        // An identity renamed in the identities window reaches the tab.
        Bookmarks::instance()->changeIdentity(QStringLiteral("Home"), QStringLiteral("Work"));
        QCOMPARE(tab->connectInfo().identity, QStringLiteral("Work"));
        QCOMPARE(model->item(1)->data(IdentityRole).toString(), QStringLiteral("Work"));

        // A link asking to be bookmarked; its name is shown as text.
        const QString link = QStringLiteral("vmxserver://127.0.0.1?port=%1&nickname=Kappa&addbookmark=Linked%20%3Cb%3E")
                                 .arg(server.port());
        const int tabsBefore = program.tabs->count();
        answer(QStringLiteral("Bookmark only"));
        VMXApplication::instance()->queueServerLink(link);
        QVERIFY(QTest::qWaitFor([&] { return prompts.execCount == 1 && manager.isNull(); }, 30000));
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.at(0).contains(QStringLiteral("Linked &lt;b&gt;<br>127.0.0.1:%1").arg(server.port())),
                 qPrintable(asked.at(0)));
        QCOMPARE(program.tabs->count(), tabsBefore);
        QCOMPARE(server.sessionCount(), size_t(1));
        // The whole tree went in: the two unsaved additions and the link.
        const QStringList keys = BookmarksStorage::rowKeys();
        QCOMPARE(keys.size(), 4);
        QHash<QString, QHash<QString, QString>> byName;
        for (const QString& key : keys) {
            const QHash<QString, QString> row = BookmarksStorage::readRow(key);
            byName.insert(row.value("Name"), row);
        }
        QCOMPARE(byName.keys().size(), 4);
        const QHash<QString, QString> linked = byName.value(QStringLiteral("Linked <b>"));
        QCOMPARE(linked.value("Address"), QStringLiteral("127.0.0.1"));
        QCOMPARE(linked.value("Port"), QString::number(server.port()));
        QCOMPARE(linked.value("Nick"), QStringLiteral("Kappa"));
        QCOMPARE(linked.value("Order"), QStringLiteral("004"));
        for (const char* name : {"Server 6", "Server 6 2"}) {
            const QHash<QString, QString> row = byName.value(QString::fromLatin1(name));
            QCOMPARE(row.value("ServerUID"), serverUid);
            QCOMPARE(row.value("ChannelID"), QString::number(kParent));
            QCOMPARE(row.value("Identity"), QStringLiteral("Work"));
        }

        // The same link again is that bookmark now: no question, a new tab.
        VMXApplication::instance()->queueServerLink(link);
        QVERIFY(QTest::qWaitFor([&] { return program.tabs->count() == tabsBefore + 1; }, 30000));
        QVERIFY(QTest::qWaitFor([&] { return program.established() == 2; }, 120000));
        QCOMPARE(server.sessionCount(), size_t(2));
        QCOMPARE(prompts.execCount, 1);

        // The other two answers: "Do nothing" stores and connects nothing;
        // "Bookmark and Connect" stores it and connects in a new tab.
        const auto offer = [&](const QString& name) {
            return QStringLiteral("vmxserver://127.0.0.1?port=%1&addbookmark=%2").arg(server.port()).arg(name);
        };
        answer(QStringLiteral("Do nothing"));
        VMXApplication::instance()->queueServerLink(offer(QStringLiteral("Skipped")));
        QVERIFY(QTest::qWaitFor([&] { return prompts.execCount == 2; }, 30000));
        QTRY_VERIFY_WITH_TIMEOUT(!findManager(), 30000);
        QCOMPARE(BookmarksStorage::rowKeys().size(), 4);
        QCOMPARE(program.tabs->count(), tabsBefore + 1);

        answer(QStringLiteral("Bookmark and Connect"));
        VMXApplication::instance()->queueServerLink(offer(QStringLiteral("Joined")));
        QVERIFY(QTest::qWaitFor([&] { return program.tabs->count() == tabsBefore + 2; }, 30000));
        QCOMPARE(prompts.execCount, 3);
        QVERIFY(QTest::qWaitFor([&] { return program.established() == 3; }, 120000));
        QCOMPARE(server.sessionCount(), size_t(3));
        QCOMPARE(BookmarksStorage::rowKeys().size(), 5);
        bool joined = false;
        for (const QString& key : BookmarksStorage::rowKeys())
            joined = joined || BookmarksStorage::readRow(key).value("Name") == QStringLiteral("Joined");
        QVERIFY(joined);

        DialogPrompts::setCurrent(nullptr);
        QVERIFY(program.quit());
    }

    // A server password outside Latin-1 ("Пароль" used to be stored as
    // "??????"): offered by a plug-in and stored by the first run, the
    // bookmark logs in after a restart that reads the secrets file afresh
    // from disk, chosen from the window's Bookmarks menu.
    void nonLatin1PasswordAfterRestart() {
        const QString password = QString::fromUtf8("Пароль");
        ServerConfig config = serverConfig(7, false);
        config.loginRules.serverPassword = password.toStdString();
        LoopbackServer server(config);
        server.start();
        BookmarkStoreFolder::clear();
        // The offered bookmark gets a uuid of its own, found by its name.
        QString uuid;
        {
            Program program;
            QVERIFY(program.start());
            TablePrompts prompts;
            DialogPrompts::setCurrent(&prompts);
            prompts.execAnswers << [](QDialog* dialog) {
                auto* box = qobject_cast<QMessageBox*>(dialog);
                for (QAbstractButton* b : box ? box->buttons() : QList<QAbstractButton*>())
                    if (b->text() == QStringLiteral("Bookmark only")) b->click();
                return 0;
            };
            ConnectInfo offered;
            offered.label = QStringLiteral("Cyrillic");
            offered.address = QStringLiteral("127.0.0.1");
            offered.port = server.port();
            offered.nickname = QStringLiteral("Lambda");
            offered.serverPassword = password;
            program.mainWindow()->onPluginAddBookmark(QUuid(), QString(), offered);
            DialogPrompts::setCurrent(nullptr);
            QCOMPARE(prompts.execCount, 1);
            for (const QString& key : BookmarksStorage::rowKeys())
                if (BookmarksStorage::readRow(key).value("Name") == QStringLiteral("Cyrillic")) uuid = key;
            QVERIFY(!uuid.isEmpty());
            QVERIFY(program.quit());
        }
        QCOMPARE(server.sessionCount(), size_t(0));

        // On disk the password is scrambled, neither in the clear nor lost.
        PasswordConfigFile::settings()->sync();
        QFile file(PasswordConfigFile::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        file.close();
        QVERIFY(!bytes.contains(password.toUtf8()));
        QVERIFY2(bytes.contains(scrambleText(password, false).toLatin1()), bytes.constData());
        // The restart: the secrets file is opened again, as a new process would.
        delete static_cast<SingletonBase*>(PasswordConfigFile::instance());
        QVERIFY(!PasswordConfigFile::hasInstance());

        Program program;
        LogRecorder log;
        QVERIFY(program.start());
        // The user's way in: the Bookmarks menu of the window's menu bar.
        BookmarksMenu* menu = Bookmarks::instance()->getMenu();
        const auto inMenuBar = [&] {
            for (QAction* a : program.mainWindow()->menuBar()->actions())
                if (a->menu() == menu) return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(inMenuBar(), 30000);
        QAction* entry = nullptr;
        for (QAction* action : menu->actions())
            if (action->text().contains(QStringLiteral("Cyrillic"))) entry = action;
        QVERIFY(entry);
        emit menu->triggered(entry);
        const auto state = [&] {
            QStringList out{QStringLiteral("sessions %1, tabs").arg(server.sessionCount())};
            for (ServerViewBase* view : program.tabs->serverViews()) out << QString::number(view->getConnectStatus());
            for (const LogLine& line : log.lines) out << QStringLiteral("\n") + line.channel + QLatin1Char(':') + line.text;
            return out.join(QLatin1Char(' '));
        };
        QVERIFY2(QTest::qWaitFor([&] { return program.established() == 1; }, 120000), qPrintable(state()));
        QCOMPARE(server.sessionCount(), size_t(1));
        const auto init = clientinit(server);
        QVERIFY(init);
        QCOMPARE(value(*init, "client_nickname"), QStringLiteral("Lambda"));
        QCOMPARE(value(*init, "client_server_password"),
                 QString::fromStdString(vmx::loopback::LiveModel::passwordWire(password.toStdString())));
        QCOMPARE(program.tabs->getCurrentServerView()->connectInfo().bookmarkUuid, QUuid::fromString(uuid));
        QVERIFY(program.quit());
    }

private:
    QTemporaryDir m_dir;
    TestSources m_sources;
};

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    BookmarkStoreAutoconnectTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bookmarkstore_autoconnect.moc"
