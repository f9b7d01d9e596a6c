#pragma once
// The program's application object. It outlives every window and owns what
// must: the main window pointer, the single-instance server and two queues
// of requests from the command line or a second start (server links and
// bookmark connects), which it opens one at a time, kQueueIntervalMs apart,
// once the main window can take them. At quit it ends the process-wide
// services, last created first.
#include <QApplication>
#include <QStringList>

#include <functional>

#include "pluginsupport_connectinfo.h"

class QTranslator;
class QWidget;
class SingleInstanceChecker;

// What the application object needs of the main window. The main window
// implements it; tests put a recorder here.
class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;
    virtual QWidget* widget() = 0;
    // False while the first-start setup is pending or its wizard is open:
    // queued links and bookmark connects wait meanwhile.
    virtual bool readyForRequests() const = 0;
    // Completes a link's record from the bookmarks: true when a bookmark
    // matched (by server unique identifier when given, else by address,
    // port and, with a label, the label).
    virtual bool completeFromBookmarks(ConnectInfo& /*info*/, const QString& /*serverUid*/) { return false; }
    // A link that asks for a new bookmark: whether to connect.
    virtual bool confirmNewBookmark(const ConnectInfo& /*info*/) { return true; }
    virtual void connectWithInfo(const ConnectInfo& info, bool fillDefaultProfiles) = 0;
    virtual void connectToBookmark(const QString& bookmarkId) = 0;
    // The sound pack the notifications use now (copied into link records).
    virtual QString currentSoundPack() const { return {}; }
    // Back from the tray (the window was hidden there).
    virtual void bringToTop() = 0;
    // Ends the program in order, asking what the quit asks (the tray's and
    // the menu's quit).
    virtual void quit() = 0;
    // Ends the program in order without a question (SIGTERM, SIGINT: at a
    // logout nobody is there to answer, and the desktop kills a program
    // that waits): every question is answered the way that loses nothing.
    virtual void quitWithoutAsking() { quit(); }
    // The window accepted its close: the program is over.
    virtual bool hasClosed() const { return false; }
};

class VMXApplication : public QApplication {
    Q_OBJECT

public:
    // Spacing of the queue workers.
    static constexpr int kQueueIntervalMs = 300;

    VMXApplication(int& argc, char** argv);
    ~VMXApplication() override;

    static VMXApplication* instance();

    // Builds the main window. Set once by main (and by tests) before init().
    using MainWindowFactory = std::function<MainWindowHost*(QWidget* parent)>;
    void setMainWindowFactory(MainWindowFactory factory) { m_factory = std::move(factory); }

    // Second half of start-up: flags, main window, single-instance server,
    // queued links and bookmarks.
    void init(const QStringList& arguments);

    // A clicked server link; dropped before the main window exists.
    void queueServerLink(const QString& link);

    MainWindowHost* mainWindow() const { return m_mainWindow; }
    // The window the factory is building makes itself known before it first
    // shows, so that what its showing runs finds it. Ignored at any other
    // time (a window built outside the factory is not the program's).
    void announceMainWindow(MainWindowHost* window);
    SingleInstanceChecker* singleInstanceChecker() const { return m_singleInstance; }
    const QStringList& queuedServerLinks() const { return m_serverLinks; }
    const QStringList& queuedBookmarkConnects() const { return m_bookmarkConnects; }

    // Runs on aboutToQuit: the cache clean-up and the notifications service
    // come first, then every registered singleton. Later subsystems hook
    // their own parts here.
    static void setBeforeSingletonsDestroyed(std::function<void()> hook);
    // The hook set now (empty when none), so a later one can chain it.
    static std::function<void()> beforeSingletonsDestroyed();

    // The single-instance server may be skipped by tests that run several
    // application objects in one process.
    void setSingleInstanceEnabled(bool enabled) { m_singleInstanceEnabled = enabled; }

signals:
    void showMainWindow();

public slots:
    void onOpenVMXServerTimer();
    void onConnectBookmarksTimer();
    void onOtherInstanceActivate(const QString& message);
    void onAboutToQuit();

private:
    bool mainWindowReady() const;
    void openServerLink(const QString& link);

    MainWindowFactory m_factory;
    MainWindowHost* m_mainWindow = nullptr;
    bool m_buildingMainWindow = false;
    QWidget* m_hiddenParent = nullptr;
    SingleInstanceChecker* m_singleInstance = nullptr;
    QStringList m_serverLinks;
    QStringList m_bookmarkConnects;
    bool m_singleInstanceEnabled = true;
};

// Process-wide flags set at start-up; only ever set to true.
namespace startupflags {
extern bool noHotkeys;
extern bool noGeometry;
extern bool inGame;
extern bool otherInstanceRunning;
// The translator of Qt's own texts; valid while the event loop runs.
extern QTranslator* qtTranslator;
}  // namespace startupflags
