// Platform helpers that ask the X server: the full-screen test reads the
// desktop's active window and its state, as a window manager publishes
// them; the test plays that window manager on its private Xvfb.

#include "shell/platform/linuxplatform.h"
#include "shell/trayhost.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

namespace {

class X11 {
public:
    X11() : m_connection(xcb_connect(nullptr, nullptr)) {
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    }
    ~X11() { xcb_disconnect(m_connection); }
    bool ok() const { return !xcb_connection_has_error(m_connection) && m_screen; }

    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return a;
    }
    xcb_window_t makeWindow() {
        const xcb_window_t w = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, w, m_screen->root, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, 0, nullptr);
        return w;
    }
    void setActive(xcb_window_t window) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_screen->root, atom("_NET_ACTIVE_WINDOW"),
                            XCB_ATOM_WINDOW, 32, 1, &window);
        sync();
    }
    void setStates(xcb_window_t window, const QList<xcb_atom_t>& states) {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                            uint32_t(states.size()), states.constData());
        sync();
    }
    void clearActive() {
        xcb_delete_property(m_connection, m_screen->root, atom("_NET_ACTIVE_WINDOW"));
        sync();
    }

private:
    void sync() { free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }
    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen = nullptr;
};

class CountingHost : public TrayHost {
public:
    QObject* hostObject() override { return nullptr; }
    QIcon currentWindowIcon() const override { return {}; }
    quint64 currentServerConnectionHandlerID() const override { return 0; }
    bool isWindowVisible() const override { return false; }
    void bringToTop(bool) override { ++broughtBack; }
    void hideToTray(bool) override {}
    void quit() override {}
    int broughtBack = 0;
};

}  // namespace

class PlatformX11Test : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb")); }
    void fullscreen_data();
    void fullscreen();
    void bringToFrontOfHiddenWindowGoesThroughHost();
    void bringToFrontKeepsWindowShown();
};

void PlatformX11Test::fullscreen_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("expected");
    QTest::newRow("active window full-screen") << "fullscreen" << true;
    QTest::newRow("active window maximised") << "maximized" << false;
    QTest::newRow("full-screen among other states") << "above+fullscreen" << true;
    QTest::newRow("no active window") << "none" << false;
    QTest::newRow("active window without state") << "plain" << false;
}

void PlatformX11Test::fullscreen() {
    QFETCH(QString, setup);
    QFETCH(bool, expected);
    X11 x;
    QVERIFY(x.ok());
    const xcb_window_t window = x.makeWindow();
    if (setup == "none") {
        x.clearActive();
    } else {
        x.setActive(window);
        QList<xcb_atom_t> states;
        if (setup == "fullscreen")
            states << x.atom("_NET_WM_STATE_FULLSCREEN");
        else if (setup == "maximized")
            states << x.atom("_NET_WM_STATE_MAXIMIZED_VERT") << x.atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        else if (setup == "above+fullscreen")
            states << x.atom("_NET_WM_STATE_ABOVE") << x.atom("_NET_WM_STATE_FULLSCREEN");
        x.setStates(window, states);
    }
    QCOMPARE(LinuxPlatform().isForegroundWindowFullscreen(), expected);
}

void PlatformX11Test::bringToFrontOfHiddenWindowGoesThroughHost() {
    QWidget window;
    CountingHost host;
    LinuxPlatform().bringWindowToFront(&window, false, &host);
    QCOMPARE(host.broughtBack, 1);
    QVERIFY(window.isHidden());
}

void PlatformX11Test::bringToFrontKeepsWindowShown() {
    QWidget window;
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CountingHost host;
    LinuxPlatform().bringWindowToFront(&window, true, &host);
    QCOMPARE(host.broughtBack, 0);
    QVERIFY(window.isVisible());
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QTRY_VERIFY_WITH_TIMEOUT(window.isActiveWindow(), 10000);
    LinuxPlatform().bringWindowToFront(&window, false, &host);
    QVERIFY(window.isVisible());
    QVERIFY(!window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

QTEST_MAIN(PlatformX11Test)
#include "tst_platformx11.moc"
