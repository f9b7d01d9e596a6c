// "Always stay on top" in the composed program, against a loopback server
// under a private X server: every window the program opens belongs to the
// main window, before and after the switch, so that it can be seen and
// raised above a main window that stays on top.
//
// The private X server runs no window manager, so the stacking itself
// cannot be watched. What a window manager acts on is read from the X
// server instead: each window's WM_TRANSIENT_FOR names the main window's X
// window (a window manager keeps a transient window above its parent, also
// above one that stays on top); the switch keeps the main window's X window
// (a new one leaves the windows open over the old one without their
// parent), and the request to keep it above (_NET_WM_STATE_ABOVE) is sent
// for that same window, as the test sees it the way a window manager does.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QWindow>
#include <QtTest>

#include <memory>

#include <xcb/xcb.h>

#include "audio/uservolumewidget.h"
#include "composedprogram.h"
#include "programsession.h"
#include "foundation/settings/settingsdatabase.h"
#include "channelfilestore.h"
#include "loopbackserver.h"
#include "serverview/serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "tree/treemodel.h"

namespace {

constexpr uint64 kLobby = 1;

// A connection of the test's own to the program's X server.
class X11 {
public:
    X11() : m_connection(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(m_connection)) return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // Where a window manager hears the clients' state requests.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        sync();
    }
    ~X11() { xcb_disconnect(m_connection); }
    bool ok() const { return !xcb_connection_has_error(m_connection) && m_root != 0; }

    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return a;
    }
    // The window a window says it belongs to; 0 for none.
    xcb_window_t transientFor(xcb_window_t window) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
        xcb_window_t parent = 0;
        if (reply && xcb_get_property_value_length(reply) >= 4)
            parent = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
        free(reply);
        return parent;
    }
    // Drops what arrived so far.
    void drain() {
        sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) free(event);
    }
    // A state request for `window` arrived since the last drain: adding
    // (true) or removing (false) `state`.
    bool stateRequested(xcb_window_t window, xcb_atom_t state, bool add) {
        const xcb_atom_t type = atom("_NET_WM_STATE");
        sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == type && message->window == window &&
                    message->data.data32[0] == (add ? 1u : 0u) &&
                    (message->data.data32[1] == state || message->data.data32[2] == state))
                    m_seen = true;
            }
            free(event);
        }
        const bool seen = m_seen;
        if (seen) m_seen = false;
        return seen;
    }

private:
    void sync() { free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    bool m_seen = false;
};

const char* className(const QString& which) {
    if (which == QLatin1String("Options")) return "OptionsDialog";
    if (which == QLatin1String("File Transfers")) return "FileTransferView";
    if (which == QLatin1String("Bookmarks")) return "BookmarksManager";
    if (which == QLatin1String("File Browser")) return "FileBrowser";
    return "UserVolumeWidget";
}

QSet<QWidget*> shownWindows() {
    QSet<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->isWindow() && widget->windowHandle() != nullptr) windows.insert(widget);
    return windows;
}

}  // namespace

class TstProgramOnTop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowsBelongToTheMainWindow_data();
    void windowsBelongToTheMainWindow();
    void switchKeepsTheMainWindowAndItsOpenDialog();

private:
    servertabs::ServerViewManager* tabs() const {
        return qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    }
    // Opens one of the program's windows the way its menu or tree does.
    void open(const QString& which);
    // Opens it and returns the window that appeared.
    QWidget* openWindow(const QString& which);
    void checkBelongs(const QStringList& which);

    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    std::unique_ptr<X11> m_x11;
    QPointer<MainWindow> m_window;
    QPointer<ServerView> m_view;
};

void TstProgramOnTop::open(const QString& which) {
    if (which == QLatin1String("Options")) {
        m_window->onOptionsRequest();
    } else if (which == QLatin1String("File Transfers")) {
        m_window->onFileTransferRequest();
    } else if (which == QLatin1String("Bookmarks")) {
        m_window->onBookmarksManagerRequest();
    } else if (which == QLatin1String("File Browser")) {
        m_view->onFileBrowserRequest(m_view->treeModel()->getChannelItem(kLobby));
    } else if (which == QLatin1String("Volume")) {
        UserVolumeWidget::showUserVolumeWidget(m_view, m_view->getClientID());
    } else {
        QFAIL(qPrintable(which));
    }
}

QWidget* TstProgramOnTop::openWindow(const QString& which) {
    const QSet<QWidget*> before = shownWindows();
    open(which);
    QWidget* opened = nullptr;
    // The caller checks what was found.
    (void)QTest::qWaitFor(
        [&] {
            // Of the window's own class: the first start's setup wizard
            // may open meanwhile.
            for (QWidget* window : shownWindows())
                if (!before.contains(window) && window->inherits(className(which)) &&
                    QTest::qWaitForWindowExposed(window, 0))
                    opened = window;
            return opened != nullptr;
        },
        20000);
    return opened;
}

void TstProgramOnTop::checkBelongs(const QStringList& which) {
    const xcb_window_t main = xcb_window_t(m_window->winId());
    for (const QString& name : which) {
        QPointer<QWidget> window = openWindow(name);
        QVERIFY2(window, qPrintable(name + QStringLiteral(" did not open")));
        QCOMPARE(window->window()->windowHandle()->transientParent(), m_window->windowHandle());
        QVERIFY2(m_x11->transientFor(xcb_window_t(window->winId())) == main,
                 qPrintable(name + QStringLiteral(" does not belong to the main window")));
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(window.isNull() || !window->isVisible(), 20000);
    }
}

void TstProgramOnTop::initTestCase() {
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_x11 = std::make_unique<X11>();
    QVERIFY(m_x11->ok());
    m_window = composedprogram::current()->window();
    QVERIFY(m_window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));

    vmx::loopback::ServerConfig config = programsession::lobbyServer(kLobby);
    // The file browser opens with the channel's first listing.
    config.fileStore = std::make_shared<vmx::loopback::ChannelFileStore>();
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();

    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = QStringLiteral("On Top");
    m_window->connectWithConnectInfo(info, true);
    m_view = tabs()->getCurrentServerView();
    QVERIFY(m_view);
    QVERIFY(QTest::qWaitFor(
        [&] {
            return m_view && m_view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED &&
                   m_view->treeModel()->getClientItem(m_view->getClientID()) != nullptr;
        },
        60000));
}

void TstProgramOnTop::cleanupTestCase() {
    if (m_window) {
        m_window->setWindowAlwaysOnTop(false);
        if (m_view) m_view->onDisconnectRequest(false);
        QVERIFY(QTest::qWaitFor([&] { return !m_view || m_view->getConnectStatus() == STATUS_DISCONNECTED; }, 30000));
        m_window->quit();
        QVERIFY(QTest::qWaitFor([&] { return m_window.isNull() || m_window->hasClosed(); }, 30000));
        delete m_window.data();
    }
    m_server->stop();
}

// The volume, bookmarks, transfer and file windows, and the options
// dialog, each opened with the main window on top and without.
void TstProgramOnTop::windowsBelongToTheMainWindow_data() {
    QTest::addColumn<bool>("onTop");
    QTest::newRow("main window normal") << false;
    QTest::newRow("main window on top") << true;
}

void TstProgramOnTop::windowsBelongToTheMainWindow() {
    QFETCH(bool, onTop);
    m_window->setWindowAlwaysOnTop(onTop);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QCOMPARE(m_window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), onTop);
    checkBelongs({QStringLiteral("Options"), QStringLiteral("File Transfers"), QStringLiteral("Bookmarks"),
                  QStringLiteral("File Browser"), QStringLiteral("Volume")});
    m_window->setWindowAlwaysOnTop(false);
}

// The switch with the options dialog open (as its page sets it): the main
// window keeps its X window, the state request names it, and the dialog
// still belongs to it; and back.
void TstProgramOnTop::switchKeepsTheMainWindowAndItsOpenDialog() {
    m_window->setWindowAlwaysOnTop(false);
    QPointer<QWidget> options = openWindow(QStringLiteral("Options"));
    QVERIFY(options);
    const xcb_window_t main = xcb_window_t(m_window->winId());
    QCOMPARE(m_x11->transientFor(xcb_window_t(options->winId())), main);
    const xcb_atom_t above = m_x11->atom("_NET_WM_STATE_ABOVE");

    for (const bool on : {true, false}) {
        m_x11->drain();
        m_window->setWindowAlwaysOnTop(on);
        QVERIFY(m_window->isVisible());
        QCOMPARE(xcb_window_t(m_window->winId()), main);
        QCOMPARE(m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint), on);
        QCOMPARE(m_window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), on);
        QVERIFY(QTest::qWaitFor([&] { return m_x11->stateRequested(main, above, on); }, 20000));
        QVERIFY(options);
        QVERIFY(options->isVisible());
        QCOMPARE(m_x11->transientFor(xcb_window_t(options->winId())), main);
    }
    options->close();
}

int main(int argc, char** argv) { return composedprogram::run<TstProgramOnTop>(argc, argv); }
#include "tst_programontop.moc"
