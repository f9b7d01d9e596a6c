/*
 * Gives tests replacements for the services around the main window, so that they can steer what
 * the window is told and see what it asked for. A test makes one Journal and passes its address to
 * the doubles that record order; they append short texts to it as they are called. The other
 * doubles answer from public fields that the test fills beforehand, or collect calls in lists of
 * their own. The doubles keep the journal as a plain pointer and do not own it, so it has to
 * outlive them.
 */
#pragma once
// Doubles for the main window's seams: every call the window makes on them
// is written to one shared journal, so tests can check the order across
// services.

#include "shell/mainwindow.h"
#include "shell/seams/evtconverterseam.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/seams/serverviewmanager.h"
#include "pluginsupport.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <vmxclient/vmxclient_properties.h>

#include <memory>

// Events stand in call order across all doubles that share the journal; tests compare the literal
// texts, so changing one of them changes what tests have to expect.
struct Journal {
    QStringList events;
};

// A tab whose state is set through its public fields, except for the mute state, which is kept by
// the library under the tab's handler.
class TestServerView : public StandInServerView {
    Q_OBJECT

public:
    TestServerView(Journal* journal, uint64 handler, QWidget* parent = nullptr)
        : StandInServerView(parent), m_journal(journal), m_handler(handler) {}

    uint64 getServerConnectionHandlerID() const override { return m_handler; }
    int getConnectStatus() const override { return status; }
    bool isConnecting() const override { return connecting; }
    QString getServerNameCached() const override { return serverName; }
    bool hasPermission(const QString& name) const override { return permissions.contains(name); }
    void setHotkeyProfile(const QString& name) override { hotkeyProfile = name; }
    // The own mute goes through the library, as the real tab does it.
    bool isInputMuted() const override {
        int muted = 0;
        // A failed library call counts as not muted.
        return vmxclient_getClientSelfVariableAsInt(m_handler, client_input_muted, &muted) == 0 && muted == 1;
    }
    void setInputMuted(bool muted) override {
        vmxclient_setClientSelfVariableAsInt(m_handler, client_input_muted, muted ? 1 : 0);
        // The flush follows the write on the same handler. Neither return code is looked at, so a
        // test that needs to know whether the change took has to read it back.
        vmxclient_flushClientSelfUpdates(m_handler, nullptr);
    }

    int status = Disconnected;
    bool connecting = false;
    QString serverName;
    QStringList permissions;
    QString hotkeyProfile;

private:
    Journal* m_journal;
    uint64 m_handler;
};

// A tab manager that opens no connections: requests are stored in `connected` and noted in the
// journal, and the tabs stay as they are.
class TestServerViewManager : public StandInServerViewManager {
    Q_OBJECT

public:
    TestServerViewManager(Journal* journal, int tabs, QWidget* parent) : StandInServerViewManager(parent), m_journal(journal) {
        // Starts from an empty set of tabs, whatever the base constructor made. The qualified call
        // goes past the override below, so the setup leaves no "tabs removed" in the journal.
        StandInServerViewManager::removeAllServerViews();
        // Handlers count up from 100: three tabs get 100, 101 and 102.
        for (int i = 0; i < tabs; ++i) addTab(new TestServerView(journal, 100 + i, this), QStringLiteral("tab"));
    }

    // The cast is unchecked; it holds for the tabs made by the constructor, but not for a tab of
    // another class added later.
    TestServerView* view(int i) const { return static_cast<TestServerView*>(widget(i)); }

    // Both ways of connecting add to the same list, so only the journal tells them apart: "connect
    // in current" for a null view, "connect in given" for any other, "connect in new tab" from
    // addServerView.
    void connectInView(const ConnectInfo& info, ServerViewBase* view) override {
        connected.append(info);
        m_journal->events << QStringLiteral("connect in %1").arg(view == nullptr ? QStringLiteral("current")
                                                                                    : QStringLiteral("given"));
    }
    void addServerView(const ConnectInfo& info) override {
        connected.append(info);
        m_journal->events << QStringLiteral("connect in new tab");
    }
    void disconnectAll(bool) override { m_journal->events << QStringLiteral("disconnect all"); }
    void removeAllServerViews() override {
        // Noted before the tabs go, so anything journaled during their removal comes after this
        // entry. A null journal is accepted here, but not by the connect and disconnect calls.
        if (m_journal != nullptr) m_journal->events << QStringLiteral("tabs removed");
        StandInServerViewManager::removeAllServerViews();
    }

    QList<ConnectInfo> connected;

private:
    Journal* m_journal = nullptr;
};

// Brings up no library. It keeps the callbacks it was given, so a test can call them itself, as if
// an event had arrived.
class TestEvtConverter : public EvtConverterSeam {
public:
    explicit TestEvtConverter(Journal* journal) : m_journal(journal) {}
    void create(const MainWindowLibraryCallbacks& c, const QString& logFolder) override {
        callbacks = c;
        // The parameter hides the member of the same name, hence the explicit this.
        this->logFolder = logFolder;
        m_journal->events << QStringLiteral("library created");
    }
    void destroy() override { m_journal->events << QStringLiteral("library destroyed"); }

    MainWindowLibraryCallbacks callbacks;
    QString logFolder;

private:
    Journal* m_journal;
};

// Starts no thread, so stopAndWait() returns at once; the journal shows where both calls fall
// among those to the other services.
class TestKeyBindings : public KeyBindingsSeam {
public:
    explicit TestKeyBindings(Journal* journal) : m_journal(journal) {}
    void start() override { m_journal->events << QStringLiteral("hotkeys started"); }
    void stopAndWait() override { m_journal->events << QStringLiteral("hotkeys stopped"); }

private:
    Journal* m_journal;
};

// A plug-in host made of three tables: menu entries, plug-in names and disabled items. They are
// independent, so an entry added for an id does not make findPlugin() know that id.
class TestPlugins : public PluginMenuSource {
public:
    explicit TestPlugins(Journal* journal) : m_journal(journal) {}
    ~TestPlugins() override { clearRegistry(); }

    bool hasHost() const override { return true; }
    // The hash is returned by value, but its entries are pointers to the same objects; a copy must
    // not be used after clearRegistry().
    QHash<QString, PluginMenuSet> menuRegistry() const override { return registry; }
    bool findPlugin(const QString& id, QString* name) const override {
        // For an unknown id `name` is left untouched; a null `name` asks only whether the plug-in
        // exists.
        if (!names.contains(id)) return false;
        if (name != nullptr) *name = names.value(id);
        return true;
    }
    // Items are enabled unless their pair of plug-in id and item number is listed, so a test names
    // only the exceptions.
    bool isMenuItemEnabled(const QString& id, int item) const override { return !disabled.contains({id, item}); }
    void loadAllPlugins() override { m_journal->events << QStringLiteral("plugins loaded"); }
    void unloadAllPlugins() override { m_journal->events << QStringLiteral("plugins unloaded"); }
    void rebuildPluginMenus() override {}

    // Appends to the list for this plug-in and type, creating the plug-in's set on first use. The
    // ids are also stored in the entry's data, so that an entry can be traced back to its plug-in
    // and item.
    void addEntry(const QString& id, int type, int item, const QString& text) {
        auto* entry = new PluginMenuEntry;
        entry->text = text;
        entry->data.insert(QStringLiteral("id"), item);
        entry->data.insert(QStringLiteral("type"), type);
        entry->data.insert(QStringLiteral("pluginID"), id);
        registry[id].menus[type].append(entry);
        m_owned.append(entry);
    }
    void clearRegistry() {
        // The registry lets go of the pointers before the entries are deleted, so it never holds
        // dangling ones. Names and disabled items are kept.
        registry.clear();
        qDeleteAll(m_owned);
        m_owned.clear();
    }

    QHash<QString, PluginMenuSet> registry;
    QHash<QString, QString> names;
    QSet<QPair<QString, int>> disabled;

private:
    Journal* m_journal;
    QList<PluginMenuEntry*> m_owned;
};

// Bookmark calls are not journaled: connections by bookmark go to `connected` under the label,
// those by id to `byUuid`.
class TestBookmarks : public BookmarksSeam {
public:
    QList<Bookmark> getAutoconnectBookmarks() override { return autoconnect; }
    void connectBookmark(const Bookmark& bookmark, bool newTab) override {
        connected.append(qMakePair(bookmark.label, newTab));
    }
    void connectToBookmark(const QUuid& uuid, bool newTab) override { byUuid.append(qMakePair(uuid, newTab)); }
    // With makeManagers a plain window stands in for the manager; each one
    // made is listed.
    QWidget* createBookmarksManager() override {
        if (!makeManagers) return nullptr;
        // Made without a parent, so whoever asked for it has to delete it. The guarded pointer in
        // `managers` turns null then, which lets a test count both the windows made and those
        // still alive.
        auto* manager = new QWidget;
        managers.append(manager);
        return manager;
    }

    // The bookmark question; `offer` stands for what happens while it is
    // open and for the answer.
    bool offerBookmark(QWidget*, const ConnectInfo&, int, const QUuid&) override { return offer ? offer() : false; }

    std::function<bool()> offer;
    QList<Bookmark> autoconnect;
    bool makeManagers = false;
    QList<QPointer<QWidget>> managers;
    QList<QPair<QString, bool>> connected;
    QList<QPair<QUuid, bool>> byUuid;
};

// The first identity is the default one. With an empty list, createDefaultIdentity() makes
// "Default" the answer of getDefaultIdentityName(); with a filled list it is appended and the
// default stays as it was.
class TestIdentities : public IdentitySeam {
public:
    QStringList getIdentityList() const override { return identities; }
    void createDefaultIdentity(const QString& nickname) override {
        identities << QStringLiteral("Default");
        defaultNickname = nickname;
        ++created;
    }
    QString getDefaultIdentityName() const override { return identities.value(0); }
    // The identity name is ignored: each identity has the nickname last passed to
    // createDefaultIdentity().
    QString getNickname(const QString&) const override { return defaultNickname; }

    QStringList identities;
    QString defaultNickname;
    int created = 0;
};

class TestStatusModel : public StatusModelSeam {
public:
    QStringList awayPresets() const override { return presets; }
    QStringList presets;
};

// A kind without a default gives an empty name. Creating one changes the later answers for that
// kind, and `created` keeps the order and any repeats.
class TestProfiles : public ProfileSeam {
public:
    QString getDefaultProfile(const QString& kind) const override { return defaults.value(kind); }
    void createDefaultProfile(const QString& kind, const QString& name) override {
        created << kind;
        defaults.insert(kind, name);
    }
    QHash<QString, QString> defaults;
    QStringList created;
};

class TestPermissions : public PermissionsSeam {
public:
    bool advancedPermissions() const override { return advanced; }
    bool advanced = false;
};
