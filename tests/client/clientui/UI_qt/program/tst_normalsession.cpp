// A normal session in the program as it is composed: the install functions
// main() calls put the real services into the seams, the application object
// builds the real main window, and one server tab logs in through the real
// library to a loopback server started here. The session connects, joins a
// channel, chats (a link under the mouse shows in the status bar), shows the
// server, channel and client pages of the info frame, drops a channel of the
// tree on a default-channel field, sets a phonetic nickname after hearing
// it, opens the connection-info windows of the server, the own client and
// another client, disconnects and quits. Every line the library and the
// interface log on the way is collected; a session like this one writes no
// ERROR, no CRITICAL and no assertion line. The start-up's notifications
// stage makes the notifications service, speech engine included, before the
// first connection needs it.

#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QMutex>
#include <QPointer>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <vmxclient/vmxclient.h>

#include "audio/notifications.h"
#include "audio/texttospeech.h"
#include "chat/chattab.h"
#include "chat/chattabwidget.h"
#include "chat/chatwindowadapter.h"
#include "foundation/settings/settingsdatabase.h"
#include "hotkeys/keybindingsservice.h"
#include "identities/phoneticnicknamedialog.h"
#include "loopbackserver.h"
#include "composedprogram.h"
#include "program/install.h"
#include "serverview/serverview.h"
#include "servertabs/connectioninfodialog.h"
#include "servertabs/infoframe.h"
#include "servertabs/richtextservices.h"
#include "servertabs/serverconnectioninfodialog.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/quitsequence.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"
#include "ui_phoneticnicknamedialog.h"
#include "widgets/defaultchannellineedit.h"

namespace {

constexpr uint64 kLobby = 1;
constexpr uint64 kOther = 2;
constexpr anyID kFriend = 40;

struct Line {
    int level = -1;
    QString message;
    QString channel;
};

// Lines arrive from every thread that logs.
class Lines {
public:
    void add(const Line& line) {
        QMutexLocker locker(&m_lock);
        m_lines.append(line);
    }
    QList<Line> all() const {
        QMutexLocker locker(&m_lock);
        return m_lines;
    }

private:
    mutable QMutex m_lock;
    QList<Line> m_lines;
};

Lines* g_lines = nullptr;

// The one failure that belongs to the machine, not to the session: the test
// runs where no sound server does, and the PulseAudio backend's start is
// refused with an ERROR line, as every backend refusal is logged.
bool noSoundServerHere(const Line& line) {
    return line.channel == QLatin1String("SoundBckndIntf") &&
           line.message.endsWith(QLatin1String("pulse_linux_amd64.so error: no PulseAudio server"));
}

// A line that tells of a broken invariant or a failure.
bool isComplaint(const Line& line) {
    if (noSoundServerHere(line)) return false;
    return line.level <= LogLevel_ERROR || line.message.contains(QLatin1String("ASSERT")) ||
           line.message.contains(QLatin1String("assert"), Qt::CaseInsensitive);
}

}  // namespace

class TstNormalSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void session();

private:
    bool waitCommands(const std::string& name, int n) const;
    static bool speechEngineLoaded();
    // Selects the item in the tree and waits until the info frame shows its
    // page (item type 0 server, 1 channel, 2 client; id as the frame keeps it).
    bool showInInfoFrame(ServerView* view, TreeItem* item, int itemType, uint64 itemID);

    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    QPointer<MainWindow> m_window;
};

void TstNormalSession::initTestCase() {
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");

    // The composition of main(), in its order, started by main() below.
    m_window = composedprogram::current()->window();
    QVERIFY(m_window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // The start-up's notifications stage made the service, and with it the
    // speech engine: the session's first spoken text below finds it there.
    QVERIFY(Notifications::existingInstance() != nullptr);
    QVERIFY(speechEngineLoaded());

    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 600000;
    vmx::loopback::ChannelSpec lobby{kLobby, 0, "Lobby"};
    lobby.isDefault = true;
    config.channels = {lobby, vmx::loopback::ChannelSpec{kOther, 0, "Other"}};
    config.otherClients = {{kFriend, kOther, "Friend"}};
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();
}

bool TstNormalSession::speechEngineLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libespeak-ng.so");
}

bool TstNormalSession::waitCommands(const std::string& name, int n) const {
    return QTest::qWaitFor(
        [&] {
            int count = 0;
            for (size_t session = 0; session < m_server->sessionCount(); ++session)
                for (const auto& command : m_server->commands(session)) count += command.name == name ? 1 : 0;
            return count >= n;
        },
        30000);
}

bool TstNormalSession::showInInfoFrame(ServerView* view, TreeItem* item, int itemType, uint64 itemID) {
    if (item == nullptr) return false;
    auto* frame = view->findChild<InfoFrame*>();
    if (frame == nullptr) return false;
    const QModelIndex index = view->treeModel()->indexOf(item);
    if (!index.isValid()) return false;
    view->treeView()->setCurrentIndex(index);
    return QTest::qWaitFor(
        [&] { return frame->itemType() == itemType && frame->itemID() == itemID && !frame->lastHtml().isEmpty(); },
        20000);
}

void TstNormalSession::session() {
    auto* tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    QVERIFY(tabs != nullptr);
    auto* chat = dynamic_cast<ChatWindowAdapter*>(MainWindowSeams::current().chatTabs.get());
    QVERIFY(chat != nullptr);

    // Connect.
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = QStringLiteral("Session Tester");
    // As the connect dialog does: the first connection of a new user
    // makes the default identity.
    m_window->connectWithConnectInfo(info, true);
    QPointer<ServerView> view = tabs->getCurrentServerView();
    QVERIFY(view);
    QVERIFY(QTest::qWaitFor([&] { return view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000));
    const uint64 handler = view->getServerConnectionHandlerID();
    TreeModel* model = view->treeModel();
    QVERIFY(QTest::qWaitFor([&] { return model->getClientItem(view->getClientID()) != nullptr; }, 20000));
    QVERIFY(QTest::qWaitFor([&] { return model->getClientItem(kFriend) != nullptr; }, 20000));
    QCOMPARE(view->getCurrentChannelID(), kLobby);

    // Join the friend's channel.
    view->onMoveClientRequest(0, kOther, false);
    QVERIFY(QTest::qWaitFor([&] { return view->getCurrentChannelID() == kOther; }, 20000));

    // Chat in it: the line comes back from the server into the channel tab.
    QVERIFY(QTest::qWaitFor([&] { return chat->widget()->getChannelTab(handler) != nullptr; }, 20000));
    view->sendChannelTextMessage(kOther, QStringLiteral("hello from the session"));
    QVERIFY(QTest::qWaitFor(
        [&] {
            ChatTab* tab = chat->widget()->getChannelTab(handler);
            return tab != nullptr && tab->toPlainText().contains(QStringLiteral("hello from the session"));
        },
        20000));

    // A link under the mouse in the chat shows in the window's status bar;
    // moving images stand still while the window is minimized.
    {
        ChatTab* tab = chat->widget()->getChannelTab(handler);
        const QString link = QStringLiteral("https://example.org/session");
        tab->onAnchorHighlighted(link);
        QCOMPARE(m_window->statusBar()->currentMessage(), link);
        tab->onAnchorHighlighted(QString());
        QVERIFY(m_window->statusBar()->currentMessage().isEmpty());
        QVERIFY(!RichTextServices::current().animationsPaused());
        m_window->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(RichTextServices::current().animationsPaused(), 20000);
        m_window->showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(!RichTextServices::current().animationsPaused(), 20000);
    }

    // The info pages: server, channel, the own client and another one.
    const anyID own = view->getClientID();
    QVERIFY(model->rootItem() != nullptr);
    QVERIFY(showInInfoFrame(view, model->rootItem()->child(0), 0, handler));
    QVERIFY(showInInfoFrame(view, model->getChannelItem(kOther), 1, kOther));
    QVERIFY(showInInfoFrame(view, model->getClientItem(own), 2, own));
    QVERIFY(showInInfoFrame(view, model->getClientItem(kFriend), 2, kFriend));

    // A channel dragged from the tree onto a default-channel field (the
    // connect dialog's and the bookmarks' one) gives its path in this tab.
    {
        const QModelIndex channel = model->indexOf(model->getChannelItem(kOther));
        QVERIFY(channel.isValid());
        view->treeView()->setCurrentIndex(channel);
        std::unique_ptr<QMimeData> drag(model->mimeData({channel}));
        QVERIFY(drag != nullptr);
        const TreeItem* dropped = DefaultChannelLineEdit::droppedChannel(drag.get(), view->treeView());
        QCOMPARE(dropped, model->getChannelItem(kOther));
        DefaultChannelLineEdit field;
        QSignalSpy paths(&field, &DefaultChannelLineEdit::channelPathDropped);
        field.dropChannel(dropped);
        QCOMPARE(paths.size(), 1);
        QCOMPARE(paths.at(0).at(0).toString(), QStringLiteral("Other"));
    }

    // A phonetic nickname, heard first: Play speaks exactly the typed name
    // on this tab's playback device, OK hands it to the tab.
    m_window->onSetPhoneticsNickname();
    QPointer<PhoneticNicknameDialog> phonetic = PhoneticNicknameDialog::instance();
    QVERIFY(phonetic);
    QVERIFY(phonetic->form()->playButton->isEnabled());
    TextToSpeech* speech = Notifications::instance()->textToSpeech();
    QVERIFY(speech != nullptr);
    QSignalSpy spoken(speech, &TextToSpeech::spoken);
    const QString phoneticName = QStringLiteral("S\u00e9ssion \u0141ester");
    phonetic->form()->phoneticNicknameLineEdit->setText(phoneticName);
    phonetic->form()->playButton->click();
    QVERIFY(spoken.wait(60000));
    QCOMPARE(spoken.at(0).at(0).toString(), phoneticName);
    QVERIFY(spoken.at(0).at(1).toULongLong() != 0);
    phonetic->form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    QVERIFY(QTest::qWaitFor([&] { return phonetic.isNull(); }, 20000));
    QCOMPARE(view->getPhoneticsNickname(), phoneticName);

    // The connection-info windows, each through a few refreshes.
    view->onServerConnectionInfoRequest();
    view->onClientConnectionInfoRequest(model->getClientItem(view->getClientID()));
    view->onClientConnectionInfoRequest(model->getClientItem(kFriend));
    QVERIFY(QTest::qWaitFor([&] { return ServerConnectionInfoDialog::instance(handler) != nullptr &&
                                         ServerConnectionInfoDialog::instance(handler)->isVisible(); },
                            20000));
    QVERIFY(ConnectionInfoDialog::instance(handler, view->getClientID()) != nullptr);
    QVERIFY(waitCommands("serverrequestconnectioninfo", 3));
    QVERIFY(waitCommands("getconnectioninfo", 6));

    // Disconnect: the windows close with the connection.
    view->onDisconnectRequest(false);
    QVERIFY(QTest::qWaitFor([&] { return view->getConnectStatus() == STATUS_DISCONNECTED; }, 30000));
    QVERIFY(QTest::qWaitFor([&] { return ServerConnectionInfoDialog::instance(handler) == nullptr; }, 20000));

    // Quit.
    m_window->quit();
    QVERIFY(QTest::qWaitFor([&] { return m_window.isNull() || m_window->hasClosed(); }, 30000));
    delete m_window.data();
    m_server->stop();

    QStringList complaints;
    for (const Line& line : g_lines->all())
        if (isComplaint(line)) complaints << QStringLiteral("%1 [%2] %3").arg(line.level).arg(line.channel, line.message);
    QVERIFY2(complaints.isEmpty(), qPrintable(complaints.join(u'\n')));
    // The sink heard the session at all.
    QVERIFY(!g_lines->all().isEmpty());
}

int main(int argc, char** argv) {
    // Every line from the start-up on, the start-up's own included.
    Lines lines;
    g_lines = &lines;
    UserLoggingRelay::setLogSink([](const char* message, int level, const char* channel, std::uint64_t,
                                    const char*, const char*) {
        if (g_lines != nullptr)
            g_lines->add({level, QString::fromUtf8(message), QString::fromUtf8(channel)});
    });
    // A critical line is recorded by the sink's caller; nothing is started.
    UserLoggingRelay::setStarter([](const QString& program, const QStringList& arguments) {
        if (g_lines != nullptr) g_lines->add({LogLevel_CRITICAL, arguments.join(u' '), program});
        return true;
    });
    const int code = composedprogram::run<TstNormalSession>(argc, argv);
    UserLoggingRelay::setLogSink({});
    UserLoggingRelay::setStarter({});
    g_lines = nullptr;
    return code;
}

#include "tst_normalsession.moc"
