#pragma once
// The plug-in host: the plug-ins of the "plugins" folder in load order, the
// files that failed to load, the chat keywords and the plug-in menus, and
// the walks through which the rest of the interface calls the plug-ins.
//
// Everything runs on the UI thread except the shared walks (sharedWalk and
// the walks built on it), which other threads use under g_pluginLock.

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <tuple>
#include <utility>

#include "pluginsupport_lock.h"
#include "pluginsupport_plugininfo.h"

struct PluginLoadError {
    int apiVersion = 0;
    QString errorMessage;
};

struct PluginMenuEntry {
    QString icon;  // full path, empty when none
    QString text;
    QHash<QString, QVariant> data;  // "id", "type", "pluginID"
};

struct PluginMenuSet {
    QMap<int, QList<PluginMenuEntry*>> menus;  // menu type -> entries in the plug-in's order
    QString icon;
};

namespace pluginargs {
// Texts reach plug-ins as UTF-8 that lives only during the call.
template <class T>
T hold(T value) { return value; }
inline QByteArray hold(const QString& text) { return text.toUtf8(); }
template <class T>
T pass(T value) { return value; }
inline const char* pass(const QByteArray& bytes) { return bytes.constData(); }
}  // namespace pluginargs

class PluginSupport {
public:
    PluginSupport() = default;
    ~PluginSupport();
    PluginSupport(const PluginSupport&) = delete;
    PluginSupport& operator=(const PluginSupport&) = delete;

    static void loadAllPlugins();
    static void unloadAllPlugins();

    bool scanPluginsFolder(const QString& folder);
    // The stored on/off choices (settings group "Plugins"), plug-in ID ->
    // switched on; the scan and the plug-in dialog share them.
    static QMap<QString, bool> readPluginStates();
    static void writePluginStates(const QMap<QString, bool>& states);
    void loadPlugin(const QString& fileName, const QString& fullPath, PluginLoadMode mode);
    void activateClientQueryPlugin();

    static QString pluginIDFromFileName(const QString& path);
    // The file's base name ends with a mark of a 32-bit build.
    static bool isOtherWidthBuild(const QString& fileName);

    PluginInfo* findPluginByRegisteredID(const QString& registeredID) const;
    PluginInfo* findPluginByPluginID(const QString& pluginID) const;

    void registerKeyword(PluginInfo* plugin);
    void unregisterKeyword(PluginInfo* plugin);
    bool processCommand(quint64 serverConnectionHandlerID, const QString& commandLine);
    void hotkeyEvent(const QString& pluginID, const QString& keyword);

    void registerPluginMenus(PluginInfo* plugin);
    void removePluginMenus(PluginInfo* plugin);
    void clearPluginMenus();
    void rebuildPluginMenus();

    const QList<PluginInfo*>& plugins() const { return m_plugins; }
    const QHash<QString, PluginLoadError>& loadErrors() const { return m_loadErrors; }
    const QHash<QString, PluginInfo*>& keywords() const { return m_keywords; }
    const QHash<QString, PluginMenuSet>& menuRegistry() const { return m_menus; }

    // ---- walks on the UI thread

    // Calls the export at Position of every callable plug-in in load order
    // with the given arguments (QStrings go as UTF-8); the list's length is
    // read again after each call. The results are handed to `result` when
    // one is given.
    template <int Position, class... Args>
    void forward(Args&&... args) {
        for (int i = 0; i < m_plugins.size(); ++i) {
            PluginInfo* plugin = m_plugins.at(i);
            if (!plugin->isCallable(Position)) continue;
            callExport<Position>(plugin, args...);
        }
    }

    // Text message and poke: every callable plug-in is called; true when any
    // of them handled it.
    bool textMessageEvent(quint64 serverConnectionHandlerID, anyID targetMode, anyID toID, anyID fromID,
                          const QString& fromName, const QString& fromUniqueIdentifier, const QString& message,
                          bool ffIgnored);
    bool clientPokeEvent(quint64 serverConnectionHandlerID, anyID fromClientID, const QString& pokerName,
                         const QString& pokerUniqueIdentity, const QString& message, bool ffIgnored);
    // A server error. One whose return code is a plug-in's ("PR:<id>:<n>")
    // goes to that plug-in alone and the result says whether it handled it;
    // any other one reaches every callable plug-in unless a waiting request
    // consumed it, and the result is false.
    bool serverErrorEvent(quint64 serverConnectionHandlerID, const QString& errorMessage, unsigned int error,
                          const QString& returnCode, const QString& extraMessage, bool consumedByRequest);
    // A plug-in command from the server reaches the plug-in of that name.
    void pluginCommandEvent(quint64 serverConnectionHandlerID, const QString& pluginName, const QString& command);
    void currentServerConnectionChanged(quint64 serverConnectionHandlerID);
    void avatarUpdated(quint64 serverConnectionHandlerID, anyID clientID, const QString* avatarPath);
    // The plug-in rows of an info-frame page.
    QString infoRows(quint64 serverConnectionHandlerID, int itemType, quint64 itemID);

    // ---- walks on other threads

    // Holds g_pluginLock shared for the whole walk and calls `call` for
    // every callable plug-in of the export; nothing when there is no host.
    template <int Position, class Call>
    static void sharedWalk(Call call) {
        PluginSharedWalk walk;
        PluginSupport* host = g_pluginSupport;
        if (host == nullptr) return;
        for (int i = 0; i < host->m_plugins.size(); ++i) {
            PluginInfo* plugin = host->m_plugins.at(i);
            if (!plugin->isCallable(Position)) continue;
            call(plugin->exportAt<Position>());
        }
    }
    static void userLoggingMessageEvent(const char* logMessage, int logLevel, const char* logChannel, quint64 logID,
                                        const char* logTime, const char* completeLogString);
    static void editPlaybackVoiceDataEvent(quint64 serverConnectionHandlerID, anyID clientID, short* samples,
                                           int sampleCount, int channels);
    static void editCapturedVoiceDataEvent(quint64 serverConnectionHandlerID, short* samples, int sampleCount,
                                           int channels, int* edited);

private:
    template <int Position, class... Args>
    static auto callExport(PluginInfo* plugin, Args&... args) {
        auto held = std::make_tuple(pluginargs::hold(args)...);
        return std::apply([&](auto&... h) { return plugin->exportAt<Position>()(pluginargs::pass(h)...); }, held);
    }

    QList<PluginInfo*> m_plugins;
    QHash<QString, PluginLoadError> m_loadErrors;
    QHash<QString, PluginInfo*> m_keywords;
    QHash<QString, PluginMenuSet> m_menus;
};
