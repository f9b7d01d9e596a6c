// The program as installed, not as built: the fixture installed this build
// tree below a fresh root (VMX_INSTALLED_ROOT, prefix /usr). Its
// bin/vmxclient starts from there with a fresh HOME, no library path and a
// private PulseAudio server, under this test's private X server, with a
// vmxserver:// link to a loopback server. It must take its private library,
// backends, icons and sound packs from the installed folders, connect, show
// the tree with the icons drawn at build time, not ask about the plug-in
// file type (the package registers it for every user), and show the news
// page and the change log of its data folder when asked from the Help menu.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>

#include "privatepulseserver.h"

// Last: Xlib's macros would rename Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

constexpr int kTimeoutMs = 90000;

QString installedRoot() { return QStringLiteral(VMX_INSTALLED_ROOT); }
QString prefix() { return installedRoot() + QStringLiteral("/usr"); }

// True when every fully opaque pixel of `icon` (at least `minimum` of them)
// appears unchanged at one place of `screen`: the tree paints an icon of
// its own size without scaling, so those pixels come through exactly.
bool screenShows(const QImage& screen, const QImage& icon, int minimum = 30) {
    const QImage argb = icon.convertToFormat(QImage::Format_ARGB32);
    QList<QPoint> points;
    QList<QRgb> colours;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) == 255) {
                points << QPoint(x, y);
                colours << (argb.pixel(x, y) & 0xffffff);
            }
    if (points.size() < minimum) return false;
    const QImage rgb = screen.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y + argb.height() <= rgb.height(); ++y) {
        for (int x = 0; x + argb.width() <= rgb.width(); ++x) {
            bool all = true;
            for (qsizetype i = 0; i < points.size() && all; ++i)
                all = (rgb.pixel(x + points[i].x(), y + points[i].y()) & 0xffffff) == colours[i];
            if (all) return true;
        }
    }
    return false;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A top-level window of the X server (no window manager runs: the
// programs' windows are the root's children).
struct TopWindow {
    Window id = 0;
    QString name;
    QByteArray wmClass;
    QRect geometry;
    bool viewable = false;
    bool overrideRedirect = false;
};

QList<TopWindow> topWindows(Display* dpy) {
    QList<TopWindow> out;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return out;
    const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    for (unsigned int i = 0; i < count; ++i) {
        TopWindow w;
        w.id = children[i];
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(dpy, w.id, &attributes)) continue;
        w.viewable = attributes.map_state == IsViewable;
        w.overrideRedirect = attributes.override_redirect;
        w.geometry = QRect(attributes.x, attributes.y, attributes.width, attributes.height);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, w.id, netName, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
                Success &&
            data != nullptr) {
            w.name = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(items));
        }
        if (data != nullptr) XFree(data);
        XClassHint hint;
        if (XGetClassHint(dpy, w.id, &hint)) {
            // The instance name: the program's file name.
            w.wmClass = hint.res_name;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        out << w;
    }
    if (children != nullptr) XFree(children);
    return out;
}

// The page's title as the news window shows it.
QString htmlTitle(const QByteArray& html) {
    const QRegularExpression title(QStringLiteral("<title>(.*)</title>"),
                                   QRegularExpression::DotMatchesEverythingOption |
                                       QRegularExpression::InvertedGreedinessOption);
    return title.match(QString::fromUtf8(html)).captured(1).trimmed();
}

// Pixels of a window dark enough to be text, in its upper `part` (the text
// area, above a dialog's buttons).
int darkPixels(const QImage& image, double part) {
    int n = 0;
    for (int y = 0; y < static_cast<int>(image.height() * part); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) ++n;
    return n;
}

}  // namespace

class InstalledProgramTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo(prefix() + "/bin/vmxclient").isExecutable(),
                 "the installing fixture (package_install) did not run");
        QVERIFY2(m_pulse.running(), m_pulse.why().c_str());
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(QStringLiteral(LOOPBACK_SERVER), {"--seconds", "600"});
        QVERIFY(m_server.waitForStarted(kTimeoutMs));
        const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        QDeadlineTimer deadline(kTimeoutMs);
        while (m_port == 0 && !deadline.hasExpired() && m_server.waitForReadyRead(1000)) {
            m_serverOutput += m_server.readAll();
            const auto match = listening.match(QString::fromUtf8(m_serverOutput));
            if (match.hasMatch()) m_port = match.captured(1).toInt();
        }
        QVERIFY2(m_port > 0, m_serverOutput.constData());
    }

    void cleanupTestCase() {
        m_server.kill();
        m_server.waitForFinished(10000);
    }

    void startsFromThePrefixAndConnects() {
        // The private PulseAudio server gave this process a fresh HOME of
        // its own; the program starts in it with a plain secrets file, so no
        // master password or first-start setup holds the link.
        const QString home = qEnvironmentVariable("HOME");
        const QString config = home + "/.config/VMXClient";
        QVERIFY(QDir().mkpath(config));
        QFile secrets(config + "/vmxclientui_qt.secrets.conf");
        QVERIFY(secrets.open(QIODevice::WriteOnly));
        secrets.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LD_LIBRARY_PATH", "VMX_CONFIG_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                 "XDG_CACHE_HOME", "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP"})
            env.remove(QString::fromLatin1(name));
        // What the desktop's own data folders would be after the package's
        // triggers ran: the prefix's, then the system's (Qt's file types).
        env.insert("XDG_DATA_DIRS", prefix() + "/share:/usr/share");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        const QString supp = qEnvironmentVariable("VMX_SOURCE_DIR") + "/tests/lsan.supp";
        if (QFile::exists(supp)) env.insert("LSAN_OPTIONS", "suppressions=" + supp + ":print_suppressions=0");

        QProcess program;
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setWorkingDirectory(home);
        QByteArray output;
        const auto everything = [&] {
            output += program.readAll();
            QByteArray all = output;
            const QDir logs(config + "/logs");
            for (const QString& name : logs.entryList({"*.log"}, QDir::Files)) all += readAll(logs.filePath(name));
            return all;
        };
        const auto waitFor = [&](const QByteArray& text) {
            QDeadlineTimer deadline(kTimeoutMs);
            while (!everything().contains(text)) {
                if (program.state() == QProcess::NotRunning || deadline.hasExpired()) return false;
                program.waitForReadyRead(200);
            }
            return true;
        };
        const QString link = QStringLiteral("vmxserver://127.0.0.1:%1?nickname=Installed").arg(m_port);
        program.start(prefix() + "/bin/vmxclient", {link});
        QVERIFY(program.waitForStarted(kTimeoutMs));
        auto stop = qScopeGuard([&] {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished(10000);
            }
        });

        // Data and library folders of the installed layout, not the build's.
        const QByteArray folders = "Using program files: " + QFile::encodeName(prefix()) + "/share/vmxclient/ and " +
                                   QFile::encodeName(prefix()) + "/lib/vmxclient/";
        QVERIFY2(waitFor(folders), everything().right(4000).constData());
        const QByteArray maps = readAll(QStringLiteral("/proc/%1/maps").arg(program.processId()));
        QVERIFY2(maps.contains(QFile::encodeName(prefix()) + "/lib/vmxclient/libvmxclient.so"),
                 "the private library comes from the prefix");
        QVERIFY(!maps.contains(QFile::encodeName(QStringLiteral(VMX_BUILD_BIN)) + "/libvmxclient.so"));

        // Both backends, found in the prefix's soundbackends folder and
        // started (the private server lets the PulseAudio one start).
        const QByteArray backends = "Sound backends from " + QFile::encodeName(prefix()) +
                                    "/lib/vmxclient/soundbackends: file, pulse";
        QVERIFY2(waitFor(backends), everything().right(4000).constData());

        // The sound packs the program reads lie in the data folder it named.
        const QByteArray wave = readAll(prefix() + "/share/vmxclient/sound/default/channel_switched.wav");
        QVERIFY2(wave.startsWith("RIFF") && wave.mid(8, 4) == "WAVE", "a sound pack file in the data folder");

        // Connected, and the tree shows it with the icons drawn at build
        // time, read from the installed icon pack: a channel row (channels
        // come only from the server; of the three, at least two are not
        // selected, and a selected row's icon is tinted).
        QVERIFY2(waitFor("Connect status: Connection established"), everything().right(4000).constData());
        // The expected pixels come from the build's own copy, not from the
        // folder under test.
        const auto icon = [](const char* name) {
            return QImage(QStringLiteral(VMX_BUILD_BIN "/gfx/default/") + QLatin1String(name));
        };
        const QList<QImage> channels{icon("16x16_channel_green.png"), icon("16x16_channel_green_subscribed.png")};
        QVERIFY(!channels[0].isNull() && !channels[1].isNull());
        const auto treeShowsIcons = [&] {
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            m_lastScreen = screen;
            return screenShows(screen, channels[0]) || screenShows(screen, channels[1]);
        };
        QDeadlineTimer deadline(kTimeoutMs);
        bool shown = false;
        while (!(shown = treeShowsIcons()) && !deadline.hasExpired() && program.state() == QProcess::Running)
            QTest::qWait(500);
        if (!shown) {
            const QString shot = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) +
                                 "/screenshots/installed-program.png";
            QDir().mkpath(QFileInfo(shot).absolutePath());
            m_lastScreen.save(shot);
            QFAIL(qPrintable("no tree icons on the screen (" + shot + "):\n" +
                             QString::fromUtf8(everything().right(4000))));
        }

        // The association question of the start-up would be a top-level
        // window of its own; the package's file type keeps it away.
        QProcess windows;
        windows.start(QStringLiteral("xwininfo"), {"-root", "-children"});
        QVERIFY2(windows.waitForFinished(kTimeoutMs), "xwininfo is not installed (scripts/install-deps: x11-utils)");
        const QByteArray list = windows.readAllStandardOutput();
        QVERIFY2(list.contains("(\"vmxclient\""), "the list shows the program's windows");
        QVERIFY2(!list.contains("\"Information\""), list.constData());

        // The data folder's news page and change log, opened from the
        // Help menu by keys typed into the main window: Alt+H, then F for
        // "New &Features" and C for "View &Changelog".
        const QString data = prefix() + "/share/vmxclient/";
        int newsVersion = 0;
        for (const QString& name : QDir(data + "news").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            newsVersion = qMax(newsVersion, name.toInt());
        QVERIFY2(newsVersion > 0, "a news page is installed");
        const QString newsTitle = htmlTitle(readAll(data + QStringLiteral("news/%1/index.html").arg(newsVersion)));
        QVERIFY(!newsTitle.isEmpty());
        QVERIFY(readAll(data + "changelog.txt").size() > 200);
        Display* dpy = XOpenDisplay(nullptr);
        QVERIFY2(dpy != nullptr, "the test's own X server");
        auto closeDisplay = qScopeGuard([dpy] { XCloseDisplay(dpy); });
        const auto find = [dpy](const std::function<bool(const TopWindow&)>& wanted) {
            for (const TopWindow& w : topWindows(dpy))
                if (w.viewable && w.wmClass == "vmxclient" && wanted(w)) return w;
            return TopWindow{};
        };
        const auto mainWindow = [dpy] {
            TopWindow largest;
            for (const TopWindow& w : topWindows(dpy))
                if (w.viewable && !w.overrideRedirect && w.wmClass == "vmxclient" &&
                    w.geometry.width() * w.geometry.height() > largest.geometry.width() * largest.geometry.height())
                    largest = w;
            return largest;
        };
        const auto key = [dpy](KeySym sym, bool down) {
            XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), down ? True : False, 0);
            XSync(dpy, False);
        };
        const auto waitForWindow = [&](const std::function<bool(const TopWindow&)>& wanted) {
            QDeadlineTimer deadline(kTimeoutMs);
            TopWindow w;
            while ((w = find(wanted)).id == 0 && !deadline.hasExpired() && program.state() == QProcess::Running)
                QTest::qWait(100);
            return w;
        };
        const auto fromHelpMenu = [&](KeySym item, const std::function<bool(const TopWindow&)>& opened) {
            const TopWindow main = mainWindow();
            if (main.id == 0) return TopWindow{};
            XRaiseWindow(dpy, main.id);
            XSetInputFocus(dpy, main.id, RevertToParent, CurrentTime);
            XSync(dpy, False);
            key(XK_Alt_L, true);
            key(XK_h, true);
            key(XK_h, false);
            key(XK_Alt_L, false);
            // The menu is open once its pop-up window shows.
            if (waitForWindow([](const TopWindow& w) { return w.overrideRedirect; }).id == 0) return TopWindow{};
            key(item, true);
            key(item, false);
            return waitForWindow(opened);
        };
        // On a first run the news page of this version opens by itself once
        // the update check has ended (the placeholder hosts cannot be
        // reached): opening it from the Help menu meanwhile races with that
        // window taking the focus from the menu.
        const TopWindow news =
            waitForWindow([&](const TopWindow& w) { return !w.overrideRedirect && w.name == newsTitle; });
        const auto windowList = [dpy] {
            QString text;
            for (const TopWindow& w : topWindows(dpy))
                if (w.viewable)
                    text += QStringLiteral("\n%1 \"%2\" %3 %4x%5%6")
                                .arg(w.id)
                                .arg(w.name, QString::fromLatin1(w.wmClass))
                                .arg(w.geometry.width())
                                .arg(w.geometry.height())
                                .arg(w.overrideRedirect ? QStringLiteral(" pop-up") : QString());
            return text;
        };
        QVERIFY2(news.id != 0, qPrintable("no news window titled " + newsTitle + windowList()));
        // Each shows text while it is on top: an empty page or change log is
        // plain background.
        QScreen* screen = QGuiApplication::primaryScreen();
        const QString shots = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + "/screenshots/";
        QDir().mkpath(shots);
        QTRY_VERIFY_WITH_TIMEOUT(darkPixels(screen->grabWindow(news.id).toImage(), 1.0) > 500, kTimeoutMs);
        screen->grabWindow(news.id).save(shots + "installed-news.png");
        const TopWindow log =
            fromHelpMenu(XK_c, [](const TopWindow& w) { return !w.overrideRedirect && w.name == "Changelog"; });
        QVERIFY2(log.id != 0, qPrintable("no change log window" + windowList()));
        QTRY_VERIFY_WITH_TIMEOUT(darkPixels(screen->grabWindow(log.id).toImage(), 0.7) > 1000, kTimeoutMs);
        screen->grabWindow(log.id).save(shots + "installed-changelog.png");

        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(kTimeoutMs));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == 0, everything().right(4000).constData());
    }

private:
    PrivatePulseServer m_pulse;
    QProcess m_server;
    QByteArray m_serverOutput;
    int m_port = 0;
    QImage m_lastScreen;
};

QTEST_MAIN(InstalledProgramTest)
#include "tst_installedprogram.moc"
