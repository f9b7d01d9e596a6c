#include "shell/vmxapplication.h"

#include <QTimer>
#include <QWidget>

#include "foundation/scopedtimer.h"
#include "foundation/singleton.h"
#include "foundation/uilog.h"
#include "shell/linkopener.h"
#include "shell/serverlink.h"
#include "shell/singleinstancechecker.h"
#include "foundation/settings/settingsdatabase.h"
#include "widgets/widgetseams.h"

namespace startupflags {
bool noHotkeys = false;
bool noGeometry = false;
bool inGame = false;
bool otherInstanceRunning = false;
QTranslator* qtTranslator = nullptr;
}  // namespace startupflags

namespace {

const QString kServerLinkPrefix = QStringLiteral("vmxserver://");
const QString kBookmarkPrefix = QStringLiteral("connectbookmark=");

std::function<void()>& beforeSingletonsHook() {
    static std::function<void()> hook;
    return hook;
}

// What the widget kit asks of the application: the main window once the
// start-up has built it (windows centre over it and follow it to the tray)
// and the "-nogeometry" switch.
class ApplicationShell : public ShellSeam {
public:
    QWidget* mainWindow() const override {
        VMXApplication* app = VMXApplication::instance();
        MainWindowHost* host = app != nullptr ? app->mainWindow() : nullptr;
        return host != nullptr ? host->widget() : nullptr;
    }
    bool noGeometry() const override { return startupflags::noGeometry; }
};

const ApplicationShell g_applicationShell;

}  // namespace

VMXApplication::VMXApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Vocamesh 3"));
    setQuitOnLastWindowClosed(false);
    connect(this, &QCoreApplication::aboutToQuit, this, &VMXApplication::onAboutToQuit);
    widgetseams::setShell(&g_applicationShell);
    // The native event filter of the platform helpers has nothing to do on
    // Linux: no overlay posts window messages here.
}

VMXApplication::~VMXApplication() {
    LinkOpener::setServerLinkHandler({});
    // Start-ups that end early never reach aboutToQuit.
    SingletonBase::destroyAll();
    SettingsDatabase::destroy();
    delete m_hiddenParent;
    // Windows closed above still obeyed the switches.
    widgetseams::setShell(nullptr);
}

VMXApplication* VMXApplication::instance() { return qobject_cast<VMXApplication*>(QCoreApplication::instance()); }

void VMXApplication::setBeforeSingletonsDestroyed(std::function<void()> hook) {
    beforeSingletonsHook() = std::move(hook);
}

std::function<void()> VMXApplication::beforeSingletonsDestroyed() { return beforeSingletonsHook(); }

void VMXApplication::init(const QStringList& arguments) {
    // "-console": standard output is already the terminal.
    if (arguments.contains(QStringLiteral("-nohotkeys"))) startupflags::noHotkeys = true;
    if (arguments.contains(QStringLiteral("-nogeometry"))) startupflags::noGeometry = true;
    // "-ingame" is accepted; without an overlay it changes nothing else.
    if (arguments.contains(QStringLiteral("-ingame"))) startupflags::inGame = true;

    QWidget* parent = nullptr;
    if (SettingsDatabase::instance()->getValue(QStringLiteral("Application"), QStringLiteral("NoTaskbarIcon"), false).toBool()) {
        m_hiddenParent = new QWidget;
        parent = m_hiddenParent;
    }
    if (m_factory) {
        ScopedTimer timer(QStringLiteral("MAINWINDOW"));
        m_buildingMainWindow = true;
        MainWindowHost* built = m_factory(parent);
        m_buildingMainWindow = false;
        m_mainWindow = built;
    }
    if (m_mainWindow && m_mainWindow->widget()) {
        connect(this, &VMXApplication::showMainWindow, m_mainWindow->widget(), &QWidget::show);
        // The window deletes itself when it closes at quit; a request that
        // comes in after that finds no window instead of a dangling one.
        connect(m_mainWindow->widget(), &QObject::destroyed, this, [this] { m_mainWindow = nullptr; });
    }

    if (m_singleInstanceEnabled) {
        m_singleInstance = new SingleInstanceChecker(this);
        connect(m_singleInstance, &SingleInstanceChecker::otherInstanceActivate, this,
                &VMXApplication::onOtherInstanceActivate);
    }

    // Server links clicked anywhere in the interface come to the queue.
    LinkOpener::setServerLinkHandler([this](const QString& link) { queueServerLink(link); });

    for (const QString& argument : arguments) {
        if (argument.startsWith(kServerLinkPrefix))
            m_serverLinks.append(argument);
        else if (argument.startsWith(kBookmarkPrefix))
            m_bookmarkConnects.append(argument);
    }
    if (!m_serverLinks.isEmpty())
        QTimer::singleShot(kQueueIntervalMs, this, &VMXApplication::onOpenVMXServerTimer);
    else if (!m_bookmarkConnects.isEmpty())
        QTimer::singleShot(kQueueIntervalMs, this, &VMXApplication::onConnectBookmarksTimer);
}

void VMXApplication::announceMainWindow(MainWindowHost* window) {
    // Set only when the factory returned, the window was unknown while its
    // constructor showed it: what the first show ran (the tool bar's
    // stretch across the window, the lookups of the main window by the
    // windows and hotkeys) found none.
    if (m_buildingMainWindow && m_mainWindow == nullptr) m_mainWindow = window;
}

void VMXApplication::queueServerLink(const QString& link) {
    if (!m_mainWindow) return;
    m_serverLinks.append(link);
    QTimer::singleShot(kQueueIntervalMs, this, &VMXApplication::onOpenVMXServerTimer);
}

bool VMXApplication::mainWindowReady() const { return m_mainWindow && m_mainWindow->readyForRequests(); }

void VMXApplication::onOpenVMXServerTimer() {
    if (m_serverLinks.isEmpty()) {
        if (!m_bookmarkConnects.isEmpty())
            QTimer::singleShot(kQueueIntervalMs, this, &VMXApplication::onConnectBookmarksTimer);
        return;
    }
    if (!mainWindowReady()) {
        QTimer::singleShot(kQueueIntervalMs, this, &VMXApplication::onOpenVMXServerTimer);
        return;
    }
    openServerLink(m_serverLinks.takeFirst());
    QTimer::singleShot(kQueueIntervalMs, this, &VMXApplication::onOpenVMXServerTimer);
}

void VMXApplication::openServerLink(const QString& link) {
    ServerLinkFields fields;
    const QString addBookmark = serverlink::parseServerLink(link.mid(kServerLinkPrefix.size()), fields, true);
    if (fields.address.isEmpty()) return;

    ConnectInfo info;
    info.address = fields.address;
    info.port = fields.port;
    info.nickname = fields.nickname;
    info.serverPassword = fields.serverPassword;
    info.defaultChannel = fields.defaultChannel;
    info.defaultChannelPassword = fields.defaultChannelPassword;
    info.privilegeKey = fields.privilegeKey;
    info.defaultChannelId = fields.defaultChannelId;
    info.soundPack = m_mainWindow->currentSoundPack();
    info.label = addBookmark;

    const bool matched = m_mainWindow->completeFromBookmarks(info, fields.serverUniqueIdentifier);
    if (!matched && !addBookmark.isEmpty()) {
        if (!m_mainWindow->confirmNewBookmark(info)) return;
        // The question ran modally: a quit meanwhile took the window (the
        // pointer is cleared when it goes), and connecting through it then
        // crashed the quitting program.
        if (!m_mainWindow || m_mainWindow->hasClosed()) return;
    }
    m_mainWindow->connectWithInfo(info, !matched);
}

void VMXApplication::onConnectBookmarksTimer() {
    if (m_bookmarkConnects.isEmpty()) return;
    if (!mainWindowReady()) {
        QTimer::singleShot(kQueueIntervalMs, this, &VMXApplication::onConnectBookmarksTimer);
        return;
    }
    const QStringList parts = m_bookmarkConnects.takeFirst().split(QLatin1Char('='), Qt::KeepEmptyParts);
    if (parts.size() == 2) m_mainWindow->connectToBookmark(parts.at(1));
    QTimer::singleShot(kQueueIntervalMs, this, &VMXApplication::onConnectBookmarksTimer);
}

void VMXApplication::onOtherInstanceActivate(const QString& message) {
    // A second start that comes while the program quits (its window's close
    // accepted) must not show that window again: the window would stand
    // after the quit, and the program would never end.
    if (m_mainWindow && m_mainWindow->hasClosed()) {
        uilog::info(QStringLiteral("A second start's request came while quitting and was dropped"));
        return;
    }
    const QStringList parts = message.split(QLatin1Char('#'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (!m_mainWindow) continue;
        if (part.startsWith(kServerLinkPrefix)) {
            m_serverLinks.append(part);
            QTimer::singleShot(kQueueIntervalMs, this, &VMXApplication::onOpenVMXServerTimer);
        } else if (part.startsWith(kBookmarkPrefix)) {
            m_bookmarkConnects.append(part);
            QTimer::singleShot(kQueueIntervalMs, this, &VMXApplication::onConnectBookmarksTimer);
        }
    }
    if (!m_mainWindow) return;
    QWidget* window = m_mainWindow->widget();
    if (!window) return;
    if (window->isHidden()) m_mainWindow->bringToTop();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

void VMXApplication::onAboutToQuit() {
    if (beforeSingletonsHook()) beforeSingletonsHook()();
    SingletonBase::destroyAll();
}
