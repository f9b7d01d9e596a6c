#pragma once
// One plug-in shared object that proved to be a plug-in: its exports, its
// texts, its identities and its state (information only, activated or
// failed). All of it runs on the UI thread; the activation flags change
// under the exclusive g_pluginLock.

#include <QHash>
#include <QString>

#include <array>

#include "pluginsupport_exports.h"

enum PluginLoadMode {
    Activate = 0,  // load, initialise and activate
    InfoOnly = 1,  // read the texts, then free the library
    Autoload = 2,  // activate only when the plug-in asks for it, else as InfoOnly
};

class PluginInfo {
public:
    PluginInfo() = default;
    ~PluginInfo();
    PluginInfo(const PluginInfo&) = delete;
    PluginInfo& operator=(const PluginInfo&) = delete;

    // True when the plug-in was activated or its information was read. On a
    // failure that means the file is no usable plug-in *error is set and
    // *message holds the reason; a failed init leaves both clear.
    bool load(const QString& path, PluginLoadMode mode, bool* error, QString* message);
    // Unregisters the keyword, calls shutdown and frees the library.
    void unload();
    bool activate();
    void deactivate();
    // Hands a fresh registered ID to the plug-in (when it takes one).
    void registerPluginID();
    // The plug-in ID, derived from the file path once.
    QString pluginID();
    // Reads the plug-in's hotkeys into the hotkey hash.
    void initHotkeys();
    bool isMenuItemEnabled(int menuItemID) const;
    void setMenuItemEnabled(int menuItemID, bool enabled);

    // The export at a position, typed; null when it is not resolved.
    template <int Position>
    typename PluginExportType<Position>::type exportAt() const {
        return reinterpret_cast<typename PluginExportType<Position>::type>(m_exports[Position]);
    }
    bool hasExport(int position) const { return m_exports[position] != nullptr; }
    // Valid, activated and the export resolved: the plug-in may be called.
    bool isCallable(int position) const { return m_valid && m_activated && m_exports[position] != nullptr; }
    bool isLoaded() const { return m_library != nullptr; }

    bool m_activated = false;
    bool m_valid = false;
    bool m_initErrorHandled = false;
    int m_offersConfigure = 0;
    QString m_filePath;
    QString m_name;
    QString m_version;
    QString m_author;
    QString m_description;
    QString m_commandKeyword;
    QString m_registeredID;
    int m_apiVersion = 0;
    QHash<int, bool> m_menuStates;
    QHash<QString, QString> m_hotkeys;

private:
    void resolve(int position);
    void setFlags(bool valid, bool activated);
    bool controlPluginSignatureAccepted();

    std::array<void*, PluginExportCount> m_exports{};
    void* m_library = nullptr;
    QString m_pluginID;
    bool m_pluginIDKnown = false;
};
