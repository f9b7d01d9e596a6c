#pragma once
// The services of later subsystems the main window calls, one small
// interface each, and the set the window takes them from. Every default
// answers "absent" (null, 0, empty); start-up installs the real ones as
// their subsystems land, tests install doubles.

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>

#include "pluginsupport_connectinfo.h"

class EvtConverterSeam;
class QWidget;
class ServerViewBase;
class ServerViewManager;
struct PluginMenuSet;

// The hotkey polling thread (hotkeys subsystem).
class KeyBindingsSeam {
public:
    virtual ~KeyBindingsSeam() = default;
    virtual void start() {}
    // Sets the stop flag and waits for the thread, without a time limit.
    virtual void stopAndWait() {}
};

// Bookmarks (bookmarks and connect dialogs subsystem).
class BookmarksSeam {
public:
    struct Bookmark {
        QUuid uuid;
        QString label;
    };
    virtual ~BookmarksSeam() = default;
    // The bookmarks with the autoconnect switch, in bookmark order.
    virtual QList<Bookmark> getAutoconnectBookmarks() { return {}; }
    virtual void connectBookmark(const Bookmark&, bool /*newTab*/) {}
    virtual void connectToBookmark(const QUuid&, bool /*newTab*/) {}
    virtual void rebuildMenu() {}
};

// Identities (identities and contacts subsystem).
class IdentitySeam {
public:
    virtual ~IdentitySeam() = default;
    virtual QStringList getIdentityList() const { return {}; }
    virtual void createDefaultIdentity(const QString& /*nickname*/) {}
    virtual QString getDefaultIdentityName() const { return {}; }
    // An empty name means the default identity.
    virtual QString getNickname(const QString& /*identity*/) const { return {}; }
};

// Capture, playback and hotkey profiles (sound setup subsystem).
class ProfileSeam {
public:
    virtual ~ProfileSeam() = default;
    // kind: "Capture", "Playback" or "Hotkeys".
    virtual QString getDefaultProfile(const QString& /*kind*/) const { return {}; }
    virtual bool hasDefaultProfile(const QString& kind) const { return !getDefaultProfile(kind).isEmpty(); }
    // Creates the kind's profile with its built-in settings and makes it
    // the default.
    virtual void createDefaultProfile(const QString& /*kind*/, const QString& /*name*/) {}
};

// Notification sound packs (notifications subsystem).
class NotificationsSeam {
public:
    virtual ~NotificationsSeam() = default;
    virtual QString currentSoundPack() const { return {}; }
};

// Stored away presets (options subsystem).
class StatusModelSeam {
public:
    virtual ~StatusModelSeam() = default;
    virtual QStringList awayPresets() const { return {}; }
};

// Process-wide permission editor switches (permission editor subsystem).
class PermissionsSeam {
public:
    virtual ~PermissionsSeam() = default;
    virtual bool advancedPermissions() const { return false; }
};

// The plug-in host's menu registry as the window reads it. The default
// reads the running host.
class PluginMenuSource {
public:
    virtual ~PluginMenuSource() = default;
    virtual bool hasHost() const;
    virtual QHash<QString, PluginMenuSet> menuRegistry() const;
    // False when no plug-in has that registered id.
    virtual bool findPlugin(const QString& registeredID, QString* name) const;
    virtual bool isMenuItemEnabled(const QString& registeredID, int menuItemID) const;
    // Loading and unloading every plug-in, and the host's menu rebuild.
    virtual void loadAllPlugins();
    virtual void unloadAllPlugins();
    virtual void rebuildPluginMenus();
};

// The set the window takes its services from. Whatever is left null when
// the window is built gets its stand-in.
struct MainWindowSeams {
    std::shared_ptr<EvtConverterSeam> evtConverter;
    std::shared_ptr<KeyBindingsSeam> keyBindings;
    std::shared_ptr<BookmarksSeam> bookmarks;
    std::shared_ptr<IdentitySeam> identities;
    std::shared_ptr<ProfileSeam> profiles;
    std::shared_ptr<NotificationsSeam> notifications;
    std::shared_ptr<StatusModelSeam> statusModel;
    std::shared_ptr<PermissionsSeam> permissions;
    std::shared_ptr<PluginMenuSource> plugins;
    // Builds the server tab widget with the window as parent.
    std::function<ServerViewManager*(QWidget* window)> makeServerViewManager;
    // A warning box (start-up's missing icon pack); tests record instead.
    std::function<void(QWidget* parent, const QString& text)> warningBox;
    // Whether the tool-bar customisation placed a stored layout (bookmarks
    // and connect dialogs subsystem); false: the default layout is used.
    std::function<bool(QWidget* window, QWidget* toolBar)> placeStoredToolBarLayout;

    // The process's set; a field left empty gets its stand-in.
    static MainWindowSeams& current();
    void fillStandIns();
};
