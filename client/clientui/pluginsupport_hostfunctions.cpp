#include "pluginsupport_hostfunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QUuid>
#include <QWaitCondition>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/bbcodetext.h"
#include "foundation/configlocation.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "pluginsupport.h"
#include "pluginsupport_uiservices.h"

#if __has_include("foundation/channelpasswordcache.h")
#include "foundation/channelpasswordcache.h"
#define VMX_PLUGINHOST_HAVE_CHANNEL_PASSWORDS 1
#endif

namespace {

// Error codes of the library the host functions answer with.
constexpr unsigned int kOk = 0x0000;
constexpr unsigned int kNoTarget = 0x0001;          // no main window, tab manager or tab; null out-parameter
constexpr unsigned int kClientNotFound = 0x0200;
constexpr unsigned int kChannelWithoutPath = 0x0300;
constexpr unsigned int kInvalidParameter = 0x0602;
constexpr unsigned int kNotConnected = 0x0702;
constexpr unsigned int kNotPossibleNow = 0x0704;
constexpr unsigned int kNoAvatarManager = 0x0707;
constexpr unsigned int kUnknownPermission = 0x0A02;

// Local volume changes a plug-in may set, in dB.
constexpr float kMinVolumeModifier = -50.0f;
constexpr float kMaxVolumeModifier = 20.0f;

// Port of an address without one.
constexpr quint16 kDefaultPort = 9987;
// Servers below this build know no target mode 3 of plug-in commands.
constexpr quint64 kFirstBuildWithServerPluginCommands = 12664;
constexpr quint64 kUnknownBuild = ~quint64(0);

std::atomic<quint32> s_returnCodeCounter{0};

// Plug-in texts are UTF-8 throughout, also those older plug-ins wrote one
// byte per character (menu texts, icon names, folder paths, texts to link,
// tokens): on Linux a char string is UTF-8, and ASCII reads the same either
// way.
QString fromPlugin(const char* text) { return text != nullptr ? QString::fromUtf8(text) : QString(); }

// Host functions log with an empty channel word and handler id 0.
void logWarning(const QString& text) { uilog::write(2, text, QString()); }
void logError(const QString& text) { uilog::write(1, text, QString()); }

// The server tab of a connection: 1 without main window, tab manager or
// tab, 0x702 while it is disconnected.
PluginServerTab* reachTab(quint64 serverConnectionHandlerID, unsigned int* error) {
    PluginUiServices* services = pluginUiServices();
    PluginServerTab* tab = services != nullptr ? services->serverTab(serverConnectionHandlerID) : nullptr;
    if (tab == nullptr) {
        *error = kNoTarget;
        return nullptr;
    }
    if (tab->connectionStatus() == 0) {
        *error = kNotConnected;
        return nullptr;
    }
    *error = kOk;
    return tab;
}

// The hand-over of requests from other threads to the UI thread: one lock
// and one condition for every waiting caller, and how many plug-in
// shutdowns the UI thread is inside.
QMutex s_handOverLock;
QWaitCondition s_handOverChanged;
int s_shutdownsRunning = 0;

struct HandOver {
    bool running = false;    // the UI thread has taken the work
    bool done = false;
    bool abandoned = false;  // the caller gave up; the work must not run
};

// Runs `work` on the UI thread: directly when the caller is on it, else
// queued there and waited for. False when it could not be run, and when
// the UI thread was busy with a plug-in's shutdown before it took the work.
template <class Work>
bool runOnUiThread(Work work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return false;
    if (QThread::currentThread() == app->thread()) {
        work();
        return true;
    }
    auto state = std::make_shared<HandOver>();
    const bool queued = QMetaObject::invokeMethod(
        app,
        [state, work] {
            {
                QMutexLocker locker(&s_handOverLock);
                if (state->abandoned) return;
                state->running = true;
            }
            work();
            QMutexLocker locker(&s_handOverLock);
            state->done = true;
            s_handOverChanged.wakeAll();
        },
        Qt::QueuedConnection);
    if (!queued) return false;
    QMutexLocker locker(&s_handOverLock);
    while (!state->done) {
        if (!state->running && s_shutdownsRunning > 0) {
            state->abandoned = true;
            return false;
        }
        s_handOverChanged.wait(&s_handOverLock);
    }
    return true;
}

// A caller inside a walk under the shared plug-in lock must not wait for
// the UI thread: the UI thread may be waiting for the exclusive lock.
bool mustNotWaitForUiThread() { return PluginSharedWalk::active(); }

QList<anyID> clientIDs(const anyID* ids) {
    QList<anyID> list;
    if (ids == nullptr) return list;
    for (; *ids != 0; ++ids) list.append(*ids);
    return list;
}

QList<quint64> channelIDs(const uint64* ids) {
    QList<quint64> list;
    if (ids == nullptr) return list;
    for (; *ids != 0; ++ids) list.append(*ids);
    return list;
}

unsigned int subscribe(uint64 serverConnectionHandlerID, bool all, bool on, const uint64* ids,
                       const char* returnCode) {
    unsigned int error = kOk;
    PluginServerTab* tab = reachTab(serverConnectionHandlerID, &error);
    if (tab == nullptr) return error;
    tab->requestSubscribeChannels(all, on, all ? QList<quint64>() : channelIDs(ids), fromPlugin(returnCode));
    return kOk;
}

unsigned int mute(uint64 serverConnectionHandlerID, bool on, const anyID* ids) {
    if (ids == nullptr) return kNoTarget;
    const QList<anyID> list = clientIDs(ids);
    if (list.isEmpty()) return kOk;
    unsigned int error = kOk;
    PluginServerTab* tab = reachTab(serverConnectionHandlerID, &error);
    if (tab == nullptr) return error;
    tab->requestMuteClients(on, list);
    return kOk;
}

unsigned int whisperFlag(uint64 serverConnectionHandlerID, anyID clientID, int* out, bool wantOnList) {
    if (out == nullptr) return kNoTarget;
    unsigned int error = kOk;
    PluginServerTab* tab = reachTab(serverConnectionHandlerID, &error);
    if (tab == nullptr) return error;
    bool receiving = false;
    bool onList = false;
    if (!tab->findClientWhisperFlags(clientID, &receiving, &onList)) return kClientNotFound;
    *out = (wantOnList ? onList : receiving) ? 1 : 0;
    return kOk;
}

// The connection data of pluginConnect and pluginAddBookmark as the plug-in
// passed it; false for a bad port. Reads no program state, so it may run on
// the caller's thread.
bool parseConnectInfo(ConnectInfo& info, QString& soundPack, const char* serverLabel, const char* serverAddress,
                      const char* serverPassword, const char* nickname, const char* channel,
                      const char* channelPassword, const char* captureProfile, const char* playbackProfile,
                      const char* hotkeyProfile, const char* soundProfile, const char* userIdentity,
                      const char* oneTimeKey, const char* phoneticName) {
    const QStringList parts = fromPlugin(serverAddress).split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.size() > 2) return false;
    quint16 port = kDefaultPort;
    if (parts.size() == 2) {
        const QString number = parts.at(1);
        bool digitsOnly = !number.isEmpty();
        for (QChar c : number) digitsOnly = digitsOnly && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        bool ok = false;
        const uint value = number.toUInt(&ok, 10);
        if (!digitsOnly || !ok || value > 65535) return false;
        port = quint16(value);
    }
    info.address = parts.at(0);
    info.port = port;
    info.label = fromPlugin(serverLabel);
    info.serverPassword = fromPlugin(serverPassword);
    info.nickname = fromPlugin(nickname);
    info.defaultChannel = fromPlugin(channel);
    info.defaultChannelPassword = fromPlugin(channelPassword);
    info.captureProfile = fromPlugin(captureProfile);
    info.playbackProfile = fromPlugin(playbackProfile);
    info.hotkeyProfile = fromPlugin(hotkeyProfile);
    info.identity = fromPlugin(userIdentity);
    info.phoneticNickname = fromPlugin(phoneticName);
    // The token too is UTF-8 (see fromPlugin).
    info.privilegeKey = fromPlugin(oneTimeKey);
    soundPack = fromPlugin(soundProfile);
    return true;
}

// The defaults of empty profiles, sound pack and identity, and the folder of
// the sound pack named. Runs on the UI thread only: the defaults are read
// from the settings database, whose one connection belongs to that thread;
// read from a plug-in's own thread it would run SQL on a connection the UI
// thread uses at the same time.
void applyConnectDefaults(PluginUiServices& services, ConnectInfo& info, QString soundPack) {
    if (info.captureProfile.isEmpty()) info.captureProfile = services.defaultProfileName(0);
    if (info.playbackProfile.isEmpty()) info.playbackProfile = services.defaultProfileName(1);
    if (info.hotkeyProfile.isEmpty()) info.hotkeyProfile = services.defaultProfileName(2);
    if (soundPack.isEmpty() && services.hasNotifications()) soundPack = services.currentSoundPackDisplayName();
    info.soundPack = soundPack.isEmpty() ? QString() : services.soundPackFolder(soundPack);
    if (info.identity.isEmpty()) info.identity = services.defaultIdentityName();
}

bool missing(const char* text) { return text == nullptr || *text == '\0'; }

}  // namespace

namespace pluginhost {

UiThreadInShutdown::UiThreadInShutdown() {
    QMutexLocker locker(&s_handOverLock);
    ++s_shutdownsRunning;
    s_handOverChanged.wakeAll();
}

UiThreadInShutdown::~UiThreadInShutdown() {
    QMutexLocker locker(&s_handOverLock);
    --s_shutdownsRunning;
}

void copyTextResult(const QByteArray& utf8, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return;
    size_t length = size_t(utf8.size());
    if (length > size - 1) {
        length = size - 1;
        // Never end inside a character: back off to its first byte. Cut
        // inside one, the plug-in got a text ending in a lead byte without
        // the bytes it announces: invalid UTF-8, which a strict decoder
        // refuses as a whole and a naive one completes with the terminating
        // zero and what lies past it.
        while (length > 0 && (static_cast<unsigned char>(utf8.at(qsizetype(length))) & 0xC0) == 0x80) --length;
    }
    std::memcpy(buffer, utf8.constData(), length);
    buffer[length] = '\0';
}

float limitedVolumeModifier(float value) { return qBound(kMinVolumeModifier, value, kMaxVolumeModifier); }

void resetReturnCodeCounterForTesting() { s_returnCodeCounter.store(0); }

unsigned int setClientVolumeModifier(uint64 serverConnectionHandlerID, anyID clientID, float value) {
    return vmxclient_setClientVolumeModifier(serverConnectionHandlerID, clientID, limitedVolumeModifier(value));
}

unsigned int requestChannelSubscribe(uint64 serverConnectionHandlerID, const uint64* channelIDArray,
                                     const char* returnCode) {
    return subscribe(serverConnectionHandlerID, false, true, channelIDArray, returnCode);
}

unsigned int requestChannelSubscribeAll(uint64 serverConnectionHandlerID, const char* returnCode) {
    return subscribe(serverConnectionHandlerID, true, true, nullptr, returnCode);
}

unsigned int requestChannelUnsubscribe(uint64 serverConnectionHandlerID, const uint64* channelIDArray,
                                       const char* returnCode) {
    return subscribe(serverConnectionHandlerID, false, false, channelIDArray, returnCode);
}

unsigned int requestChannelUnsubscribeAll(uint64 serverConnectionHandlerID, const char* returnCode) {
    return subscribe(serverConnectionHandlerID, true, false, nullptr, returnCode);
}

unsigned int requestMuteClients(uint64 serverConnectionHandlerID, const anyID* clientIDArray, const char*) {
    return mute(serverConnectionHandlerID, true, clientIDArray);
}

unsigned int requestUnmuteClients(uint64 serverConnectionHandlerID, const anyID* clientIDArray, const char*) {
    return mute(serverConnectionHandlerID, false, clientIDArray);
}

void getAppPath(char* path, size_t maxLen) { copyTextResult(ConfigLocation::applicationDirPath().toUtf8(), path, maxLen); }

void getResourcesPath(char* path, size_t maxLen) {
    copyTextResult(ConfigLocation::applicationPath().toUtf8(), path, maxLen);
}

void getConfigPath(char* path, size_t maxLen) { copyTextResult(ConfigLocation::configPath().toUtf8(), path, maxLen); }

// The plugins folder the scan loaded from. An installed program keeps it
// with its libraries, not with the data files of the application path: the
// application path followed by "plugins/" would name a folder that does not
// exist, and a plug-in looking for its own files there would find none.
void getPluginPath(char* path, size_t maxLen) {
    copyTextResult((ConfigLocation::programFilesPath(ConfigLocation::ProgramFiles::Library) + QStringLiteral("plugins/")).toUtf8(), path,
                   maxLen);
}

uint64 getCurrentServerConnectionHandlerID(void) {
    PluginUiServices* services = pluginUiServices();
    return services != nullptr ? services->currentServerConnectionHandlerID() : 0;
}

void printConsoleMessage(uint64 serverConnectionHandlerID, const char* message, enum PluginMessageTarget messageTarget) {
    PluginUiServices* services = pluginUiServices();
    if (message == nullptr || services == nullptr) return;
    const int target = int(messageTarget);
    if (target != PLUGIN_MESSAGE_TARGET_SERVER && target != PLUGIN_MESSAGE_TARGET_CHANNEL) {
        logError(QStringLiteral("Invalid plugin message target: ") + QString::number(target));
        return;
    }
    services->printConsoleMessage(serverConnectionHandlerID, QString::fromUtf8(message),
                                  target == PLUGIN_MESSAGE_TARGET_SERVER ? 3 : 2);
}

void printConsoleMessageToCurrentTab(const char* message) {
    PluginUiServices* services = pluginUiServices();
    if (message == nullptr || services == nullptr) return;
    services->printConsoleMessageToCurrentTab(QString::fromUtf8(message));
}

void urlsToBB(const char* text, char* result, size_t maxLen) {
    if (text == nullptr || result == nullptr) return;
    // The text is UTF-8 both ways, as every plug-in text (see fromPlugin).
    copyTextResult(autoLinkUrls(QString::fromUtf8(text)).toUtf8(), result, maxLen);
}

void sendPluginCommand(uint64 serverConnectionHandlerID, const char* pluginID, const char* command, int targetMode,
                       const anyID* targetIDs, const char* returnCode) {
    // A negative mode is refused with the modes from 4 up: cast to the
    // library's unsigned mode it would become a large number the library
    // has no target for.
    if (pluginID == nullptr || command == nullptr || targetMode < 0 || targetMode >= 4) return;
    PluginSupport* host = g_pluginSupport;
    if (host == nullptr) return;
    PluginInfo* plugin = host->findPluginByRegisteredID(QString::fromUtf8(pluginID));
    if (plugin == nullptr) {
        logWarning(QStringLiteral("Plugin command ID not registered"));
        return;
    }
    if (targetMode == 3) {
        const quint64 build = getServerVersion(serverConnectionHandlerID);
        if (build != kUnknownBuild && build < kFirstBuildWithServerPluginCommands) targetMode = 0;
    }
    const QString id = plugin->pluginID();
    if (id.isEmpty()) {
        logError(QStringLiteral("Empty file name while attempting to send plugin command"));
        return;
    }
    vmxclient_sendPluginCommand(serverConnectionHandlerID, id.toUtf8().constData(), command, targetIDs,
                                static_cast<unsigned short>(targetMode), returnCode);
}

void getDirectories(const char* path, char* result, size_t maxLen) {
    if (path == nullptr || result == nullptr) return;
    // The folder path is UTF-8, as every plug-in text (see fromPlugin).
    const QStringList names =
        QDir(QString::fromUtf8(path)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    QString joined;
    for (const QString& name : names) joined += name + QLatin1Char(' ');
    copyTextResult(joined.trimmed().toUtf8(), result, maxLen);
}

unsigned int getServerConnectInfo(uint64 scHandlerID, char* host, unsigned short* port, char* password,
                                  size_t maxLen) {
    if (host == nullptr || port == nullptr) return kNoTarget;
    unsigned int error = kOk;
    PluginServerTab* tab = reachTab(scHandlerID, &error);
    if (tab == nullptr) return error;
    copyTextResult(tab->host().toUtf8(), host, maxLen);
    *port = tab->port();
    if (password != nullptr) copyTextResult(tab->serverPassword().toUtf8(), password, maxLen);
    return kOk;
}

unsigned int getChannelConnectInfo(uint64 scHandlerID, uint64 channelID, char* path, char* password,
                                   size_t maxLen) {
    if (channelID == 0 || path == nullptr) return kNoTarget;
    unsigned int error = kOk;
    PluginServerTab* tab = reachTab(scHandlerID, &error);
    if (tab == nullptr) return error;
    const QString channelPath = tab->channelPath(channelID);
    if (channelPath.isEmpty()) return kChannelWithoutPath;
    copyTextResult(channelPath.toUtf8(), path, maxLen);
    if (password != nullptr) {
        copyTextResult(QByteArray(), password, maxLen);
#if defined(VMX_PLUGINHOST_HAVE_CHANNEL_PASSWORDS)
        if (tab->isChannelPasswordProtected(channelID)) {
            ChannelPasswordCache* cache = ChannelPasswordCache::forServer(scHandlerID);
            if (cache != nullptr && cache->contains(channelID)) {
                copyTextResult(cache->password(channelID).toUtf8(), password, maxLen);
            }
        }
#endif
    }
    return kOk;
}

void createReturnCode(const char* pluginID, char* returnCode, size_t maxLen) {
    if (pluginID == nullptr || returnCode == nullptr) return;
    const quint32 number = ++s_returnCodeCounter;
    const QByteArray code = QByteArray("PR:") + QByteArray(pluginID) + ':' + QByteArray::number(number);
    copyTextResult(code, returnCode, maxLen);
}

unsigned int requestInfoUpdate(uint64 scHandlerID, enum PluginItemType itemType, uint64 itemID) {
    unsigned int error = kOk;
    PluginServerTab* tab = reachTab(scHandlerID, &error);
    if (tab == nullptr) return error;
    const int type = int(itemType);
    if (type < PLUGIN_SERVER || type > PLUGIN_CLIENT) return kNoTarget;
    tab->requestPluginInfoUpdate(type, itemID);
    return kOk;
}

uint64 getServerVersion(uint64 scHandlerID) {
    // The interface's one reading of a server's build: a tag that is not
    // a plain build number ("[Build: 12663x]") gives none.
    const qint64 build = getServerBuildNumber(scHandlerID);
    return build < 0 ? kUnknownBuild : static_cast<uint64>(build);
}

unsigned int isReceivingWhisper(uint64 scHandlerID, anyID clientID, int* isWhispering) {
    return whisperFlag(scHandlerID, clientID, isWhispering, false);
}

unsigned int isOnWhisperList(uint64 scHandlerID, anyID clientID, int* isOnWhisperList) {
    return whisperFlag(scHandlerID, clientID, isOnWhisperList, true);
}

unsigned int getAvatar(uint64 scHandlerID, anyID clientID, char* result, size_t maxLen) {
    unsigned int error = kOk;
    PluginServerTab* tab = reachTab(scHandlerID, &error);
    if (tab == nullptr) return error;
    unsigned int answer = 0;
    QString path;
    if (!tab->avatar(clientID, &answer, &path)) return kNoAvatarManager;
    if (answer == 0 && !path.isEmpty()) copyTextResult(path.toUtf8(), result, maxLen);
    return answer;
}

void setPluginMenuEnabled(const char* pluginID, int menuID, int enabled) {
    PluginSupport* host = g_pluginSupport;
    if (host == nullptr || pluginID == nullptr) return;
    PluginInfo* plugin = host->findPluginByRegisteredID(QString::fromUtf8(pluginID));
    if (plugin == nullptr) {
        logWarning(QStringLiteral("Plugin command ID not registered"));
        return;
    }
    plugin->setMenuItemEnabled(menuID, enabled != 0);
}

void showHotkeySetup(void) {
    if (PluginUiServices* services = pluginUiServices()) services->showHotkeySetup();
}

void requestHotkeyInputDialog(const char* pluginID, const char* keyword, void* qParentWindow) {
    PluginSupport* host = g_pluginSupport;
    if (host == nullptr || pluginID == nullptr || keyword == nullptr) return;
    const QString registeredID = QString::fromUtf8(pluginID);
    PluginInfo* plugin = host->findPluginByRegisteredID(registeredID);
    if (plugin == nullptr) {
        logWarning(QStringLiteral("Plugin command ID not registered"));
        return;
    }
    PluginUiServices* services = pluginUiServices();
    if (services == nullptr) return;
    const QString hotkeyKeyword = QString::fromUtf8(keyword);
    // The recorded key goes to the plug-in that holds this registered ID
    // when the recording ends, if any still does.
    services->openHotkeyRecorder(plugin->pluginID(), hotkeyKeyword, qParentWindow,
                                 [registeredID, hotkeyKeyword](const QString& key) {
                                     PluginSupport* current = g_pluginSupport;
                                     if (current == nullptr) return;
                                     PluginInfo* target = current->findPluginByRegisteredID(registeredID);
                                     if (target == nullptr || !target->isCallable(PluginExport_onHotkeyRecordedEvent))
                                         return;
                                     target->exportAt<PluginExport_onHotkeyRecordedEvent>()(
                                         hotkeyKeyword.toUtf8().constData(), key.toUtf8().constData());
                                 });
}

unsigned int getHotkeyFromKeyword(const char* pluginID, const char** keywords, char** hotkeys, size_t arrayLen,
                                  size_t hotkeyBufSize) {
    PluginSupport* host = g_pluginSupport;
    PluginInfo* plugin =
        host != nullptr && pluginID != nullptr ? host->findPluginByRegisteredID(QString::fromUtf8(pluginID)) : nullptr;
    if (plugin == nullptr) {
        logWarning(QStringLiteral("Plugin command ID not registered"));
        return kNoTarget;
    }
    // Null arrays with a count would be read and written through a null
    // pointer and take the program down with the plug-in's mistake.
    if (arrayLen > 0 && (keywords == nullptr || hotkeys == nullptr)) return kInvalidParameter;
    PluginUiServices* services = pluginUiServices();
    if (services == nullptr) return kNoTarget;
    QStringList names;
    for (size_t i = 0; i < arrayLen; ++i) names.append(fromPlugin(keywords[i]));
    const QStringList keys = services->boundHotkeys(plugin->pluginID(), names);
    for (size_t i = 0; i < arrayLen; ++i) {
        const QString key = qsizetype(i) < keys.size() ? keys.at(qsizetype(i)) : QString();
        copyTextResult(key.toUtf8(), hotkeys[i], hotkeyBufSize);
    }
    return kOk;
}

unsigned int getClientDisplayName(uint64 scHandlerID, anyID clientID, char* result, size_t maxLen) {
    if (result == nullptr) return kNoTarget;
    unsigned int error = kOk;
    PluginServerTab* tab = reachTab(scHandlerID, &error);
    if (tab == nullptr) return error;
    const QString name = tab->clientDisplayName(clientID);
    if (name.isEmpty()) return kClientNotFound;
    copyTextResult(name.toUtf8(), result, maxLen);
    return kOk;
}

unsigned int getBookmarkList(struct PluginBookmarkList** list) {
    if (list == nullptr) return kInvalidParameter;
    *list = nullptr;
    if (pluginUiServices() == nullptr || mustNotWaitForUiThread()) return kNotPossibleNow;
    PluginBookmarkList* built = nullptr;
    const bool ran = runOnUiThread([&built] {
        if (PluginUiServices* services = pluginUiServices()) built = services->buildBookmarkList();
    });
    if (!ran) return kNoTarget;
    *list = built;
    return kOk;
}

unsigned int getProfileList(enum PluginGuiProfile profile, int* defaultProfileIdx, char*** result) {
    if (defaultProfileIdx != nullptr) *defaultProfileIdx = -1;
    const int kind = int(profile);
    if (defaultProfileIdx == nullptr || result == nullptr || kind < 0 || kind > 4) return kInvalidParameter;
    PluginUiServices* services = pluginUiServices();
    if (services == nullptr) return kNotPossibleNow;
    QStringList names;
    QString defaultName;
    if (kind <= PLUGIN_GUI_HOTKEY) {
        names = services->profileNames(kind);
        defaultName = services->defaultProfileName(kind);
    } else if (kind == PLUGIN_GUI_SOUNDPACK) {
        if (!services->hasNotifications()) return kNotPossibleNow;
        names = services->soundPackDisplayNames();
        defaultName = services->currentSoundPackDisplayName();
    } else {
        names = services->identityNames();
        defaultName = services->defaultIdentityName();
    }
    auto** array = static_cast<char**>(std::calloc(size_t(names.size()) + 1, sizeof(char*)));
    if (array == nullptr) return kNoTarget;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray text = names.at(i).toUtf8();
        array[i] = static_cast<char*>(std::malloc(size_t(text.size()) + 1));
        if (array[i] == nullptr) {
            for (qsizetype j = 0; j < i; ++j) std::free(array[j]);
            std::free(array);
            return kNoTarget;
        }
        std::memcpy(array[i], text.constData(), size_t(text.size()) + 1);
        if (names.at(i) == defaultName) *defaultProfileIdx = int(i);
    }
    *result = array;
    return kOk;
}

unsigned int pluginConnect(enum PluginConnectTab connectTab, const char* serverLabel, const char* serverAddress,
                           const char* serverPassword, const char* nickname, const char* channel,
                           const char* channelPassword, const char* captureProfile, const char* playbackProfile,
                           const char* hotkeyProfile, const char* soundProfile, const char* userIdentity,
                           const char* oneTimeKey, const char* phoneticName, uint64* scHandlerID) {
    if (missing(serverAddress) || missing(nickname)) return kInvalidParameter;
    PluginUiServices* services = pluginUiServices();
    if (services == nullptr || mustNotWaitForUiThread()) return kNotPossibleNow;
    ConnectInfo info;
    QString soundPack;
    if (!parseConnectInfo(info, soundPack, serverLabel, serverAddress, serverPassword, nickname, channel,
                          channelPassword, captureProfile, playbackProfile, hotkeyProfile, soundProfile, userIdentity,
                          oneTimeKey, phoneticName)) {
        return kInvalidParameter;
    }
    const bool ran = runOnUiThread([&info, &soundPack, connectTab, scHandlerID] {
        PluginUiServices* current = pluginUiServices();
        if (current == nullptr) return;
        applyConnectDefaults(*current, info, soundPack);
        current->connect(info, connectTab, scHandlerID);
    });
    return ran ? kOk : kNoTarget;
}

unsigned int pluginConnectToBookmark(enum PluginConnectTab connectTab, const char* bookmarkuuid,
                                     uint64* scHandlerID) {
    if (bookmarkuuid == nullptr) return kInvalidParameter;
    const QUuid uuid(QString::fromUtf8(bookmarkuuid));
    if (uuid.isNull()) return kInvalidParameter;
    if (pluginUiServices() == nullptr || mustNotWaitForUiThread()) return kNotPossibleNow;
    const bool ran = runOnUiThread([uuid, connectTab, scHandlerID] {
        if (PluginUiServices* current = pluginUiServices()) current->connectToBookmark(uuid, connectTab, scHandlerID);
    });
    return ran ? kOk : kNoTarget;
}

unsigned int pluginAddBookmark(const char* parentFolderUuid, const char* serverLabel, const char* serverAddress,
                               const char* serverPassword, const char* nickname, const char* channel,
                               const char* channelPassword, const char* captureProfile, const char* playbackProfile,
                               const char* hotkeyProfile, const char* soundProfile, const char* userIdentity,
                               const char* oneTimeKey, const char* phoneticName) {
    if (missing(serverAddress) || missing(nickname)) return kInvalidParameter;
    PluginUiServices* services = pluginUiServices();
    if (services == nullptr) return kNotPossibleNow;
    ConnectInfo info;
    QString soundPack;
    if (!parseConnectInfo(info, soundPack, serverLabel, serverAddress, serverPassword, nickname, channel,
                          channelPassword, captureProfile, playbackProfile, hotkeyProfile, soundProfile, userIdentity,
                          oneTimeKey, phoneticName)) {
        return kInvalidParameter;
    }
    const QUuid parent(fromPlugin(parentFolderUuid));
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return kNoTarget;
    const bool queued = QMetaObject::invokeMethod(
        app,
        [parent, info, soundPack]() mutable {
            PluginUiServices* current = pluginUiServices();
            if (current == nullptr) return;
            applyConnectDefaults(*current, info, soundPack);
            current->addBookmark(parent, QString(), info);
        },
        Qt::QueuedConnection);
    return queued ? kOk : kNoTarget;
}

unsigned int getPermissionIDByName(uint64 serverConnectionHandlerID, const char* permissionName,
                                   unsigned int* result) {
    if (result == nullptr) return kInvalidParameter;
    unsigned int error = kOk;
    PluginServerTab* tab = reachTab(serverConnectionHandlerID, &error);
    if (tab == nullptr) return error;
    unsigned int id = 0;
    if (!tab->permissionIDByName(fromPlugin(permissionName), &id)) return kNoTarget;
    *result = id;
    return id == 0 ? kUnknownPermission : kOk;
}

unsigned int getClientNeededPermission(uint64 serverConnectionHandlerID, const char* permissionName, int* result) {
    if (result == nullptr) return kInvalidParameter;
    unsigned int error = kOk;
    PluginServerTab* tab = reachTab(serverConnectionHandlerID, &error);
    if (tab == nullptr) return error;
    int value = 0;
    if (!tab->neededPermission(fromPlugin(permissionName), &value)) return kNoTarget;
    *result = value;
    return kOk;
}

}  // namespace pluginhost
