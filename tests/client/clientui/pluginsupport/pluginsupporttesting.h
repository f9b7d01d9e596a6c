/*
 * Lets tests run the plug-in host without a main window and look at both sides of it. The journal
 * shows what the plug-ins were called with, while the recording classes answer the host's
 * questions with fixed values and note what it asked for. A test registers one RecordingUiServices
 * object, sets up a program folder and choices, loads the host, and then compares journal, lists
 * and return values. The recorded lists keep growing until a test clears them.
 */
#pragma once
// What the plug-in host's tests share: the journal the test plug-ins write
// into, the program folder of a case, the plug-ins' own copies of the
// function table, and recording doubles of the interface's services.

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <vmxplugin/vmxplugin_functions.h>

#include "pluginsupport_uiservices.h"

// A forward declaration is enough here, since the header only passes pointers to it.
class PluginInfo;

namespace pstest {

// Lines "<plug-in tag>:<call>" in arrival order.
QStringList journal();
void clearJournal();
// Only the lines of one plug-in, without its tag.
QStringList journalOf(const QString& tag);

// Makes <root>/<caseName>/ the program folder and `configFolder` the
// configuration folder.
void useProgramFolder(const QString& caseName, const QString& configFolder);
// The result ends in a slash, so callers append a relative path such as "plugins/" directly.
QString caseFolder(const QString& caseName);

// Writes the plug-in choices of the settings database (true, false, or
// absent for every ID not listed).
void setPluginChoices(const QList<QPair<QString, bool>>& choices);

// The function table a loaded plug-in copied, and its registered ID as it
// was told.
const PluginFunctionTable* tableOf(PluginInfo* plugin);
// Empty when the library is not loaded or does not export the getter.
QString registeredIDAsToldTo(PluginInfo* plugin);

// One server tab whose answers are plain public fields. A test changes a field to steer the host,
// for example a status of 0 to have requests refused, and has to set it back because the object is
// shared by later tests.
class RecordingServerTab : public PluginServerTab {
public:
    int status = 4;
    QString hostName = QStringLiteral("voice.example");
    quint16 serverPort = 9987;
    QString password = QStringLiteral("secret");
    // A channel without an entry yields an empty path, which the host reports as an unknown
    // channel.
    QHash<quint64, QString> paths;
    QList<quint64> protectedChannels;
    QList<anyID> mutedClients;
    int muteRequests = 0;

    int connectionStatus() const override { return status; }
    QString host() const override { return hostName; }
    quint16 port() const override { return serverPort; }
    QString serverPassword() const override { return password; }
    QString channelPath(quint64 channelID) const override { return paths.value(channelID); }
    bool isChannelPasswordProtected(quint64 channelID) const override { return protectedChannels.contains(channelID); }
    void requestPluginInfoUpdate(int, quint64) override {}
    bool findClientWhisperFlags(anyID clientID, bool* receiving, bool* onList) const override {
        // Client 5 is the one known client. For others the two outputs are left untouched, so the
        // caller must look at the result first.
        if (clientID != 5) return false;
        *receiving = true;
        *onList = false;
        return true;
    }
    QString clientDisplayName(anyID clientID) const override {
        return clientID == 5 ? QStringLiteral("Five") : QString();
    }
    bool avatar(anyID, unsigned int*, QString*) const override { return false; }
    bool permissionIDByName(const QString&, unsigned int*) const override { return false; }
    bool neededPermission(const QString&, int*) const override { return false; }
    void requestSubscribeChannels(bool, bool, const QList<quint64>&, const QString&) override {}
    void requestMuteClients(bool, const QList<anyID>& ids) override {
        // Counted apart from the IDs, so a test can tell "no request" from a request with an empty
        // list.
        ++muteRequests;
        mutedClients += ids;
    }
};

// Takes the place of the main window for the host. Calls that matter to a test are recorded with
// their arguments, and some with the thread they ran on, which shows whether the host moved them
// to the UI thread.
class RecordingUiServices : public PluginUiServices {
public:
    RecordingServerTab tab;
    // Serves both as the current tab and as the only ID that serverTab knows; any other ID gives
    // null.
    quint64 tabHandlerID = 1;
    QList<ConnectInfo> connects;
    QList<PluginConnectTab> connectTabs;
    QList<QThread*> connectThreads;
    // Threads that read the defaults (settings) of a connection or bookmark.
    mutable QList<QThread*> defaultReadThreads;
    QList<ConnectInfo> addedBookmarks;
    QList<QThread*> addBookmarkThreads;
    QList<QPair<QString, bool>> activationNotices;
    // "Default" appears twice on purpose of the index test: the host is expected to report the
    // last match, which is 2.
    QStringList identities{QStringLiteral("Default"), QStringLiteral("Work"), QStringLiteral("Default")};

    quint64 currentServerConnectionHandlerID() const override { return tabHandlerID; }
    void printConsoleMessage(quint64, const QString&, int) override {}
    void printConsoleMessageToCurrentTab(const QString&) override {}
    PluginServerTab* serverTab(quint64 id) override { return id == tabHandlerID ? &tab : nullptr; }
    PluginBookmarkList* buildBookmarkList() override { return nullptr; }
    void connect(const ConnectInfo& info, PluginConnectTab choice, uint64* handlerID) override {
        connects.append(info);
        connectTabs.append(choice);
        connectThreads.append(QThread::currentThread());
        // A fixed ID that tests look for to see that the output reached the plug-in's variable.
        if (handlerID != nullptr) *handlerID = 42;
    }
    void connectToBookmark(const QUuid&, PluginConnectTab, uint64*) override {}
    void addBookmark(const QUuid&, const QString&, const ConnectInfo& info) override {
        addedBookmarks.append(info);
        addBookmarkThreads.append(QThread::currentThread());
    }
    void showHotkeySetup() override {}
    bool openHotkeyRecorder(const QString&, const QString&, void*, std::function<void(const QString&)>) override {
        return false;
    }
    QStringList boundHotkeys(const QString&, const QStringList& keywords) override { return keywords; }
    QStringList profileNames(int kind) const override {
        // The second entry is the one defaultProfileName names, so for kind 0 the list is
        // "Default", "Profile 0" and the default is "Profile 0".
        return {QStringLiteral("Default"), QStringLiteral("Profile %1").arg(kind)};
    }
    QString defaultProfileName(int kind) const override {
        // Recorded from a const method, which is why the list is mutable.
        defaultReadThreads.append(QThread::currentThread());
        return QStringLiteral("Profile %1").arg(kind);
    }
    bool hasNotifications() const override {
        defaultReadThreads.append(QThread::currentThread());
        return true;
    }
    QStringList soundPackDisplayNames() const override { return {QStringLiteral("Female")}; }
    QString currentSoundPackDisplayName() const override {
        defaultReadThreads.append(QThread::currentThread());
        return QStringLiteral("Female");
    }
    QString soundPackFolder(const QString& name) const override {
        defaultReadThreads.append(QThread::currentThread());
        // Maps the display name to the folder name; a connection is expected to carry the folder,
        // not the name shown to the user.
        return name == QLatin1String("Female") ? QStringLiteral("default_female") : QString();
    }
    QStringList identityNames() const override { return identities; }
    QString defaultIdentityName() const override {
        defaultReadThreads.append(QThread::currentThread());
        return QStringLiteral("Default");
    }
    void pluginActivationChanged(PluginInfo* plugin, bool activated) override;
};

}  // namespace pstest
