/*
 * Keeps records in memory beside the stored bookmark rows. An update usually changes the records
 * first, then the matching rows through updateRows or BookmarksStorage::updateRow, and then emits
 * a signal. buildMenu loads the records and retires the old ones; menu actions carry raw pointers
 * to them, so a record pointer must not be kept across a rebuild. A click runs from its slot
 * through connectBookmark to connectWithValues, which replaces names that no longer exist, may
 * report them (rewriting rows and rebuilding the menu on the way) and finally emits the request.
 * Whatever needs the main window or its tabs goes through BookmarksHost.
 */
#include "bookmarks.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QSettings>
#include <QStyle>
#include <QTimer>

#include <cstdlib>
#include <cstring>

#include "bookmarkshost.h"
#include "bookmarksinfodialog.h"
#include "bookmarksmenu.h"
#include "bookmarksstorage.h"
#include "connectdialogsources.h"
#include "foundation/configlocation.h"
#include "foundation/iconmanager.h"
#include "foundation/passwordconfigfile.h"
#include "foundation/uilog.h"
#include "foundation/settings/settingsdatabase.h"

#include <vmxplugin/vmxplugin_definitions.h>

namespace {

constexpr unsigned int kErrorOk = 0;
constexpr unsigned int kErrorInvalidParameter = 0x602;
const char* const kChannel = "Bookmarks";
// Last resort when neither the bookmark nor its identity yields a nickname, so that neither a new
// default entry nor a connection request carries an empty one.
const QString kFallbackNickname = QStringLiteral("VocameshUser");

// An empty function means the system clock. The reference lets setClockForTesting replace the
// stored function, and the local static is constructed on first use, whatever the order of other
// static objects.
std::function<QDateTime()>& statisticsClock() {
    static std::function<QDateTime()> c;
    return c;
}
QDateTime now() { return statisticsClock() ? statisticsClock()() : QDateTime::currentDateTime(); }

void logLine(int level, const QString& text) { uilog::write(level, text, QLatin1String(kChannel)); }

}  // namespace

bool Bookmarks::isCachedIconFile(const QString& path) {
    // The stored path is outside input (another copy or an edited store may
    // have written it): only regular files inside the cache folder, links
    // resolved, are shown.
    if (path.isEmpty()) return false;
    const QFileInfo file(path);
    if (!file.isFile()) return false;
    // configPath() is joined without a separator, so it has to end in one. canonicalFilePath() is
    // empty when the folder does not exist; without the test for that below, the prefix would
    // shrink to "/" and match every absolute Unix path.
    const QString cache = QFileInfo(ConfigLocation::configPath() + QStringLiteral("cache")).canonicalFilePath();
    const QString real = file.canonicalFilePath();
    // The appended slash keeps sibling folders out: with the cache at /c/cache, /c/cache/a.png
    // passes and /c/cache2/a.png does not.
    return !cache.isEmpty() && real.startsWith(cache + QLatin1Char('/'));
}

namespace {

// The path is checked whenever an icon is made, so an icon file that has since left the cache
// folder falls back to the icon manager's icon.
QIcon bookmarkIcon(const QString& path) {
    if (Bookmarks::isCachedIconFile(path)) return QIcon(path);
    return IconManager::getInstanceData();
}

// Keeps the actions and records of a replaced menu until control is back in
// the event loop: a rebuild may run from inside an entry's own click.
class RetiredMenuItems : public QObject {
public:
    // The actions are child objects and go with the QObject base. The records have no such parent
    // and must be deleted here, since buildMenu has already dropped them from m_bookmarks.
    ~RetiredMenuItems() override { qDeleteAll(records); }
    QList<Bookmark*> records;
};

// Returns references, so the strings must be static. An unknown kind gives the empty string, which
// renameProfile takes as "no row key to rewrite".
const QString& profileKey(const QString& kind) {
    static const QString capture = QStringLiteral("CaptureProfile"), playback = QStringLiteral("PlaybackProfile"),
                         hotkeys = QStringLiteral("HotkeyProfile"), none;
    if (kind == QLatin1String("Capture")) return capture;
    if (kind == QLatin1String("Playback")) return playback;
    if (kind == QLatin1String("Hotkeys")) return hotkeys;
    return none;
}

// strdup allocates with malloc, which the plug-in's free() requires; memory from new would not do.
char* copyText(const QString& text) { return strdup(text.toUtf8().constData()); }

// Builds one level of the tree and recurses for folders. `entries` is flat: an entry's parent is
// an index into it, or -1 at the top. With folder A at 0 (parent -1), bookmark X at 1 (parent 0)
// and bookmark Y at 2 (parent -1), the call for -1 gives A and Y, and A's sub-list, made by the
// call for 0, gives X. Siblings keep their stored order. All texts are copied, so the result does
// not depend on `entries` afterwards.
PluginBookmarkList* pluginList(const std::vector<BookmarksStorage::Entry>& entries, int parent) {
    QList<size_t> children;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].parent == parent) children << i;
    const size_t n = static_cast<size_t>(children.size());
    // The header holds room for one item; the block is 32 + 24 * n bytes.
    static_assert(sizeof(PluginBookmarkItem) == 24 && sizeof(PluginBookmarkList) == 32, "plug-in layout");
    // The zeroed block makes an empty folder a valid list: n = 0 gives 32 bytes with itemcount 0.
    // Null is returned only when the allocation fails.
    auto* list = static_cast<PluginBookmarkList*>(calloc(1, 32 + 24 * n));
    if (!list) return nullptr;
    list->itemcount = static_cast<int32_t>(n);
    for (size_t k = 0; k < n; ++k) {
        const BookmarksStorage::Entry& e = entries[children[static_cast<qsizetype>(k)]];
        PluginBookmarkItem& item = list->items[k];
        item.name = copyText(e.isFolder ? e.name : e.bookmark->name);
        item.isFolder = e.isFolder ? 1 : 0;
        // isFolder tells the reader which member of target is set. The recursion gets the folder's
        // position in `entries`, not its position k among its siblings, because parent refers to
        // the former.
        if (e.isFolder)
            item.target.folder = pluginList(entries, static_cast<int>(children[static_cast<qsizetype>(k)]));
        else
            item.target.uuid = copyText(e.bookmark->uuid.toString());
    }
    return list;
}

}  // namespace

namespace {
// Not owned: whoever installs a host keeps it alive while it is installed. Setting null brings
// back the built-in fallback, so current() has an object to return either way.
BookmarksHost* g_installedHost = nullptr;
}  // namespace

BookmarksHost& BookmarksHost::current() {
    static BookmarksHost fallback;
    return g_installedHost ? *g_installedHost : fallback;
}

void BookmarksHost::setCurrent(BookmarksHost* host) { g_installedHost = host; }

// Creates the menu and its two fixed actions but loads nothing. Until buildMenu has run, the menu
// is empty and the queries find no bookmark.
Bookmarks::Bookmarks() : QObject(nullptr) {
    qRegisterMetaType<Bookmark*>("Bookmark*");
    m_pMenu = new BookmarksMenu(tr("&Bookmarks"));
    m_pAddToBookmarksAction = new QAction(IconManager::getIcon(QStringLiteral("16x16_bookmark_add.png")),
                                          tr("&Add to Bookmarks"), this);
    m_pManageBookmarksAction =
        new QAction(IconManager::getSizedIcon(QStringLiteral("bookmark_manager.png")), tr("&Manage Bookmarks"), this);
    m_pManageBookmarksAction->setStatusTip(tr("Manage bookmarks"));
    m_pManageBookmarksAction->setShortcut(QKeySequence(tr("Ctrl+B")));

    // QMenu also emits triggered for actions in its submenus, so this one connection serves
    // entries inside folders too. It equally delivers the add and manage actions, which is why the
    // slots test the action's data.
    connect(m_pMenu, &QMenu::triggered, this, &Bookmarks::onBookmarkAction);
    connect(m_pMenu, &BookmarksMenu::triggeredMiddle, this, &Bookmarks::onBookmarkActionInNewTab);
    connect(m_pMenu, &BookmarksMenu::editBookmark, this, &Bookmarks::onEditBookmarkAction);
    // The signal has two overloads; qOverload<> picks the one without a uuid, which opens the
    // manager with no particular bookmark named.
    connect(m_pManageBookmarksAction, &QAction::triggered, this, qOverload<>(&Bookmarks::bookmarksManagerRequest));
    connect(m_pAddToBookmarksAction, &QAction::triggered, this, &Bookmarks::onAddBookmark);
}

Bookmarks::~Bookmarks() {
    // The menu has no parent and must be deleted here. The manage action is a child of this object
    // and goes with the QObject base; the add action is one too, but deleting it early takes it
    // off the child list, so it is not deleted twice.
    qDeleteAll(m_bookmarks);
    m_bookmarks.clear();
    delete m_pMenu;
    delete m_pAddToBookmarksAction;
}

void Bookmarks::setClockForTesting(std::function<QDateTime()> c) { statisticsClock() = std::move(c); }

// ---- menu ----

void Bookmarks::buildMenu(bool withDefaultEntry) {
    // Replaces the whole menu and all records at once. Record pointers obtained earlier, from
    // findBookmark or bookmarks() for instance, have to be fetched again afterwards: the old
    // records now belong to `retired` and are deleted with it.
    auto* retired = new RetiredMenuItems;
    retired->records = m_bookmarks;
    m_bookmarks.clear();
    auto retire = [retired](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            menu->removeAction(action);
            // Only actions owned by the menu are handed over. The add and manage actions belong to
            // this object, so they are merely taken out and can be added again below.
            if (action->parent() == menu) action->setParent(retired);
        }
    };
    retire(m_pMenu);
    for (BookmarksMenu* folder : std::as_const(m_folderMenus)) {
        retire(folder);
        // Deferred like `retired`, because the click that led to this rebuild may have come from
        // an entry inside this very folder.
        folder->deleteLater();
    }
    m_folderMenus.clear();
    retired->deleteLater();

    m_pMenu->addAction(m_pAddToBookmarksAction);
    m_pMenu->addAction(m_pManageBookmarksAction);
    m_pMenu->addSeparator();

    // The test is for the table, not for its entries: a table that exists but yields none gives a
    // menu with just the fixed actions, and the default entry does not come back.
    if (!SettingsDatabase::instance()->exists(BookmarksStorage::table(), QString())) {
        if (!withDefaultEntry) return;
        createDefaultEntry();
        // Built from the stored entry, unless it could not be stored.
        if (!SettingsDatabase::instance()->exists(BookmarksStorage::table(), QString())) return;
    }

    std::vector<BookmarksStorage::Entry> entries = BookmarksStorage::load();
    // Runs parallel to `entries`: menus[i] is the submenu made for folder i, and stays null where
    // entry i is a bookmark.
    QList<QMenu*> menus(static_cast<qsizetype>(entries.size()), nullptr);
    const QIcon folderIcon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    for (size_t i = 0; i < entries.size(); ++i) {
        BookmarksStorage::Entry& e = entries[i];
        // Relies on a folder standing before its contents. Entry 0, a folder with parent -1, goes
        // into the main menu and fills menus[0]; entry 1 with parent 0 then finds its submenu
        // there.
        QMenu* parent = e.parent < 0 ? m_pMenu : menus.at(e.parent);
        if (e.isFolder) {
            auto* folder = new BookmarksMenu(e.name, parent);
            folder->setIcon(folderIcon);
            parent->addMenu(folder);
            m_folderMenus << folder;
            menus[static_cast<qsizetype>(i)] = folder;
            continue;
        }
        // Ownership passes from the loaded entry to m_bookmarks. Without release() the record
        // would die with `entries` when this method returns, leaving the action's pointer
        // dangling.
        Bookmark* record = e.bookmark.release();
        m_bookmarks << record;
        auto* action = new QAction(parent);
        // Doubled ampersands show as one, and the leading single one makes the first letter the
        // shortcut: "R&D" becomes "&R&&D" and is shown as R&D, with R as its key.
        action->setText(QStringLiteral("&") + QString(record->name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setIcon(bookmarkIcon(record->serverIconPath));
        // The click slots and updateServerIcon recognise a bookmark's action by this data. It is a
        // plain pointer and keeps nothing alive.
        action->setData(QVariant::fromValue(record));
        parent->addAction(action);
    }
}

void Bookmarks::createDefaultEntry() {
    const ConnectDialogSources& sources = ConnectDialogSources::current();
    // Writes to storage only and adds no record; buildMenu loads the entry back like any other.
    BookmarksStorage::Node node;
    Bookmark& b = node.bookmark;
    b.uuid = QUuid::createUuid();
    b.name = BookmarksStorage::defaultEntryName();
    b.address = BookmarksStorage::defaultPublicHost();
    b.port = BookmarksStorage::kDefaultPort;
    // As the bookmark manager's new bookmark: the default identity, its
    // nickname and its phonetic nickname.
    b.identity = sources.defaultIdentityName();
    // Both nicknames are looked up by the identity chosen above, so the identity must be set
    // first.
    b.nick = sources.nickname(b.identity);
    if (b.nick.isEmpty()) b.nick = kFallbackNickname;
    b.phoneticsNickname = sources.phoneticNickname(b.identity);
    b.captureProfile = sources.defaultProfile(QStringLiteral("Capture"));
    b.playbackProfile = sources.defaultProfile(QStringLiteral("Playback"));
    b.hotkeyProfile = sources.defaultProfile(QStringLiteral("Hotkeys"));
    BookmarksStorage::save({node});
}

// ---- queries ----

Bookmark* Bookmarks::findBookmark(const QUuid& uuid) const {
    // A null uuid names no bookmark, so it must not match a record that happens to carry a null
    // one.
    if (uuid.isNull()) return nullptr;
    for (Bookmark* b : m_bookmarks)
        if (b->uuid == uuid) return b;
    return nullptr;
}

// Text that does not parse gives a null uuid, so malformed text ends in the same "not found" as an
// unknown uuid.
Bookmark* Bookmarks::findByText(const QString& uuidText) const { return findBookmark(QUuid::fromString(uuidText)); }

QString Bookmarks::getServerUID(const QString& uuidText) const {
    const Bookmark* b = findByText(uuidText);
    // Empty both for an unknown bookmark and for one whose server identity has not been learnt;
    // callers cannot tell the two apart here.
    return b ? b->serverUid : QString();
}

QList<QPair<QString, QUuid>> Bookmarks::getBookmarkList() const {
    QList<QPair<QString, QUuid>> out;
    for (const Bookmark* b : m_bookmarks) out << qMakePair(b->name, b->uuid);
    return out;
}

QList<Bookmark*> Bookmarks::getAutoconnectBookmarks() const {
    QList<Bookmark*> out;
    for (Bookmark* b : m_bookmarks)
        if (b->autoconnect) out << b;
    return out;
}

bool Bookmarks::hasBookmark(const QString& name, const QString& address, quint16 port) const {
    // Either test is enough: an equal name matches whatever its address, and a different name
    // still matches when both address and port are equal. The same address on another port is a
    // different server.
    for (const Bookmark* b : m_bookmarks)
        if (b->name == name || (b->address == address && b->port == port)) return true;
    return false;
}

namespace {

// Two rules apply. Passwords, nickname and default channel are filled in only where the request
// has none, so what the caller gave wins. Profiles, identity, sound pack and the query client flag
// are overwritten, even with empty values. The names are not checked for existence here, and the
// request's bookmarkUuid is left as it came.
void completeRequest(ConnectInfo& request, const Bookmark& b) {
    if (request.serverPassword.isEmpty()) request.serverPassword = b.serverPassword;
    if (request.nickname.isEmpty()) request.nickname = b.nick;
    if (request.defaultChannel.isEmpty()) request.defaultChannel = b.defaultChannel;
    if (request.defaultChannelPassword.isEmpty()) request.defaultChannelPassword = b.defaultChannelPassword;
    request.captureProfile = b.captureProfile;
    request.playbackProfile = b.playbackProfile;
    request.hotkeyProfile = b.hotkeyProfile;
    request.identity = b.identity;
    request.soundPack = b.soundPack;
    request.showServerQueryClients = b.showServerQueryClients;
}

}  // namespace

bool Bookmarks::completeFromBookmark(ConnectInfo& request, const QString& name) const {
    // Without an address and port there is nothing to match, and the request is returned
    // unchanged, as it is whenever the result is false.
    if (request.address.isEmpty() || request.port == 0) return false;
    for (const Bookmark* b : m_bookmarks) {
        if (b->address != request.address || b->port != request.port) continue;
        // An empty name accepts any bookmark of that address and port. When several fit, the first
        // in menu loading order wins.
        if (!name.isEmpty() && b->name != name) continue;
        completeRequest(request, *b);
        return true;
    }
    return false;
}

bool Bookmarks::completeFromBookmarkByServerUID(ConnectInfo& request, const QString& serverUid) const {
    // Address and port must be filled in but are not compared: the match rests on the server's
    // identity alone, so a request that reaches the server under another address still finds its
    // bookmark.
    if (request.address.isEmpty() || request.port == 0) return false;
    for (const Bookmark* b : m_bookmarks) {
        if (b->serverUid != serverUid) continue;
        completeRequest(request, *b);
        return true;
    }
    return false;
}

// ---- connecting ----

unsigned int Bookmarks::connectToBookmark(const QUuid& uuid, bool newTab, ServerViewBase* target) {
    if (uuid.isNull()) {
        logLine(2, QStringLiteral("Failed to connect to server, missing bookmark uuid. Please adjust your hotkeys!"));
        return kErrorInvalidParameter;
    }
    const Bookmark* b = findBookmark(uuid);
    if (!b) {
        logLine(2, QStringLiteral("Failed to find bookmark for ") + uuid.toString());
        return kErrorInvalidParameter;
    }
    // kErrorOk says that the bookmark was found. The connection may still be declined, for an
    // invalid port or an empty address, without this being returned.
    connectBookmark(b, newTab, target);
    return kErrorOk;
}

void Bookmarks::connectBookmark(const Bookmark* bookmark, bool newTab, ServerViewBase* target) {
    if (!bookmark) return;
    if (bookmark->invalidPort) {
        logLine(2, QStringLiteral("Bookmark has an invalid port, not connecting: ") + bookmark->name);
        return;
    }
    connectWithValues(*bookmark, newTab, target);
}

void Bookmarks::connectWithValues(Bookmark v, bool newTab, ServerViewBase* target) {
    if (v.address.isEmpty()) return;
    // Tested again although connectBookmark has done so with a log line, because callers may come
    // here directly with values of their own.
    if (v.invalidPort) return;
    const ConnectDialogSources& sources = ConnectDialogSources::current();
    UnresolvedProperties unresolved;

    // With no identity at all there would be nothing to fall back on below, so one is made from
    // the bookmark's nickname first. The list is then asked for afresh, not reused from before.
    if (sources.identityList().isEmpty()) BookmarksHost::current().createDefaultIdentity(v.nick);
    QString identity = v.identity;
    // An empty identity is passed on as it is and not reported. A named one that is gone is
    // replaced: with "Work" missing and "Default" as the default, the request gets "Default" and
    // the pair ("Work", "Default") is noted.
    if (!identity.isEmpty() && !sources.identityList().contains(identity)) {
        identity = sources.defaultIdentityName();
        unresolved.insert(Identity, qMakePair(v.identity, identity));
    }
    QString nickname = v.nick;
    // Uses the identity after its replacement, so the nickname belongs to the identity that will
    // really connect.
    if (nickname.isEmpty()) nickname = sources.nickname(identity);
    if (nickname.isEmpty()) nickname = kFallbackNickname;

    QString soundPack = v.soundPack;
    // Three cases: no pack named takes the current one, an installed pack is kept, and a pack that
    // is not installed is cleared. Unlike identities and profiles, a missing pack is not reported.
    if (!soundPack.isEmpty()) {
        bool installed = false;
        for (const auto& pack : sources.soundPacks()) installed = installed || pack.folder == soundPack;
        if (!installed) soundPack.clear();
    } else {
        soundPack = sources.currentSoundPack();
    }

    ConnectInfo request;
    request.address = v.address;
    request.port = v.port;
    request.requestedPort = 0;
    request.nickname = nickname;
    request.phoneticNickname = v.phoneticsNickname;
    request.serverPassword = v.serverPassword;
    request.label = v.name;
    request.captureProfile = v.captureProfile;
    request.playbackProfile = v.playbackProfile;
    request.hotkeyProfile = v.hotkeyProfile;
    request.defaultChannel = v.defaultChannel;
    request.defaultChannelPassword = v.defaultChannelPassword;
    request.identity = identity;
    request.privilegeKey = v.token;
    request.bookmarkUuid = v.uuid;
    request.soundPack = soundPack;
    request.showServerQueryClients = v.showServerQueryClients;
    request.defaultChannelId = v.channelId;

    // `name` points into `request`, so a replacement lands directly in the request that is emitted
    // below.
    struct ProfileCheck {
        QString kind;
        QString* name;
        UnresolvedKind unresolvedKind;
    };
    for (const ProfileCheck& p : {ProfileCheck{QStringLiteral("Playback"), &request.playbackProfile, PlaybackProfile},
                                  ProfileCheck{QStringLiteral("Capture"), &request.captureProfile, CaptureProfile},
                                  ProfileCheck{QStringLiteral("Hotkeys"), &request.hotkeyProfile, HotkeyProfile}}) {
        // An empty profile name is left empty and counts as resolved; only a name that its kind's
        // list does not contain is replaced.
        if (p.name->isEmpty() || sources.profileNames(p.kind).contains(*p.name)) continue;
        const QString used = sources.defaultProfile(p.kind);
        unresolved.insert(p.unresolvedKind, qMakePair(*p.name, used));
        *p.name = used;
    }

    if (!unresolved.isEmpty()) {
        // Values that belong to no loaded record leave this null, and the notice then speaks of
        // the bookmark without a name. The lookup must come before the report, which may rebuild
        // the menu.
        const Bookmark* record = findBookmark(request.bookmarkUuid);
        reportUnresolvedProperties(unresolved, record ? record->name : QString());
    }
    emit connectToBookmarkRequest(request, newTab, target);
}

QString Bookmarks::unresolvedPropertiesText(const UnresolvedProperties& properties, const QString& bookmarkName) {
    // Handed to tr() as the count, so that a translation can choose between singular and plural
    // forms.
    const int n = static_cast<int>(properties.size());
    QString text = bookmarkName.isEmpty()
                       ? tr("<p>The bookmark has (an) unresolved property(s).</p>", nullptr, n)
                       : tr("<p>The bookmark <strong>%1</strong> has (an) unresolved property(s).</p>", nullptr, n)
                             .arg(bookmarkName.toHtmlEscaped());
    text += QStringLiteral("<ul style=\"margin-left:-25;\">");
    // QMap iterates by key, so the lines come in the order of UnresolvedKind: identity, capture,
    // playback, hotkeys.
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        QString line;
        switch (it.key()) {
        case Identity:
            line = tr("<li>The identity \"%1\" could not be found. Using \"%2\".</li>");
            break;
        case CaptureProfile:
            line = tr("<li>The capture profile \"%1\" could not be found. Using \"%2\".</li>");
            break;
        case PlaybackProfile:
            line = tr("<li>The playback profile \"%1\" could not be found. Using \"%2\".</li>");
            break;
        default:
            line = tr("<li>The hotkey profile \"%1\" could not be found. Using \"%2\".</li>");
            break;
        }
        // Both names in one pass: a "%2" inside the first name stays text.
        text += line.arg(it.value().first.toHtmlEscaped(), it.value().second.toHtmlEscaped());
    }
    text += QStringLiteral("</ul>") + tr("<p>Your bookmark has been automatically adjusted.</p>");
    return text;
}

void Bookmarks::reportUnresolvedProperties(const UnresolvedProperties& properties, const QString& bookmarkName) {
    SettingsDatabase* db = SettingsDatabase::instance();
    // Also governs the rewriting below. With the flag off, or without a main window, the
    // substitutes go into the current request alone; the rows keep the missing names, and the next
    // connection finds them missing again.
    if (!BookmarksStorage::readFlag(
            db->getValue(QStringLiteral("Ask"), QStringLiteral("BookmarkPropertyInfo"), QStringLiteral("true"))
                .toString()))
        return;
    QWidget* window = BookmarksHost::current().mainWindow();
    if (!window) return;
    const QString text = unresolvedPropertiesText(properties, bookmarkName);
    // Works on names, not on the one bookmark that was opened: every row that uses a missing name
    // gets the substitute.
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        const QString missing = it.value().first, used = it.value().second;
        switch (it.key()) {
        case Identity:
            changeIdentity(missing, used);
            break;
        case CaptureProfile:
            renameProfile(QStringLiteral("Capture"), missing, used);
            break;
        case PlaybackProfile:
            renameProfile(QStringLiteral("Playback"), missing, used);
            break;
        default:
            renameProfile(QStringLiteral("Hotkeys"), missing, used);
            break;
        }
    }
    // show() returns at once, so the connection request goes out while the notice is still open.
    auto* dialog = new BookmarkInfoDialog(text, window);
    dialog->show();
}

// ---- slots ----

void Bookmarks::onBookmarkAction(QAction* action) {
    // Actions that are not bookmarks, such as "Manage Bookmarks", hold no Bookmark* and are
    // ignored here; their own connections handle them.
    if (action && action->data().canConvert<Bookmark*>()) connectBookmark(action->data().value<Bookmark*>(), false, nullptr);
}

void Bookmarks::onBookmarkActionInNewTab(QAction* action) {
    if (action && action->data().canConvert<Bookmark*>()) connectBookmark(action->data().value<Bookmark*>(), true, nullptr);
}

void Bookmarks::onEditBookmarkAction(QAction* action) {
    if (!action || !action->data().canConvert<Bookmark*>()) return;
    const Bookmark* b = action->data().value<Bookmark*>();
    // Passes the uuid as text, not the record, which a rebuild might delete while the receiver
    // still uses it.
    if (b) emit bookmarksManagerRequest(b->uuid.toString());
}

void Bookmarks::onAddBookmark() {
    if (BookmarksHost::current().mainWindow()) BookmarksHost::current().addCurrentServerAsBookmark();
}

// ---- updates ----

void Bookmarks::updateRows(const std::function<bool(const QHash<QString, QString>&)>& match,
                           const std::function<void(QHash<QString, QString>&)>& change) {
    // `match` judges the row as stored, not the record in memory, so callers test both separately.
    // Rows that do not match are left as read.
    for (const QString& key : BookmarksStorage::rowKeys()) {
        // Each row is read afresh, so keys another running copy wrote stay.
        BookmarksStorage::updateRow(key, [&](QHash<QString, QString>& row) {
            if (match(row)) change(row);
        });
    }
}

void Bookmarks::setServerUID(uint64 handlerId, const QString& serverUid, const QUuid& bookmarkUuid) {
    const std::optional<ConnectInfo> tab = BookmarksHost::current().serverTabConnectInfo(handlerId);
    if (!BookmarksHost::current().mainWindow() || !tab) return;
    QSet<QString> changed;
    // The bookmark used for the connection is announced even if its record already had this
    // identity or its address differs from the tab's.
    if (!bookmarkUuid.isNull()) changed << bookmarkUuid.toString();
    bool any = false;
    for (Bookmark* b : std::as_const(m_bookmarks)) {
        // Every bookmark of the same address and port learns the identity, not just the one used.
        // Records that already have it are skipped, and if no record changes, no row is rewritten.
        if (b->address == tab->address && b->port == tab->requestedPort && b->serverUid != serverUid) {
            b->serverUid = serverUid;
            changed << b->uuid.toString();
            any = true;
        }
    }
    if (any) {
        const QString port = QString::number(tab->requestedPort);
        updateRows(
            [&](const QHash<QString, QString>& row) {
                bool present = row.contains(QStringLiteral("Port"));
                bool invalid = false;
                // Ports are compared as numbers. A row whose port readPort marks as invalid is not
                // matched, so a malformed entry cannot take on this server's identity.
                const quint16 p = BookmarksStorage::readPort(row.value(QStringLiteral("Port")), present, 0, &invalid);
                return !invalid && row.value(QStringLiteral("Address")) == tab->address && p == tab->requestedPort;
            },
            [&](QHash<QString, QString>& row) { row.insert(QStringLiteral("ServerUID"), serverUid); });
    }
    // Goes out even when nothing was rewritten; the set is then empty or holds just the
    // connection's own bookmark.
    emit serverUIDChanged(changed, serverUid);
}

void Bookmarks::updateServerIcon(const QUuid& uuid, const QString& path) {
    Bookmark* record = findBookmark(uuid);
    if (!record) return;
    // Storage is touched only for a new path, whereas the menu icons below are set again in either
    // case.
    if (record->serverIconPath != path) {
        record->serverIconPath = path;
        setServerIcon(record);
    }
    // The bookmarks of the same server share its icon. A bookmark that has
    // never learnt its server's identity shares it with nobody: every such
    // bookmark has the same empty identity, whatever server it names.
    const QString serverUid = record->serverUid;
    for (QAction* action : m_pMenu->actions()) {
        // Passes over separators, submenus and the fixed actions, none of which holds a record.
        if (!action->data().canConvert<Bookmark*>()) continue;
        const Bookmark* b = action->data().value<Bookmark*>();
        if (b && (b == record || (!serverUid.isEmpty() && b->serverUid == serverUid)))
            action->setIcon(bookmarkIcon(path));
    }
}

void Bookmarks::setServerIcon(const Bookmark* record) {
    if (!record) return;
    const QString serverUid = record->serverUid, path = record->serverIconPath;
    // An empty path removes the key instead of storing an empty value, so a row without an icon
    // looks the same whether it lost one or never had one.
    const auto change = [&](QHash<QString, QString>& row) {
        if (path.isEmpty())
            row.remove(QStringLiteral("ServerIconPath"));
        else
            row.insert(QStringLiteral("ServerIconPath"), path);
    };
    // Without the server's identity only this bookmark's own row (see above).
    if (serverUid.isEmpty())
        BookmarksStorage::updateRow(record->uuid.toString(), change);
    else
        updateRows([&](const QHash<QString, QString>& row) { return row.value(QStringLiteral("ServerUID")) == serverUid; },
                   change);
    // Sent with an empty server identity when only the bookmark's own row was written.
    emit serverIconChanged(serverUid, path);
}

void Bookmarks::updateDefaultChannelPath(const QString& serverUid, const QString& channelPath, quint64 channelId) {
    // An empty identity names no server (every bookmark not yet connected has it).
    if (serverUid.isEmpty()) return;
    // The channel id is the fixed point and the path follows it: if a bookmark holds id 7 and
    // "Lobby/Old", a call with "Lobby/New" and 7 stores "Lobby/New". updateDefaultChannelId works
    // the other way round.
    bool any = false;
    for (Bookmark* b : std::as_const(m_bookmarks)) {
        if (b->serverUid == serverUid && b->channelId == channelId) {
            b->defaultChannel = channelPath;
            any = true;
        }
    }
    // The records decide whether the rows are visited at all, which spares a pass over the whole
    // table when no bookmark is concerned.
    if (!any) return;
    updateRows(
        [&](const QHash<QString, QString>& row) {
            return row.value(QStringLiteral("ServerUID")) == serverUid &&
                   BookmarksStorage::readNumber(row.value(QStringLiteral("ChannelID"))) == channelId;
        },
        [&](QHash<QString, QString>& row) { row.insert(QStringLiteral("DefaultChannel"), channelPath); });
}

void Bookmarks::updateDefaultChannelId(const QString& serverUid, const QString& channelPath, quint64 channelId) {
    if (serverUid.isEmpty()) return;
    // Here the path is the fixed point: a bookmark holding "Lobby" and id 7, called with "Lobby"
    // and 12, gets id 12. A later change of path is then found by 12, so the two updates depend on
    // each other's result.
    bool any = false;
    for (Bookmark* b : std::as_const(m_bookmarks)) {
        if (b->serverUid == serverUid && b->defaultChannel == channelPath) {
            b->channelId = channelId;
            any = true;
        }
    }
    if (!any) return;
    updateRows(
        [&](const QHash<QString, QString>& row) {
            return row.value(QStringLiteral("ServerUID")) == serverUid &&
                   row.value(QStringLiteral("DefaultChannel")) == channelPath;
        },
        [&](QHash<QString, QString>& row) { row.insert(QStringLiteral("ChannelID"), QString::number(channelId)); });
}

void Bookmarks::setSoundPackForAll(const QString& soundPack) {
    for (Bookmark* b : std::as_const(m_bookmarks)) b->soundPack = soundPack;
    // The match accepts every row, and insert adds the key where it was absent, so bookmarks
    // without a pack of their own get this one too.
    updateRows([](const QHash<QString, QString>&) { return true; },
               [&](QHash<QString, QString>& row) { row.insert(QStringLiteral("SoundPack"), soundPack); });
}

void Bookmarks::setPhoneticsNickname(const QString& uuidText, const QString& phoneticsNickname) {
    Bookmark* b = findByText(uuidText);
    if (!b) return;
    b->phoneticsNickname = phoneticsNickname;
    // The row is written only when its value differs (and then announced).
    const QHash<QString, QString> stored = BookmarksStorage::readRow(uuidText);
    // An empty map means there is no row to update. The record above has been changed even so.
    if (stored.isEmpty() || stored.value(QStringLiteral("PhoneticsNickname")) == phoneticsNickname) return;
    const bool written = BookmarksStorage::updateRow(uuidText, [&](QHash<QString, QString>& row) {
        row.insert(QStringLiteral("PhoneticsNickname"), phoneticsNickname);
    });
    if (written) emit phoneticsNicknameChanged(uuidText, phoneticsNickname);
}

void Bookmarks::setNickname(const QString& uuidText, const QString& nickname) {
    Bookmark* b = findByText(uuidText);
    if (!b) return;
    b->nick = nickname;
    // Unlike the phonetic nickname, this is written without comparing first and announced whatever
    // updateRow returns.
    BookmarksStorage::updateRow(uuidText,
                                [&](QHash<QString, QString>& row) { row.insert(QStringLiteral("Nick"), nickname); });
    emit nicknameChanged(uuidText, nickname);
}

void Bookmarks::removeToken(const QString& uuidText) {
    Bookmark* b = findByText(uuidText);
    if (!b) return;
    b->token.clear();
    const bool written = BookmarksStorage::updateRow(uuidText, [&](QHash<QString, QString>& row) {
        // The token can stand in two places: the secrets file, under a prefix made from the row's
        // Order, and the row itself. Order is taken from the row just read, since it decides which
        // secret is removed. Without a secrets file only the row's key goes.
        if (QSettings* secrets = PasswordConfigFile::settings()) {
            secrets->remove(BookmarksStorage::secretsPrefix(row.value(QStringLiteral("Order"))) + QStringLiteral("Token"));
            secrets->sync();
        }
        row.remove(QStringLiteral("Token"));
    });
    if (written) emit tokenRemoved(uuidText);
}

void Bookmarks::changeIdentity(const QString& oldName, const QString& newName) {
    bool used = false;
    for (Bookmark* b : std::as_const(m_bookmarks)) {
        if (b->identity == oldName) {
            b->identity = newName;
            used = true;
        }
    }
    if (used) {
        const ConnectDialogSources& sources = ConnectDialogSources::current();
        // Looked up once for the new identity, before the rows are visited. The stored nicknames
        // follow the identity only where it has them: if it has no phonetic nickname, each row
        // keeps its own.
        const QString nick = sources.nickname(newName), phonetic = sources.phoneticNickname(newName);
        updateRows([&](const QHash<QString, QString>& row) { return row.value(QStringLiteral("Identity")) == oldName; },
                   [&](QHash<QString, QString>& row) {
                       row.insert(QStringLiteral("Identity"), newName);
                       if (!nick.isEmpty()) row.insert(QStringLiteral("Nick"), nick);
                       if (!phonetic.isEmpty()) row.insert(QStringLiteral("PhoneticsNickname"), phonetic);
                   });
    }
    // The rows are already rewritten at this point; without a main window, just the tabs and the
    // signal are left out.
    if (!BookmarksHost::current().mainWindow()) return;
    BookmarksHost::current().renameIdentityInTabs(oldName, newName);
    emit identityChanged(oldName, newName);
}

void Bookmarks::deleteIdentity(const QString& name) {
    bool used = false;
    for (const Bookmark* b : std::as_const(m_bookmarks)) used = used || b->identity == name;
    if (used) {
        // The default is read at the time of the call. If `name` is itself still the default, the
        // rows are given the same name back.
        const QString replacement = ConnectDialogSources::current().defaultIdentityName();
        updateRows([&](const QHash<QString, QString>& row) { return row.value(QStringLiteral("Identity")) == name; },
                   [&](QHash<QString, QString>& row) { row.insert(QStringLiteral("Identity"), replacement); });
    }
    emit identityDeleted(name);
}

void Bookmarks::renameProfile(const QString& kind, const QString& oldName, const QString& newName) {
    // A kind without a row key skips the rewriting, but the menu is still rebuilt and the signal
    // still sent.
    const QString& key = profileKey(kind);
    // The contains() test keeps an empty old name from matching rows that lack the key.
    if (!key.isEmpty())
        updateRows([&](const QHash<QString, QString>& row) { return row.contains(key) && row.value(key) == oldName; },
                   [&](QHash<QString, QString>& row) { row.insert(key, newName); });
    // The records are not edited one by one: the rebuild reloads them with the new name. It also
    // replaces every record, so a caller must not use a record pointer after this call.
    buildMenu();
    emit profileRenamed(kind, oldName, newName);
}

void Bookmarks::onConnectionEstablished(uint64 /*handlerId*/, const ConnectInfo& request) {
    Bookmark* b = findBookmark(request.bookmarkUuid);
    if (!b) return;
    // Counted when the connection is made; its duration is added separately by addConnectedTime.
    ++b->count;
    b->last = now();
    saveStatistics(b);
}

void Bookmarks::addConnectedTime(const QUuid& uuid, qint64 seconds) {
    Bookmark* b = findBookmark(uuid);
    if (!b || seconds < 1) return;
    // Keeps the figures consistent when time arrives for a bookmark with no counted connection: 90
    // seconds on a fresh record give count 1, the present time as last and a total of 90. For a
    // record already counted, only the total grows.
    if (b->count == 0) b->count = 1;
    if (!b->last.isValid()) b->last = now();
    b->total += static_cast<quint64>(seconds);
    saveStatistics(b);
    logLine(4, QStringLiteral("Disconnect, total time: ") + QString::number(seconds) + QStringLiteral(" - ") +
                   QString::number(b->total));
}

void Bookmarks::saveStatistics(const Bookmark* b) {
    if (!b) return;
    const QString uuidText = b->uuid.toString();
    // Writes the record's running values, not increments, so the record must be updated before
    // this call.
    const bool written = BookmarksStorage::updateRow(uuidText, [&](QHash<QString, QString>& row) {
        row.insert(QStringLiteral("Count"), QString::number(b->count));
        row.insert(QStringLiteral("Last"), BookmarksStorage::dateTimeText(b->last));
        row.insert(QStringLiteral("Total"), QString::number(b->total));
    });
    // Announced only once the row is written, so listeners do not show figures that storage lacks.
    if (written) emit statisticsChanged(uuidText, b->count, b->last, b->total);
}

// ---- plug-ins ----

PluginBookmarkList* Bookmarks::buildPluginBookmarkList() { return pluginList(BookmarksStorage::load(), -1); }
