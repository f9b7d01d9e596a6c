#pragma once
// The tool windows behind the main window's seams: the updater, the style
// sheet inspector and the Help/Tools menu windows; the URL catcher behind
// the chat; the plug-in dialog.

#include "serverview/seams/svtoolwindows.h"
#include "shell/seams/mainwindowseams.h"
#include "tree/treeseams.h"

#include <QString>

class UpdaterProgramSeam : public UpdaterSeam {
public:
    // host/port: the update service (empty/0: the settings).
    explicit UpdaterProgramSeam(const QString& host = QString(), quint16 port = 0) : m_host(host), m_port(port) {}
    bool exists() const override;
    void checkForUpdate(QWidget* parent, bool automatic, bool news, std::function<void()> done) override;
    void showServerVersionNotice(uint64 serverConnectionHandlerID, QWidget* parent) override;

private:
    QString m_host;
    quint16 m_port = 0;
};

class StyleSheetHelperProgramSeam : public StyleSheetHelperSeam {
public:
    bool isActive() const override;
    void open(QWidget* widget, const QString& target, QWidget* window) override;
    void destroy() override;
};

class ToolWindowsProgramSeam : public ToolWindowsSeam {
public:
    void showAbout(QWidget* window) override;
    void showChangeLog(QWidget* window) override;
    void showNewsBrowser() override;
    bool isNewNewsVersion() const override;
    void showServerList(QWidget* window) override;
    QWidget* showUrlCatcher(QWidget* window) override;
    void destroyUrlCatcher() override;
    QWidget* showServerLog(ServerViewBase* view) override;
    QDialog* showPluginDialog(QWidget* parent) override;
    void notifyPluginStateChanged(PluginInfo* plugin, bool activated) override;
    void showClientLog() override;
    void createOverlayMonitor() override;
    void destroyOverlayMonitor() override;
    bool isOverlayInstalled() const override;
    void startOverlay() override;
    void installOverlay() override;
};

// What the server tabs and the chat ask of the tool windows: the links a
// chat line carried go to the URL catcher.
class ServerViewToolWindowsProgramSeam : public SvToolWindows {
public:
    void catchUrl(const QString& text, const QString& senderName) override;
    // The overlay entry of the own client's badges.
    void updateOwnBadges(uint64 scHandlerID, anyID clientID) override;
    // The avatar service of each tab.
    void attach(ServerView* view, QObject* mainWindow) override;
    bool avatar(uint64 scHandlerID, anyID clientID, unsigned int* code, QString* path) override;
    bool hasAvatarManager(uint64 scHandlerID) const override;
    void deleteAvatar(uint64 scHandlerID, anyID clientID) override;
    void clearAvatars(uint64 scHandlerID) override;
    void uploadAvatar(uint64 scHandlerID, anyID ownClientID, int maxSize, bool known) override;
    void haltAvatarTransfer(uint64 scHandlerID, anyID clientID) override;
    void haltAvatarTransferByUid(uint64 scHandlerID, const QString& uid) override;
};

// Failed avatar downloads reach the manager of their connection.
// The channel tree's overlay marks: another client's badges, read by the
// overlay monitor; a double click on a mark starts or installs the overlay
// as the monitor can (here: not installed).
class TreeOverlayProgramSeam : public TreeOverlay {
public:
    bool clientHasOverlay(uint64 scHandlerID, anyID clientID) const override;
    bool isInstalled() const override;
    void startOverlay() const override;
    void installOverlay() const override;
};

class AvatarProgramSeam : public AvatarSeam {
public:
    bool downloadFailed(uint64 serverConnectionHandlerID, anyID transferID, unsigned int status) override;
};
