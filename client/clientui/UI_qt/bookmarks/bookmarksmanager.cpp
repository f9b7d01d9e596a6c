/*
 * Runs the window that edits the bookmark tree: a row's values sit in item roles of a source
 * model, the view shows them through a proxy, and the form works on the current row. Selecting a
 * row fills the form, and the fields' slots write edits straight into that row's roles; the
 * bookmark storage changes only when the whole tree is saved. Stored rows carry a snapshot of what
 * was saved, and comparing rows with their snapshots, together with a count, decides whether
 * closing must ask. Signals of the Bookmarks service update the same items while the window is
 * open. Indexes from the view belong to the proxy and must be mapped before they reach the source
 * model.
 */
#include "bookmarksmanager.h"

#include "shell/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHash>
#include <QLinearGradient>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QShortcut>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolTip>
#include <QUrl>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "bookmarks.h"
#include "bookmarkshost.h"
#include "bookmarksmanagermodel.h"
#include "bookmarksmanagerproxymodel.h"
#include "bookmarksroles.h"
#include "bookmarksstorage.h"
#include "bookmarkstreeview.h"
#include "connectdialogsources.h"
#include "widgets/dialogprompts.h"
#include "foundation/bbcodetext.h"
#include "foundation/serveraddress.h"
#include "foundation/iconmanager.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "textlimits.h"
#include "foundation/settings/settingsdatabase.h"
#include "ui_bookmarksmanager.h"
#include "widgets/windowcloseshortcut.h"

#include <vmxclient/vmxclient.h>
#include <vmxplugin/vmxplugin_definitions.h>

namespace {

// Has two uses: in m_savedItemCount it says that OK has stored everything and closing must not
// ask, and as the result of countUnchangedItems it says that some row differs from its snapshot.
// No real row count comes near it.
constexpr quint32 kAfterOk = 0xFFFFFFFF;
constexpr int kLabelLimit = 94;
constexpr int kNicknameLimit = 30;
constexpr int kMinNickname = 3;
// Servers from this build on take a default channel by id as well.
constexpr quint64 kChannelIdBuild = 1321515271;
// Holds, only while "Sort by Name" moves them, each top-level row's place
// in the sorted order; above every role the items keep.
constexpr int kSortPlaceRole = Qt::UserRole + 64;
const QString kFallbackNickname = QStringLiteral("VocameshUser");

// Null gives an empty text on purpose: a top-level row has no parent item, so its snapshot holds
// an empty parent uuid, and the later comparison gets the same empty text.
QString uuidOf(const QStandardItem* item) { return item ? item->data(UuidRole).toString() : QString(); }
// Null and an item without the role both count as "not a folder", so callers may pass the current
// item without testing it first.
bool isFolder(const QStandardItem* item) { return item && item->data(IsFolderRole).toInt() == 1; }

// An item without a port, such as a folder, gives the default port rather than 0, which keeps the
// address field from being treated as having a bad port.
unsigned int portOf(const QStandardItem* item) {
    bool ok = false;
    const unsigned int port = item->data(PortRole).toUInt(&ok);
    return ok ? port : BookmarksStorage::kDefaultPort;
}

// A tab is on the bookmark's server only when it is connected and both
// know an identity: an unconnected or disconnected tab has none, and so has
// a bookmark never connected, and two empty identities are no match (the
// field took the empty channel path of a tab that had no channel).
bool isConnectedTo(const BookmarksHost::ServerTab& tab, const QString& serverUid) {
    return tab.established && !serverUid.isEmpty() && tab.serverUid == serverUid;
}

// QStandardItem::parent() is null for a top-level row, although its siblings hang under the
// model's invisible root. Reaching the address cell of such a row works only through that root.
QStandardItem* parentOrRoot(QStandardItem* item) {
    QStandardItem* parent = item->parent();
    return parent ? parent : item->model()->invisibleRootItem();
}

// The stored path is opened as an icon only when the service recognises it as one of its cached
// icon files; another path, or an empty one, gives the stock icon.
QIcon iconFor(const QString& path) {
    if (Bookmarks::isCachedIconFile(path)) return QIcon(path);
    return IconManager::getInstanceData();
}

// "host:port" as the address field takes it; a number too large for a port
// is kept (capped to 32 bits) so that it shows as invalid.
void parseAddress(const QString& typed, QString* address, unsigned int* port) {
    QString s = typed.simplified();
    const QUrl url(s);
    if (!url.scheme().isEmpty() && s.contains(QLatin1String("://"))) s = s.mid(s.indexOf(QLatin1String("://")) + 3);
    // "[v6 address]:port" and a bare IPv6 address keep their colons and are
    // stored without brackets; other text is split at ":", and with one
    // part or more than two the whole text is the address.
    const serveraddress::Split split = serveraddress::split(s);
    // Exactly two parts mean host and port, so "myhost:9000" goes on below. A text with more
    // colons and no brackets is kept whole with the default port, so the last group of an IPv6
    // address is not taken for a port.
    if (!split.bracketed && split.parts.size() != 2) {
        *address = split.parts.size() > 2 ? s : split.host;
        *port = BookmarksStorage::kDefaultPort;
        return;
    }
    *address = split.host;
    // Text that is no number falls back to the default port. "myhost:70000" keeps 70000, and
    // "myhost:5000000000" becomes 4294967295, which still shows as invalid instead of wrapping
    // round to a port that looks usable.
    bool ok = false;
    const quint64 value = split.portText.toULongLong(&ok, 10);
    *port = !ok ? BookmarksStorage::kDefaultPort
                : static_cast<unsigned int>(qMin<quint64>(value, std::numeric_limits<unsigned int>::max()));
}

// A port no connection can use is kept as a number (so that a save stores
// what was typed) and blocks connecting.
void setPort(Bookmark& b, unsigned int port) {
    // The check has to come before the cast to 16 bits: 70000 would be cut to 4464 and pass as an
    // ordinary port. Here it ends up as invalidPortValue 70000 with port 0, and bookmarkRow turns
    // that back into the number typed.
    b.invalidPort = BookmarksManager::isInvalidPort(port);
    b.invalidPortValue = b.invalidPort ? port : 0;
    b.port = b.invalidPort ? 0 : static_cast<quint16>(port);
}

// The copy comes from strdup, so whoever receives the list owns it and must release it with
// free(). The temporary UTF-8 bytes live until the end of this statement, long enough to be
// copied.
char* copyText(const QString& text) { return strdup(text.toUtf8().constData()); }

}  // namespace

BookmarksManager::BookmarksManager(QWidget* parent) : ImprovedWidget(parent, kProgramWindowFlags), m_ui(new Ui::BookmarksManager) {
    // setupUi also connects the slots named on_<widget>_<signal> by their names, which is why most
    // of them have no connect() here. Renaming a form widget or such a slot breaks the link
    // without a compile error.
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_bookmark_manager.png")));

    m_ui->advancedWidget->hide();
    m_ui->phoneticNicknameLineEdit->setMaxLength(kNicknameLimit);
    m_ui->labelEdit->setMaxLength(kLabelLimit);
    for (QLineEdit* edit : {m_ui->labelEdit, m_ui->nicknameEdit, m_ui->phoneticNicknameLineEdit})
        textlimits::guardWholeCharacters(edit);
    m_ui->newBookmarkButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_bookmark_add.png")));
    m_ui->newBookmarkFolderButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_bookmark_add_folder.png")));
    m_ui->removeBookmarkButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_bookmark_remove.png")));
    m_ui->makeCurrentChannelDefaultToolButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_check_update.png")));
    m_ui->moreButton->invertArrows();

    QLinearGradient gradient(0, 0, 0, m_ui->bookmarksTopFrame->height());
    gradient.setCoordinateMode(QGradient::ObjectMode);
    // In ObjectMode the coordinates are fractions of the painted object, so (0, 1) is its bottom
    // edge at whatever height. The pixel height given to the constructor would stretch the
    // gradient far beyond the frame.
    gradient.setFinalStop(0, 1);
    gradient.setColorAt(0.0, QColor(80, 92, 120));
    gradient.setColorAt(0.08, QColor(133, 147, 174));
    gradient.setColorAt(0.32, QColor(88, 107, 140));
    gradient.setColorAt(1.0, QColor(111, 128, 170));
    QPalette framePalette = m_ui->bookmarksTopFrame->palette();
    // All three colour groups get the brush; otherwise the frame would change its look as soon as
    // the window loses the focus or is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        framePalette.setBrush(group, QPalette::Window, QBrush(gradient));
    m_ui->bookmarksTopFrame->setPalette(framePalette);
    m_ui->bookmarksTopFrame->setAutoFillBackground(true);

    m_ui->treeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui->treeView, &QWidget::customContextMenuRequested, this, &BookmarksManager::onTreeContextMenu);

    // The actions are made once, belong to the window and are put into each new context menu, so a
    // menu that is deleted on closing does not take them along.
    auto action = [this](const char* icon, const QString& text, void (BookmarksManager::*slot)()) {
        auto* a = new QAction(IconManager::getIcon(QLatin1String(icon)), text, this);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_pAddBookmarkAction = action("16x16_bookmark_add.png", tr("Add Bookmark"), &BookmarksManager::on_newBookmarkButton_clicked);
    m_pAddFolderAction =
        action("16x16_bookmark_add_folder.png", tr("Add Folder"), &BookmarksManager::on_newBookmarkFolderButton_clicked);
    m_pDuplicateAction =
        action("16x16_bookmark_duplicate.png", tr("Duplicate"), &BookmarksManager::onDuplicateCurrentBookmark);
    m_pDeleteAction = action("16x16_bookmark_remove.png", tr("Delete"), &BookmarksManager::on_removeBookmarkButton_clicked);
    m_pConnectAction = action("16x16_connect.png", tr("Connect"), &BookmarksManager::onContextConnect);
    m_pConnectInNewTabAction =
        action("16x16_connect.png", tr("Connect in New Tab"), &BookmarksManager::onContextConnectNewTab);
    m_pSortByNameAction = action("16x16_bookmark_manager.png", tr("Sort by Name"), &BookmarksManager::onSortByName);

    // The form starts disabled and the boxes are filled before the tree has a model. Adding the
    // first entry to an empty combo box changes its index and runs the slot, and at this point
    // there is no row that it could overwrite.
    setFormEnabled(false, false);
    fillCombos();

    m_pModel = new BookmarksManagerModel(this);
    m_pModel->setColumnCount(2);
    m_pModel->setItemPrototype(new QStandardItem);
    m_pProxyModel = new BookmarksManagerProxyModel(this);
    m_pProxyModel->setSortCaseSensitivity(Qt::CaseInsensitive);
    // Never re-sorted behind the user's back (Qt 6's default): what is
    // added, dropped or renamed stays where the user put it.
    m_pProxyModel->setDynamicSortFilter(false);
    m_pProxyModel->setSourceModel(m_pModel);
    m_ui->treeView->setModel(m_pProxyModel);
    m_ui->treeView->setDragDropMode(QAbstractItemView::InternalMove);
    m_ui->treeView->setDefaultDropAction(Qt::MoveAction);

    loadBookmarks();
    m_ui->treeView->expandAll();

    connect(m_ui->treeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &BookmarksManager::onCurrentChanged);
    connect(m_ui->treeView, &QAbstractItemView::doubleClicked, this, &BookmarksManager::onDoubleClicked);
    connect(m_ui->treeView, &BookmarksTreeView::middleClicked, this, &BookmarksManager::onMiddleClicked);
    m_pModel->setHorizontalHeaderLabels({tr("Name"), tr("Address")});
    m_ui->nicknameEdit->setMaxLength(kNicknameLimit);

    Bookmarks* service = Bookmarks::instance();
    connect(service, &Bookmarks::statisticsChanged, this, &BookmarksManager::onStatisticsChanged);
    connect(service, &Bookmarks::serverIconChanged, this, &BookmarksManager::onServerIconChanged);
    connect(service, &Bookmarks::serverUIDChanged, this, &BookmarksManager::onServerUIDChanged);
    connect(service, &Bookmarks::phoneticsNicknameChanged, this, &BookmarksManager::onPhoneticsNicknameChanged);
    connect(service, &Bookmarks::profileRenamed, this, &BookmarksManager::onProfileRenamed);
    connect(service, &Bookmarks::tokenRemoved, this, &BookmarksManager::onTokenRemoved);
    connect(service, &Bookmarks::identityChanged, this, &BookmarksManager::onIdentityChanged);
    connect(service, &Bookmarks::identityDeleted, this, &BookmarksManager::onIdentityDeleted);
    connect(service, &Bookmarks::nicknameChanged, this, &BookmarksManager::onNicknameChanged);
    connect(m_ui->defaultChannelEdit, &DefaultChannelLineEdit::channelPathDropped, this,
            &BookmarksManager::onDefaultChannelPathDropped);
    // The hotkeys take the label once, when the edit is finished; the tree row itself follows each
    // keystroke in on_labelEdit_textEdited.
    connect(m_ui->labelEdit, &QLineEdit::editingFinished, this, &BookmarksManager::onLabelEditRenamed);

    new WindowCloseShortcut(this);
    auto* ok = new QShortcut(QKeySequence(Qt::Key_Return), this);
    // With window context the key works from whichever field has the focus. Only the main Return
    // key is bound; the keypad's key is Qt::Key_Enter, a different code.
    ok->setContext(Qt::WindowShortcut);
    connect(ok, &QShortcut::activated, this, &BookmarksManager::on_okButton_clicked);

    if (m_pModel->rowCount() > 0) {
        makeCurrent(m_pModel->item(m_pModel->rowCount() - 1, 0));
        m_ui->treeView->setFocus();
    }

    // The expanded state is kept under the object name, the same key the destructor saves it with,
    // so a changed object name loses the stored state.
    m_ui->moreButton->restoreState(objectName());
    if (!restoreGeometry()) resize(width(), 500);
}

BookmarksManager::~BookmarksManager() {
    m_ui->moreButton->saveState(objectName());
    // The form's widgets go after this object has stopped being a manager;
    // a field losing the focus then (editingFinished) must reach no slot.
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

BookmarksTreeView* BookmarksManager::treeView() const { return m_ui->treeView; }

QStandardItem* BookmarksManager::currentItem() const { return m_ui->treeView->currentItem(); }

void BookmarksManager::makeCurrent(QStandardItem* item) {
    if (!item) return;
    // The view knows only proxy indexes. An index taken straight from the source model belongs to
    // another model, and the view would not select the row.
    m_ui->treeView->setCurrentIndex(m_pProxyModel->mapFromSource(item->index()));
}

int BookmarksManager::viewRow(const QStandardItem* item) const {
    // The row as the view (and so the next save) orders it.
    const QModelIndex index = m_pProxyModel->mapFromSource(item->index());
    // takeSnapshot and isItemUnchanged both ask here, so they compare the same kind of row number.
    // The item's own row serves only when the proxy has no index for it.
    return index.isValid() ? index.row() : item->row();
}

// ---- form ----

void BookmarksManager::setFormEnabled(bool bookmark, bool folder) {
    // Called with (false, false) it locks the form, with (true, false) it opens all of it for a
    // bookmark, and with (false, true) it leaves only the label usable for a folder.
    for (QWidget* w : findChildren<QWidget*>()) {
        // The form's own fields, not those of a question box it holds.
        if (w->window() != this) continue;
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QComboBox*>(w))
            w->setEnabled(bookmark);
    }
    m_ui->autoconnectCheckBox->setEnabled(bookmark);
    m_ui->showServerQueryClientsCheckBox->setEnabled(bookmark);
    m_ui->makeCurrentChannelDefaultToolButton->setEnabled(bookmark);
    // Must come after the loop, which has just disabled the label field and its caption together
    // with the other fields.
    if (folder) {
        m_ui->labelEditLabel->setEnabled(true);
        m_ui->labelEdit->setEnabled(true);
    }
}

// Entries are appended without clearing the boxes, so a second call would list them twice. Entry 0
// of the profile and sound pack boxes stands for "nothing chosen" and is stored as an empty text,
// which the index slots rely on.
void BookmarksManager::fillCombos() {
    const ConnectDialogSources& sources = ConnectDialogSources::current();
    struct ProfileCombo {
        QComboBox* combo;
        const char* kind;
    };
    for (const ProfileCombo& p : {ProfileCombo{m_ui->captureComboBox, "Capture"},
                                  ProfileCombo{m_ui->playbackComboBox, "Playback"},
                                  ProfileCombo{m_ui->hotkeyComboBox, "Hotkeys"}}) {
        p.combo->addItem(tr("None"));
        p.combo->addItems(sources.profileNames(QLatin1String(p.kind)));
    }
    m_ui->soundPackComboBox->addItem(tr("Default"));
    // The folder goes along as item data, because it is what a bookmark stores and what
    // onCurrentChanged searches for; the display name is only for the eye.
    for (const ConnectDialogSources::SoundPack& pack : sources.soundPacks())
        m_ui->soundPackComboBox->addItem(pack.displayName, pack.folder);
    QStringList identities = sources.identityList();
    // Without an identity the box would stay empty and no row could be given one, so the host is
    // asked to create one and the list is read again.
    if (identities.isEmpty()) {
        BookmarksHost::current().createDefaultIdentity(QString());
        identities = sources.identityList();
    }
    m_ui->identityComboBox->addItems(identities);
}

// Puts the box on the item's stored profile. An empty name means "None" at index 0 and is left
// alone; only a name that the box no longer lists is replaced by the default profile.
void BookmarksManager::selectProfile(QComboBox* combo, QStandardItem* item, int role, const QString& kind) {
    const QString name = item->data(role).toString();
    int index = name.isEmpty() ? 0 : combo->findText(name, Qt::MatchExactly);
    if (index < 0) {
        // The profile is gone: the default takes its place, not as a user's edit.
        const QString fallback = ConnectDialogSources::current().defaultProfile(kind);
        // The replacement goes into the item and into its snapshot, so merely clicking a bookmark
        // whose profile has vanished does not make the window ask about unsaved changes. The next
        // save then stores the new name.
        item->setData(fallback, role);
        updateSnapshot(item, role, fallback);
        index = qMax(0, combo->findText(fallback, Qt::MatchExactly));
    }
    combo->setCurrentIndex(index);
}

void BookmarksManager::onCurrentChanged(const QModelIndex& current, const QModelIndex&) {
    if (!current.isValid()) return;
    QStandardItem* item = m_pModel->itemFromIndex(m_pProxyModel->mapToSource(current));
    // Only the name cell carries the roles. If the address cell was clicked, reading it directly
    // would show an empty bookmark.
    m_ui->treeView->toFirstColumn(item);
    if (!item) return;
    const bool folder = isFolder(item);
    setFormEnabled(!folder, folder);

    // setText() does not emit textEdited, so filling the text fields writes nothing back. The
    // check boxes and combo boxes do emit on a programmatic change, and their slots then write to
    // this same item, which is already the current one.
    m_ui->labelEdit->setText(item->data(NameRole).toString());
    m_ui->addressEdit->setText(addressWithPort(item->data(AddressRole).toString(), portOf(item)));
    showPortValidity(folder ? BookmarksStorage::kDefaultPort : portOf(item));
    m_ui->serverPasswordEdit->setText(item->data(ServerPasswordRole).toString());
    m_ui->defaultChannelEdit->setText(item->data(DefaultChannelRole).toString());
    m_ui->defaultChannelPasswordEdit->setText(item->data(DefaultChannelPasswordRole).toString());
    m_ui->autoconnectCheckBox->setChecked(item->data(AutoconnectRole).toBool());
    m_ui->showServerQueryClientsCheckBox->setChecked(item->data(ShowServerQueryClientsRole).toBool());

    // These are read before the combo boxes move. Selecting the identity below may run
    // on_identityComboBox_currentIndexChanged, which overwrites the item's nicknames with those of
    // the identity, and the bookmark's own would be lost.
    const QString nickname = item->data(NicknameRole).toString();
    const QString phonetic = item->data(PhoneticNicknameRole).toString();
    const QString token = item->data(TokenRole).toString();
    // A folder runs these too: its boxes then show a folder's own empty
    // choices, not the ones of the bookmark shown before it. A folder's
    // stored row holds only its name and place, so nothing written here
    // is stored or counts as a change.
    selectProfile(m_ui->captureComboBox, item, CaptureProfileRole, QStringLiteral("Capture"));
    selectProfile(m_ui->playbackComboBox, item, PlaybackProfileRole, QStringLiteral("Playback"));
    selectProfile(m_ui->hotkeyComboBox, item, HotkeyProfileRole, QStringLiteral("Hotkeys"));

    const QString pack = item->data(SoundPackRole).toString();
    int packIndex = 0;
    if (!pack.isEmpty()) {
        // Found by its folder, not by the name shown: two packs may share a
        // display name, and the first of them would replace the stored one.
        packIndex = m_ui->soundPackComboBox->findData(pack);
        if (packIndex < 0) {
            item->setData(QString(), SoundPackRole);
            updateSnapshot(item, SoundPackRole, QString());
            packIndex = 0;
        }
    }
    m_ui->soundPackComboBox->setCurrentIndex(packIndex);

    const QString identity = item->data(IdentityRole).toString();
    // Unlike a profile, an empty identity is not a choice of its own: it counts as missing and
    // gets the default identity.
    int identityIndex = identity.isEmpty() ? -1 : m_ui->identityComboBox->findText(identity, Qt::MatchExactly);
    if (identityIndex < 0) {
        const QString fallback = ConnectDialogSources::current().defaultIdentityName();
        item->setData(fallback, IdentityRole);
        // The snapshot takes the fallback too, so showing the row is not counted as an edit by the
        // user.
        updateSnapshot(item, IdentityRole, fallback);
        identityIndex = qMax(0, m_ui->identityComboBox->findText(fallback, Qt::MatchExactly));
    }
    m_ui->identityComboBox->setCurrentIndex(identityIndex);

    // The identity slot above may have replaced them.
    item->setData(nickname, NicknameRole);
    item->setData(phonetic, PhoneticNicknameRole);
    m_ui->nicknameEdit->setText(textlimits::leftWhole(nickname, kNicknameLimit));
    m_ui->phoneticNicknameLineEdit->setText(textlimits::leftWhole(phonetic, kNicknameLimit));
    // Setting the text by code fires neither editing signal, so the red marking is worked out by
    // hand for the row now shown.
    on_nicknameEdit_editingFinished();
    m_ui->tokenLineEdit->setText(token);
}

void BookmarksManager::showPortValidity(unsigned int port) {
    // Starting from the application's palette removes an earlier red: a valid port simply sets
    // this unchanged palette again.
    QPalette palette = QApplication::palette();
    if (isInvalidPort(port)) {
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, m_ui->addressEdit->backgroundRole(), Qt::red);
    }
    m_ui->addressEdit->setPalette(palette);
}

void BookmarksManager::on_labelEdit_textEdited(const QString& text) {
    QStandardItem* item = currentItem();
    if (!item) return;
    // The row's visible text goes through markTextDirection, while NameRole keeps the plain name.
    // The role is what is stored and what snapshots compare, so code that needs the name must not
    // read the item's text.
    const QString name = text.simplified();
    item->setText(markTextDirection(name));
    item->setData(name, NameRole);
}

void BookmarksManager::onLabelEditRenamed() {
    QStandardItem* item = currentItem();
    if (!item) return;
    BookmarksHost::current().renameBookmarkInHotkeys(uuidOf(item), m_ui->labelEdit->text());
}

void BookmarksManager::on_addressEdit_textEdited(const QString& text) {
    QStandardItem* item = currentItem();
    if (!item) return;
    // The address is shown by the sibling cell in column 1, which holds no roles. Typing
    // "myhost:9000" puts that text into the cell, while the name cell gets "myhost" as AddressRole
    // and 9000 as PortRole.
    parentOrRoot(item)->child(item->row(), 1)->setText(text.simplified());
    QString address;
    unsigned int port = 0;
    parseAddress(text, &address, &port);
    item->setData(address, AddressRole);
    item->setData(port, PortRole);
    showPortValidity(port);
}

void BookmarksManager::on_nicknameEdit_textEdited(const QString& text) {
    QStandardItem* item = currentItem();
    if (!item) return;
    item->setData(text, NicknameRole);
    // Below three characters the marking waits until the field is left, so a name just begun does
    // not turn red at once: "ab" changes no colour, and "abc" runs the check and clears an earlier
    // red.
    if (text.size() >= kMinNickname) on_nicknameEdit_editingFinished();
}

void BookmarksManager::on_nicknameEdit_editingFinished() {
    QStandardItem* item = currentItem();
    if (item == nullptr) return;
    QPalette palette = QApplication::palette();
    if (item && !isFolder(item)) {
        // Blanks at the ends do not count: "  ab " has five characters but only two after
        // trimming, so it is invalid. checkNicknames applies the same rule, so a row marked here
        // is one that blocks Apply and OK.
        const bool invalid = m_ui->nicknameEdit->text().trimmed().size() < kMinNickname;
        QStandardItem* parent = parentOrRoot(item);
        // Both cells of the row are coloured, and an empty brush takes the colour away again once
        // the name is long enough.
        for (int column = 0; column < 2; ++column)
            if (QStandardItem* cell = parent->child(item->row(), column))
                cell->setData(invalid ? QBrush(Qt::red) : QBrush(), Qt::BackgroundRole);
        if (invalid)
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                palette.setColor(group, m_ui->nicknameEdit->backgroundRole(), Qt::red);
    }
    m_ui->nicknameEdit->setPalette(palette);
}

namespace {
// Does nothing for a null item, which lets the short slots below pass currentItem() directly, and
// onServerUIDChanged pass the result of a search that may find nothing.
template <typename T>
void setRole(QStandardItem* item, int role, const T& value) {
    if (item) item->setData(value, role);
}
}  // namespace

void BookmarksManager::on_phoneticNicknameLineEdit_textEdited(const QString& text) {
    setRole(currentItem(), PhoneticNicknameRole, text);
}
void BookmarksManager::on_serverPasswordEdit_textEdited(const QString& text) {
    setRole(currentItem(), ServerPasswordRole, text);
}
void BookmarksManager::on_defaultChannelPasswordEdit_textEdited(const QString& text) {
    setRole(currentItem(), DefaultChannelPasswordRole, text);
}
void BookmarksManager::on_tokenLineEdit_textEdited(const QString& text) { setRole(currentItem(), TokenRole, text); }
void BookmarksManager::on_showServerQueryClientsCheckBox_toggled(bool checked) {
    setRole(currentItem(), ShowServerQueryClientsRole, checked);
}

void BookmarksManager::on_autoconnectCheckBox_toggled(bool checked) {
    QStandardItem* item = currentItem();
    // Filling the form for a folder unticks the box when the bookmark shown
    // before was ticked; followed for the folder, that would give the folder
    // a bookmark's statistics tool tip and font.
    if (!item || isFolder(item)) return;
    // The role has to be written first, because the font and the tool tip below are both worked
    // out from it.
    item->setData(checked, AutoconnectRole);
    updateFont(item);
    updateStatisticsToolTip(item);
}

// Choosing another identity replaces the bookmark's two nicknames with those of that identity. It
// also runs when onCurrentChanged moves the box by code, which is why that method puts the
// bookmark's own nicknames back afterwards.
void BookmarksManager::on_identityComboBox_currentIndexChanged(int) {
    QStandardItem* item = currentItem();
    if (!item) return;
    const QString identity = m_ui->identityComboBox->currentText();
    const ConnectDialogSources& sources = ConnectDialogSources::current();
    const QString nickname = textlimits::leftWhole(sources.nickname(identity), kNicknameLimit);
    const QString phonetic = textlimits::leftWhole(sources.phoneticNickname(identity), kNicknameLimit);
    // The values go into the roles directly, since setting the fields below emits no textEdited
    // and would leave the item with the old nicknames.
    item->setData(identity, IdentityRole);
    item->setData(nickname, NicknameRole);
    item->setData(phonetic, PhoneticNicknameRole);
    m_ui->nicknameEdit->setText(nickname);
    m_ui->phoneticNicknameLineEdit->setText(phonetic);
    on_nicknameEdit_editingFinished();
}

namespace {
void setProfileRole(QStandardItem* item, QComboBox* combo, int index, int role) {
    if (!item) return;
    // Index 0 is the "None" entry and -1 means no selection; both are stored as an empty name,
    // never as the translated word. Otherwise a change of language would leave a profile name that
    // no longer exists.
    item->setData(index <= 0 ? QString() : combo->itemText(index), role);
}
}  // namespace

void BookmarksManager::on_captureComboBox_currentIndexChanged(int index) {
    setProfileRole(currentItem(), m_ui->captureComboBox, index, CaptureProfileRole);
}
void BookmarksManager::on_playbackComboBox_currentIndexChanged(int index) {
    setProfileRole(currentItem(), m_ui->playbackComboBox, index, PlaybackProfileRole);
}
void BookmarksManager::on_hotkeyComboBox_currentIndexChanged(int index) {
    setProfileRole(currentItem(), m_ui->hotkeyComboBox, index, HotkeyProfileRole);
}
void BookmarksManager::on_soundPackComboBox_currentIndexChanged(int index) {
    QStandardItem* item = currentItem();
    if (!item) return;
    // The stored value is the pack's folder from the item data, not the text shown; entry 0,
    // "Default", is stored as an empty text.
    item->setData(index >= 1 ? m_ui->soundPackComboBox->itemData(index).toString() : QString(), SoundPackRole);
}

QString BookmarksManager::addressWithPort(const QString& address, unsigned int port) {
    return serveraddress::join(address, port);
}

void BookmarksManager::updateFont(QStandardItem* item) const {
    // The font starts from the window's own, not from the item's, so clearing the autoconnect box
    // brings the row back from bold to normal.
    QFont font = this->font();
    if (item->data(AutoconnectRole).toBool()) font.setWeight(QFont::Bold);
    item->setFont(font);
}

// Builds the whole tip anew from the roles, so it has to be called after each change of the
// statistics or of autoconnect. Missing values read as a count of 0, an empty date and a time of
// 0, which is what a new or duplicated bookmark shows.
void BookmarksManager::updateStatisticsToolTip(QStandardItem* item) const {
    const QDateTime last = item->data(LastConnectedRole).toDateTime();
    QString text = QStringLiteral("<table style=\"white-space:nowrap;\">") +
                   tr("<tr><td>Connection Count:</td><td style=\"font-weight:bold\">%1</td></tr>"
                      "<tr><td>Last Connected:</td><td style=\"font-weight:bold\">%2</td></tr>"
                      "<tr><td>Total Time on Server:</td><td style=\"font-weight:bold\">%3</td></tr>")
                       .arg(QString::number(item->data(ConnectionCountRole).toUInt()),
                            last.isValid() ? QLocale().toString(last, QLocale::ShortFormat) : QString(),
                            formatTimeSpan(item->data(TotalTimeRole).toULongLong()));
    if (item->data(AutoconnectRole).toBool())
        text += tr("<tr><td>Connect on Startup:</td><td style=\"font-weight:bold\">True</td></tr>");
    text += QStringLiteral("</table>");
    item->setToolTip(text);
}

// ---- rows ----

QList<QStandardItem*> BookmarksManager::folderRow(const QString& name) const {
    auto* item = new QStandardItem(style()->standardIcon(QStyle::SP_DirIcon), markTextDirection(name));
    item->setData(name, NameRole);
    item->setData(1, IsFolderRole);
    // A folder gets a new uuid each time its row is built, also when the tree is loaded, and
    // writeItems passes only its name and children on. It therefore identifies the folder within
    // this window, where snapshots use it as the parent's key, and not across sessions.
    item->setData(QUuid::createUuid().toString(), UuidRole);
    item->setDropEnabled(true);
    auto* address = new QStandardItem;
    // Only the folder's name cell takes drops. Rows dropped on the address cell would become
    // children of column 1, where the searches and the save, which walk column 0, never look.
    address->setDropEnabled(false);
    return {item, address};
}

// Writes the fields of a bookmark into the roles that bookmarkFromItem reads back. A new field has
// to be added in both places, or it disappears when the tree is saved.
QList<QStandardItem*> BookmarksManager::bookmarkRow(const Bookmark& b) const {
    auto* item = new QStandardItem(iconFor(b.serverIconPath), markTextDirection(b.name));
    // A bookmark must not accept drops: rows nested under it would be left out of the save,
    // because writeItems descends only into folders.
    item->setDropEnabled(false);
    // Undoes the split made by setPort: an unusable port comes from invalidPortValue, so 70000 is
    // shown as 70000 and not as the 0 kept in b.port.
    const unsigned int port = b.invalidPort ? static_cast<unsigned int>(qMin<quint64>(
                                                  b.invalidPortValue, std::numeric_limits<unsigned int>::max()))
                                            : b.port;
    item->setData(0, IsFolderRole);
    item->setData(b.name, NameRole);
    item->setData(b.uuid.toString(), UuidRole);
    item->setData(b.serverUid, ServerUidRole);
    item->setData(b.address, AddressRole);
    item->setData(port, PortRole);
    item->setData(b.nick, NicknameRole);
    item->setData(b.phoneticsNickname, PhoneticNicknameRole);
    item->setData(b.identity, IdentityRole);
    item->setData(b.serverPassword, ServerPasswordRole);
    item->setData(b.defaultChannel, DefaultChannelRole);
    item->setData(b.defaultChannelPassword, DefaultChannelPasswordRole);
    item->setData(b.captureProfile, CaptureProfileRole);
    item->setData(b.playbackProfile, PlaybackProfileRole);
    item->setData(b.autoconnect, AutoconnectRole);
    item->setData(b.showServerQueryClients, ShowServerQueryClientsRole);
    item->setData(b.hotkeyProfile, HotkeyProfileRole);
    item->setData(b.soundPack, SoundPackRole);
    item->setData(b.count, ConnectionCountRole);
    item->setData(b.last, LastConnectedRole);
    item->setData(qulonglong(b.total), TotalTimeRole);
    item->setData(b.token, TokenRole);
    item->setData(b.serverIconPath, ServerIconPathRole);
    // The role is left unset for an id of 0; bookmarkFromItem reads an unset role as 0, so "no id"
    // survives the round trip.
    if (b.channelId != 0) item->setData(qulonglong(b.channelId), ChannelIdRole);
    // Tool tip and font are derived from the roles, so both calls have to follow the setData lines
    // above.
    updateStatisticsToolTip(item);
    updateFont(item);
    auto* address = new QStandardItem(addressWithPort(b.address, port));
    address->setDropEnabled(false);
    return {item, address};
}

// Takes the values as they stand in the row, edits not yet saved included. Saving uses it, and so
// does connecting, so a bookmark can be tried out before Apply.
Bookmark BookmarksManager::bookmarkFromItem(const QStandardItem* item) {
    Bookmark b;
    b.uuid = QUuid::fromString(item->data(UuidRole).toString());
    b.name = item->data(NameRole).toString();
    b.address = item->data(AddressRole).toString();
    setPort(b, portOf(item));
    b.nick = item->data(NicknameRole).toString();
    b.phoneticsNickname = item->data(PhoneticNicknameRole).toString();
    b.identity = item->data(IdentityRole).toString();
    b.serverPassword = item->data(ServerPasswordRole).toString();
    b.defaultChannel = item->data(DefaultChannelRole).toString();
    b.defaultChannelPassword = item->data(DefaultChannelPasswordRole).toString();
    b.channelId = item->data(ChannelIdRole).toULongLong();
    b.captureProfile = item->data(CaptureProfileRole).toString();
    b.playbackProfile = item->data(PlaybackProfileRole).toString();
    b.hotkeyProfile = item->data(HotkeyProfileRole).toString();
    b.autoconnect = item->data(AutoconnectRole).toBool();
    b.showServerQueryClients = item->data(ShowServerQueryClientsRole).toBool();
    b.serverUid = item->data(ServerUidRole).toString();
    b.token = item->data(TokenRole).toString();
    b.serverIconPath = item->data(ServerIconPathRole).toString();
    b.soundPack = item->data(SoundPackRole).toString();
    b.count = item->data(ConnectionCountRole).toUInt();
    b.last = item->data(LastConnectedRole).toDateTime();
    b.total = item->data(TotalTimeRole).toULongLong();
    return b;
}

// Places a new row relative to the current one and makes it current. The row goes to the end of
// the top level without a current row, into a current folder, or next to the current row;
// `asSibling` forces the last even for a folder.
void BookmarksManager::insertItemRow(const QList<QStandardItem*>& row, bool asSibling) {
    if (row.isEmpty()) return;
    QStandardItem* current = currentItem();
    if (!current) {
        m_pModel->appendRow(row);
    } else if (asSibling || !isFolder(current)) {
        // Inserted directly below the current row under the same parent: with row 2 current the
        // new one becomes row 3 and the later ones move down.
        parentOrRoot(current)->insertRow(current->row() + 1, row);
    } else {
        current->appendRow(row);
        // The folder is opened so that the new row, which is about to become the current one, can
        // be seen.
        m_ui->treeView->expand(m_pProxyModel->mapFromSource(current->index()));
    }
    makeCurrent(row.first());
    m_ui->labelEdit->setFocus();
}

void BookmarksManager::on_newBookmarkFolderButton_clicked() {
    const QString base = tr("New Folder");
    // The number comes from how many names already start this way: with none the folder is "New
    // Folder", with that one present it is "New Folder 2", and with both it is "New Folder 3".
    const auto n = m_ui->treeView->findItemsStartingWith(base, m_pModel->invisibleRootItem()).size();
    insertItemRow(folderRow(n == 0 ? base : tr("New Folder %1").arg(n + 1)), false);
}

void BookmarksManager::on_newBookmarkButton_clicked() {
    const ConnectDialogSources& sources = ConnectDialogSources::current();
    QString nickname = sources.nickname(QString());
    if (nickname.isEmpty()) nickname = kFallbackNickname;
    // With BookmarkSourceNone there is no question and no save: the row appears at once near the
    // current one and stays an unsaved edit until Apply or OK. The null uuid makes
    // confirmAddBookmark create one.
    confirmAddBookmark(tr("New Server"), QString(), BookmarksStorage::kDefaultPort, nickname,
                       sources.phoneticNickname(QString()), sources.defaultIdentityName(), QString(), QString(),
                       QString(), 0, sources.defaultProfile(QStringLiteral("Capture")),
                       sources.defaultProfile(QStringLiteral("Playback")),
                       sources.defaultProfile(QStringLiteral("Hotkeys")), false, false, QString(), QString(), 0,
                       BookmarkSourceNone, QUuid());
}

void BookmarksManager::onDuplicateCurrentBookmark() {
    QStandardItem* current = currentItem();
    if (!current || isFolder(current)) return;
    // clone() copies all the roles, so what must not be shared is replaced next. With the same
    // uuid on both rows, findItemByUuid would stop at the first, and updates meant for one
    // bookmark would never reach the other.
    QStandardItem* copy = current->clone();
    copy->setData(QUuid::createUuid().toString(), UuidRole);
    // An invalid QVariant clears the role, so the copy starts with no connections, no date and no
    // time; the tool tip is rebuilt afterwards to show that.
    copy->setData(QVariant(), ConnectionCountRole);
    copy->setData(QVariant(), LastConnectedRole);
    copy->setData(QVariant(), TotalTimeRole);
    updateStatisticsToolTip(copy);
    // The address cell is a separate item that the clone does not include, so it is made anew from
    // the copied address and port.
    auto* address = new QStandardItem(addressWithPort(copy->data(AddressRole).toString(), portOf(copy)));
    address->setDropEnabled(false);
    insertItemRow({copy, address}, false);
}

void BookmarksManager::on_removeBookmarkButton_clicked() { m_ui->treeView->removeCurrentItem(); }

void BookmarksManager::onSortByName() {
    QStandardItem* current = currentItem();
    // With a filled folder selected only the contents of that folder are sorted; sortChildren goes
    // on into the folders inside it. In all other cases the top level is sorted and the contents
    // of folders keep their order.
    if (isFolder(current) && current->hasChildren()) {
        current->sortChildren(0, Qt::AscendingOrder);
        return;
    }
    // The proxy's order becomes the model's, and the proxy shows the model
    // as it is again. A proxy left sorted placed every later row by its
    // name: in Qt 6 it re-sorts on each insert, drop and rename (a dragged
    // bookmark snapped back, Add and Duplicate landed at the sorted place,
    // and Apply stored that instead of the user's arrangement); without
    // re-sorting it puts new rows at places unrelated to where they were
    // dropped or added. The sorted order is still what the next save stores.
    m_pProxyModel->sort(0, Qt::AscendingOrder);
    // Example: the model holds beta, alpha, gamma and the sorted proxy shows alpha, beta, gamma.
    // The places are then beta 1, alpha 0 and gamma 2, and sorting the model by them gives alpha,
    // beta, gamma. They must be read before the proxy goes back to the model's order.
    QHash<const QStandardItem*, int> place;
    for (int r = 0; r < m_pProxyModel->rowCount(); ++r)
        place.insert(m_pModel->itemFromIndex(m_pProxyModel->mapToSource(m_pProxyModel->index(r, 0))), r);
    m_pProxyModel->sort(-1);
    // The model sorts by a role only the top-level rows hold now; rows in
    // folders have equal (empty) keys and keep their order. A layout change,
    // so the current row and the open folders stay as they are.
    QStandardItem* root = m_pModel->invisibleRootItem();
    for (int r = 0; r < root->rowCount(); ++r)
        if (QStandardItem* item = root->child(r, 0)) item->setData(place.value(item, r), kSortPlaceRole);
    // The role is put back after the sort, since later sorts of a folder's children compare by the
    // model's sort role and would find it missing on those rows.
    const int sortRole = m_pModel->sortRole();
    m_pModel->setSortRole(kSortPlaceRole);
    m_pModel->sort(0, Qt::AscendingOrder);
    m_pModel->setSortRole(sortRole);
    // The places are valid for this one sort only; an invalid QVariant takes them off the items
    // again.
    for (int r = 0; r < root->rowCount(); ++r)
        if (QStandardItem* item = root->child(r, 0)) item->setData(QVariant(), kSortPlaceRole);
}

void BookmarksManager::buildTreeContextMenu(QMenu* menu, const QPoint& position) {
    // An index is found only when the position lies on a row. On empty ground the menu ends after
    // adding and sorting; a folder also gets Delete; a bookmark gets everything.
    const QModelIndex index = m_ui->treeView->indexAt(position);
    QStandardItem* item = index.isValid() ? m_pModel->itemFromIndex(m_pProxyModel->mapToSource(index)) : nullptr;
    m_ui->treeView->toFirstColumn(item);
    menu->addAction(m_pAddBookmarkAction);
    menu->addAction(m_pAddFolderAction);
    menu->addSeparator();
    menu->addAction(m_pSortByNameAction);
    menu->addSeparator();
    if (!item) return;
    if (!isFolder(item)) menu->addAction(m_pDuplicateAction);
    menu->addAction(m_pDeleteAction);
    if (isFolder(item)) return;
    menu->addSeparator();
    const auto nickLength = item->data(NicknameRole).toString().size();
    // Connecting needs a nickname of 3 to 30 characters, an address and a usable port. The two
    // actions are shared by all menus, so their state is set anew for the row in question each
    // time.
    const bool connectable = nickLength >= kMinNickname && nickLength <= kNicknameLimit &&
                             !item->data(AddressRole).toString().isEmpty() && !isInvalidPort(portOf(item));
    m_pConnectAction->setEnabled(connectable);
    m_pConnectInNewTabAction->setEnabled(connectable);
    menu->addAction(m_pConnectAction);
    menu->addAction(m_pConnectInNewTabAction);
}

void BookmarksManager::onTreeContextMenu(const QPoint& position) {
    // Shown without a loop of its own, and going with the window: the quit
    // closes and deletes the window while its menu may be open, and a menu
    // running its own loop under it returned into the freed tree's event
    // handling. Without a parent the menu would stay open with its actions
    // (the window's) gone.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    buildTreeContextMenu(menu, position);
    // The position arrives in the coordinates of the tree's viewport, while popup() expects screen
    // coordinates. The call returns at once and the menu stays open on its own.
    menu->popup(m_ui->treeView->viewport()->mapToGlobal(position));
}

// ---- connecting ----

void BookmarksManager::connectToItem(const QModelIndex& index, bool newTab) {
    if (!index.isValid()) return;
    QStandardItem* item = m_pModel->itemFromIndex(m_pProxyModel->mapToSource(index));
    // A double or middle click may land on the address cell, which has no roles, so the row's name
    // cell is used instead.
    m_ui->treeView->toFirstColumn(item);
    if (!item || isFolder(item)) return;
    // The service refuses an invalid port and an empty address.
    Bookmarks::instance()->connectWithValues(bookmarkFromItem(item), newTab, nullptr);
}

void BookmarksManager::onDoubleClicked(const QModelIndex& index) { connectToItem(index, false); }
void BookmarksManager::onMiddleClicked(const QModelIndex& index) { connectToItem(index, true); }
// The menu's actions carry no row, so both of these take the tree's current one at the time the
// action is triggered.
void BookmarksManager::onContextConnect() { connectToItem(m_ui->treeView->currentIndex(), false); }
void BookmarksManager::onContextConnectNewTab() { connectToItem(m_ui->treeView->currentIndex(), true); }

// ---- queries ----

QStandardItem* BookmarksManager::findItemByUuid(const QString& uuidText, QStandardItem* parent) const {
    // An empty text is refused because an item without a uuid reads as empty too and would be
    // taken for a match.
    if (uuidText.isEmpty() || !parent) return nullptr;
    for (int r = 0; r < parent->rowCount(); ++r) {
        QStandardItem* child = parent->child(r, 0);
        if (!child) continue;
        if (child->data(UuidRole).toString() == uuidText) return child;
        // Searches depth first, the contents of a folder before its next sibling, and returns the
        // first hit. This relies on uuids being unique in the tree, which readBookmarks and the
        // adding code see to.
        if (QStandardItem* inner = findItemByUuid(uuidText, child)) return inner;
    }
    return nullptr;
}

void BookmarksManager::findItemsByServerUID(const QString& serverUid, QStandardItem* parent,
                                            QList<QStandardItem*>& found) const {
    if (!parent) return;
    for (int r = 0; r < parent->rowCount(); ++r) {
        QStandardItem* child = parent->child(r, 0);
        if (!child) continue;
        // Does not stop at the first hit, since several bookmarks may lead to the same server and
        // all of them are to be collected, in folders as well.
        if (child->data(ServerUidRole).toString() == serverUid) found << child;
        findItemsByServerUID(serverUid, child, found);
    }
}

void BookmarksManager::selectBookmark(const QString& uuidText) {
    // An unknown uuid leaves the current row as it was; the label field gets the focus in both
    // cases.
    if (QStandardItem* item = findItemByUuid(uuidText, m_pModel->invisibleRootItem())) makeCurrent(item);
    m_ui->labelEdit->setFocus();
}

// Hands out the same pointer as result and through `list`, so it must be released only once. The
// list shows the tree as it stands in the window, with edits that are not saved yet.
PluginBookmarkList* BookmarksManager::getPluginBookmarkList(PluginBookmarkList** list) {
    PluginBookmarkList* built = buildPluginBookmarkList(m_pModel->invisibleRootItem());
    if (list) *list = built;
    return built;
}

PluginBookmarkList* BookmarksManager::buildPluginBookmarkList(QStandardItem* parent) const {
    const size_t n = parent ? static_cast<size_t>(parent->rowCount()) : 0;
    // One item's room is part of the header: the block is 32 + 24 * n bytes.
    auto* list = static_cast<PluginBookmarkList*>(calloc(1, 32 + 24 * n));
    // A failed allocation gives null; for a nested folder that null ends up in target.folder while
    // the rest of the list is still built.
    if (!list) return nullptr;
    list->itemcount = static_cast<int32_t>(n);
    for (size_t k = 0; k < n; ++k) {
        QStandardItem* child = parent->child(static_cast<int>(k), 0);
        PluginBookmarkItem& out = list->items[k];
        // Each name, each uuid and each nested list is a block of its own, so freeing the outer
        // block alone would leak them. isFolder tells the reader which member of target was
        // filled.
        out.name = copyText(child->data(NameRole).toString());
        out.isFolder = isFolder(child) ? 1 : 0;
        if (out.isFolder)
            out.target.folder = buildPluginBookmarkList(child);
        else
            out.target.uuid = copyText(uuidOf(child));
    }
    return list;
}

// ---- adding ----

bool BookmarksManager::confirmAddBookmark(const QString& name, const QString& address, unsigned int port,
                                          const QString& nickname, const QString& phoneticNickname,
                                          const QString& identity, const QString& serverPassword,
                                          const QString& defaultChannel, const QString& defaultChannelPassword,
                                          quint64 channelId, const QString& captureProfile,
                                          const QString& playbackProfile, const QString& hotkeyProfile,
                                          bool appendAtEnd, bool showServerQueryClients, const QString& serverUid,
                                          const QString& token, uint64 handlerId, BookmarkSource source,
                                          const QUuid& uuid, const QUuid& folder) {
    // A bookmark whose uuid is already in the tree is refused before the user is asked anything,
    // which keeps a repeated request from adding it twice.
    if (!uuid.isNull() && findItemByUuid(uuid.toString(), m_pModel->invisibleRootItem())) return false;

    // Says whether the caller should connect, not whether a bookmark was added: it becomes true
    // only for "Bookmark and Connect", so "Bookmark only" adds the row and still returns false.
    bool result = false;
    if (source != BookmarkSourceNone) {
        QString text;
        if (source == BookmarkSourceLink)
            text = tr("<p>You clicked a Vocamesh 3 server link in your web browser<br>which wants to add itself to "
                      "your bookmarks as:</p><p>%1<br>%2:%3</p><p>How do you want to proceed?</p>");
        else if (source == BookmarkSourcePlugin)
            text = tr("<p>A plugin wants to add a bookmark as:</p><p>%1<br>%2:%3</p><p>How do you want to "
                      "proceed?</p>");
        else {
            // Only the callers of this file choose the source, so another
            // value is a broken program: the CRITICAL line ends it.
            vmxclient_logMessage("Unknown bookmark source", LogLevel_CRITICAL, "ClientUI", 0);
            return false;
        }
        // The name and address come from a link or a plug-in: shown as text,
        // all filled in one pass.
        text = text.arg(name.toHtmlEscaped(), address.toHtmlEscaped(), QString::number(port));
        auto* box = new QMessageBox(QMessageBox::Question, tr("Confirmation"), text, QMessageBox::NoButton, this);
        box->setWindowModality(Qt::WindowModal);
        QPushButton* nothing = box->addButton(tr("Do nothing"), QMessageBox::ActionRole);
        QPushButton* only = box->addButton(tr("Bookmark only"), QMessageBox::ActionRole);
        QPushButton* andConnect = box->addButton(tr("Bookmark and Connect"), QMessageBox::ActionRole);
        box->setDefaultButton(andConnect);
        // None of the three buttons has a reject role, so the box has no escape button and the
        // Escape key does not answer it. closeEvent ends it from outside with reject().
        box->setEscapeButton(static_cast<QAbstractButton*>(nullptr));
        // Kept so that closeEvent can find the box: the user or the program may close this window
        // while exec() below is still waiting.
        m_pPendingConfirmation = box;
        QPointer<QMessageBox> guard(box);
        QPointer<BookmarksManager> self(this);
        DialogPrompts::current().exec(box);
        // The window may be deleted while the box runs (the program
        // quitting), taking the box along: nothing is left to answer.
        if (self.isNull()) return false;
        m_pPendingConfirmation = nullptr;
        // clickedButton() is null when the box was ended without a button, and the guard is null
        // when the box is already gone; both cases end in the "add nothing" branch below. Deleting
        // through a null guard does no harm.
        QAbstractButton* clicked = guard ? guard->clickedButton() : nullptr;
        delete guard.data();
        Q_UNUSED(nothing);
        // closeEvent set this before it dismissed the box: the window is on its way out, so no row
        // is added to it.
        if (m_closing) return false;
        // Three ways out: "Bookmark and Connect" adds and returns true, "Bookmark only" adds and
        // returns false, and "Do nothing" or no button at all returns without adding.
        if (clicked == andConnect)
            result = true;
        else if (clicked != only)
            return false;
    }

    QString nick = nickname;
    // The nickname is tried in order: the one given, the one of the identity, and last the
    // built-in name, so the new row does not start with an empty one.
    if (nick.isEmpty()) nick = ConnectDialogSources::current().nickname(identity);
    if (nick.isEmpty()) nick = kFallbackNickname;

    QString label = name;
    // A name already used as the start of another gets a number: with one row beginning with "New
    // Server" the next is labelled "New Server 2".
    const auto n = m_ui->treeView->findItemsStartingWith(name, m_pModel->invisibleRootItem()).size();
    if (n > 0) label = QStringLiteral("%1 %2").arg(name, QString::number(n + 1));

    Bookmark b;
    b.name = label;
    b.uuid = uuid.isNull() ? QUuid::createUuid() : uuid;
    b.address = address;
    setPort(b, port);
    b.identity = identity;
    b.nick = nick;
    b.phoneticsNickname = phoneticNickname;
    b.serverPassword = serverPassword;
    b.defaultChannel = defaultChannel;
    b.defaultChannelPassword = defaultChannelPassword;
    b.showServerQueryClients = showServerQueryClients;
    b.captureProfile = captureProfile;
    b.playbackProfile = playbackProfile;
    b.hotkeyProfile = hotkeyProfile;
    b.serverUid = serverUid;
    b.token = token;
    // A given id belongs to the given path; without one the path is looked
    // up on the connection the values come from.
    b.channelId = channelId;
    if (channelId == 0 && !defaultChannel.isEmpty())
        b.channelId = lookUpChannelId(defaultChannel, serverUid, handlerId);
    QList<QStandardItem*> row = bookmarkRow(b);
    row.first()->setIcon(IconManager::getInstanceData());

    // A folder named by its uuid takes the bookmark at its end; an unknown
    // uuid, or one of a bookmark, leaves it at the end of the top level.
    QStandardItem* folderItem = folder.isNull() ? nullptr : findItemByUuid(folder.toString(), m_pModel->invisibleRootItem());
    if (folderItem != nullptr && isFolder(folderItem)) {
        // insertItemRow works from the current row, so the folder has to be made current first;
        // the row then goes in behind its last child and the folder is opened.
        makeCurrent(folderItem);
        insertItemRow(row, false);
    } else {
        // Making the last top-level row current and asking for a sibling puts the bookmark at the
        // very end, even when that last row is a folder, which would otherwise swallow it.
        if (appendAtEnd && m_pModel->rowCount() > 0) makeCurrent(m_pModel->item(m_pModel->rowCount() - 1, 0));
        insertItemRow(row, appendAtEnd);
    }
    // A bookmark from a link or a plug-in is stored at once, because the user has already
    // confirmed it. The whole tree is written, so other edits pending in the window are stored
    // with it.
    if (source != BookmarkSourceNone) saveBookmarks();
    return result;
}

quint64 BookmarksManager::lookUpChannelId(const QString& path, const QString& serverUid, uint64 handlerId) const {
    for (const BookmarksHost::ServerTab& tab : BookmarksHost::current().serverTabs()) {
        // Picks a single tab: the one with the given handler id, or the main window's current tab
        // when the id is 0. The search ends with that tab whatever it yields, and 0 means that no
        // channel id is known.
        if (handlerId != 0 ? tab.handlerId != handlerId : !tab.current) continue;
        if (!tab.established || tab.serverUid != serverUid) return 0;
        for (const BookmarksHost::ChannelPath& channel : tab.channels)
            if (channel.path == path) return channel.id;
        return 0;
    }
    return 0;
}

// ---- outside changes ----

void BookmarksManager::onStatisticsChanged(const QString& uuidText, quint32 count, const QDateTime& last,
                                           qulonglong total) {
    QStandardItem* item = findItemByUuid(uuidText, m_pModel->invisibleRootItem());
    // A bookmark deleted in this window but not yet in the storage is not found here, and the news
    // about it is dropped.
    if (!item) return;
    item->setData(count, ConnectionCountRole);
    item->setData(last, LastConnectedRole);
    item->setData(total, TotalTimeRole);
    updateStatisticsToolTip(item);
}

void BookmarksManager::onServerIconChanged(const QString& serverUid, const QString& path) {
    QList<QStandardItem*> items;
    findItemsByServerUID(serverUid, m_pModel->invisibleRootItem(), items);
    for (QStandardItem* item : items) {
        item->setData(path, ServerIconPathRole);
        // An empty path means that the server has no icon any more, so the stock icon comes back;
        // the role is updated along with it, because it is what gets stored.
        item->setIcon(path.isEmpty() ? IconManager::getInstanceData() : iconFor(path));
    }
}

void BookmarksManager::onServerUIDChanged(const QSet<QString>& uuidTexts, const QString& serverUid) {
    for (const QString& uuidText : uuidTexts)
        setRole(findItemByUuid(uuidText, m_pModel->invisibleRootItem()), ServerUidRole, serverUid);
}

void BookmarksManager::onPhoneticsNicknameChanged(const QString& uuidText, const QString& phoneticsNickname) {
    QStandardItem* item = findItemByUuid(uuidText, m_pModel->invisibleRootItem());
    if (!item) return;
    item->setData(phoneticsNickname, PhoneticNicknameRole);
    // The field is refreshed only when it shows this very bookmark. Setting it by code emits no
    // textEdited, so the role has to be written separately, as is done above.
    if (item == currentItem()) m_ui->phoneticNicknameLineEdit->setText(phoneticsNickname);
}

void BookmarksManager::onNicknameChanged(const QString& uuidText, const QString& nickname) {
    QStandardItem* item = findItemByUuid(uuidText, m_pModel->invisibleRootItem());
    if (!item) return;
    item->setData(nickname, NicknameRole);
    if (item == currentItem()) m_ui->nicknameEdit->setText(nickname);
}

void BookmarksManager::onTokenRemoved(const QString& uuidText) {
    QStandardItem* item = findItemByUuid(uuidText, m_pModel->invisibleRootItem());
    if (!item) return;
    item->setData(QString(), TokenRole);
    if (item == currentItem()) m_ui->tokenLineEdit->clear();
}

void BookmarksManager::renameProfileInItems(QStandardItem* parent, int role, const QString& oldName,
                                            const QString& newName) {
    for (int r = 0; r < parent->rowCount(); ++r) {
        QStandardItem* child = parent->child(r, 0);
        if (!child) continue;
        if (!isFolder(child) && child->data(role).toString() == oldName) {
            child->setData(newName, role);
            // The rename happened elsewhere and is no edit in this window, so the snapshot follows
            // and the row still counts as unchanged. Other edits of the same row keep differing
            // from their snapshot.
            updateSnapshot(child, role, newName);
        }
        // Runs for each child: a folder leads to its contents, and a bookmark has no rows, so the
        // call returns at once.
        renameProfileInItems(child, role, oldName, newName);
    }
}

void BookmarksManager::onProfileRenamed(const QString& kind, const QString& oldName, const QString& newName) {
    int role = 0;
    QComboBox* combo = nullptr;
    if (kind == QLatin1String("Playback")) {
        role = PlaybackProfileRole;
        combo = m_ui->playbackComboBox;
    } else if (kind == QLatin1String("Capture")) {
        role = CaptureProfileRole;
        combo = m_ui->captureComboBox;
    } else if (kind == QLatin1String("Hotkeys")) {
        role = HotkeyProfileRole;
        combo = m_ui->hotkeyComboBox;
    } else {
        return;
    }
    renameProfileInItems(m_pModel->invisibleRootItem(), role, oldName, newName);
    // The items already have the new name, so the box only needs a new caption; blocked signals
    // keep the index and text slots from acting on the current row.
    const QSignalBlocker blocker(combo);
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) == oldName) combo->setItemText(i, newName);
}

void BookmarksManager::changeIdentityInItems(const QString& oldName, const QString& newName, const QString& nickname,
                                             const QString& phoneticNickname, QStandardItem* parent) {
    for (int r = 0; r < parent->rowCount(); ++r) {
        QStandardItem* child = parent->child(r, 0);
        if (!child) continue;
        if (!isFolder(child) && child->data(IdentityRole).toString() == oldName) {
            child->setData(newName, IdentityRole);
            updateSnapshot(child, IdentityRole, newName);
            // An empty nickname leaves the bookmark's own in place, since a bookmark needs one to
            // connect. The phonetic nickname is optional and is replaced even by an empty one.
            if (!nickname.isEmpty()) {
                child->setData(nickname, NicknameRole);
                updateSnapshot(child, NicknameRole, nickname);
            }
            child->setData(phoneticNickname, PhoneticNicknameRole);
            updateSnapshot(child, PhoneticNicknameRole, phoneticNickname);
        }
        changeIdentityInItems(oldName, newName, nickname, phoneticNickname, child);
    }
}

void BookmarksManager::onIdentityChanged(const QString& oldName, const QString& newName) {
    QComboBox* combo = m_ui->identityComboBox;
    {
        const QSignalBlocker blocker(combo);
        const int index = combo->findText(oldName, Qt::MatchExactly);
        // An identity that the box does not list yet is added, so the same slot covers a new
        // identity as well as a renamed one.
        if (index >= 0)
            combo->setItemText(index, newName);
        else
            combo->addItem(newName);
    }
    const ConnectDialogSources& sources = ConnectDialogSources::current();
    const QString nickname = sources.nickname(newName);
    const QString phonetic = sources.phoneticNickname(newName);
    // Only a form showing a bookmark of that identity follows it.
    QStandardItem* current = currentItem();
    // Has to be decided before changeIdentityInItems runs: that call replaces the old name in the
    // current item too, and the comparison would then fail for the very row that the form shows.
    const bool currentUsesIt = current && !isFolder(current) && current->data(IdentityRole).toString() == oldName;
    changeIdentityInItems(oldName, newName, nickname, phonetic, m_pModel->invisibleRootItem());
    if (currentUsesIt) {
        if (!nickname.isEmpty()) m_ui->nicknameEdit->setText(textlimits::leftWhole(nickname, kNicknameLimit));
        m_ui->phoneticNicknameLineEdit->setText(textlimits::leftWhole(phonetic, kNicknameLimit));
    }
}

void BookmarksManager::onIdentityDeleted(const QString& name) {
    QStandardItem* current = currentItem();
    if (!current) return;
    const QString identity = current->data(IdentityRole).toString();
    QComboBox* combo = m_ui->identityComboBox;
    // Removing entries moves the box's selection; with signals on, the identity slot would
    // overwrite the current row's nicknames with those of whichever identity comes next.
    const QSignalBlocker blocker(combo);
    // Counts down because removeItem moves later entries up by one; counting up would skip the
    // entry right after a removed one.
    for (int i = combo->count() - 1; i >= 0; --i)
        if (combo->itemText(i) == name) combo->removeItem(i);
    if (identity == name) {
        const int index = combo->findText(ConnectDialogSources::current().defaultIdentityName(), Qt::MatchExactly);
        if (index >= 0) combo->setCurrentIndex(index);
    }
}

void BookmarksManager::on_makeCurrentChannelDefaultToolButton_clicked() {
    QStandardItem* item = currentItem();
    if (!BookmarksHost::current().mainWindow() || !item) return;
    const QString serverUid = item->data(ServerUidRole).toString();
    std::optional<BookmarksHost::ServerTab> chosen;
    for (const BookmarksHost::ServerTab& tab : BookmarksHost::current().serverTabs()) {
        if (!isConnectedTo(tab, serverUid)) continue;
        // The first tab connected to the bookmark's server is kept as a reserve, and the current
        // tab replaces it if it qualifies. With tabs A and B on that server and B current, B's
        // channel is taken.
        if (tab.current || !chosen) chosen = tab;
        if (tab.current) break;
    }
    if (!chosen) {
        QApplication::beep();
        QToolTip::showText(m_ui->makeCurrentChannelDefaultToolButton->mapToGlobal(QPoint(0, 0)),
                           tr("You are not connected to this server"), this);
        return;
    }
    QString path;
    for (const BookmarksHost::ChannelPath& channel : chosen->channels)
        if (channel.id == chosen->ownChannelId) path = channel.path;
    m_ui->defaultChannelEdit->setText(path);
    item->setData(path, DefaultChannelRole);
    // Older servers do not take the channel by id, so 0 is kept for them and only the path counts.
    item->setData(qulonglong(chosen->buildNumber >= kChannelIdBuild ? chosen->ownChannelId : 0), ChannelIdRole);
}

void BookmarksManager::on_defaultChannelEdit_textEdited(const QString& text) {
    QStandardItem* item = currentItem();
    if (!item) return;
    item->setData(text, DefaultChannelRole);
    // The old id belonged to the old path. It is cleared first, so that a text matching no channel
    // cannot leave the bookmark pointing at the previous one.
    item->setData(qulonglong(0), ChannelIdRole);
    if (!BookmarksHost::current().mainWindow() || text.isEmpty()) return;
    // In the field a slash within a channel name is written as "\/", while the paths of the tabs
    // hold it plain: "Games\/Fun" is compared as "Games/Fun". The bookmark keeps the text as
    // typed.
    const QString path = QString(text).replace(QLatin1String("\\/"), QLatin1String("/"));
    const QString serverUid = item->data(ServerUidRole).toString();
    for (const BookmarksHost::ServerTab& tab : BookmarksHost::current().serverTabs()) {
        if (!isConnectedTo(tab, serverUid) || tab.buildNumber < kChannelIdBuild) continue;
        for (const BookmarksHost::ChannelPath& channel : tab.channels) {
            if (channel.path != path) continue;
            item->setData(qulonglong(channel.id), ChannelIdRole);
            return;
        }
    }
}

void BookmarksManager::onDefaultChannelPathDropped(const QString& path) {
    QStandardItem* item = currentItem();
    if (!item) return;
    m_ui->defaultChannelEdit->setText(path);
    item->setData(path, DefaultChannelRole);
    // The drop brings only a path, and setText() does not run the lookup of the edit slot, so the
    // id of the earlier channel has to be cleared here.
    item->setData(qulonglong(0), ChannelIdRole);
}

// ---- nicknames ----

void BookmarksManager::markInvalidNickname(QStandardItem* item) { item->setData(QBrush(Qt::red), Qt::BackgroundRole); }

// Walks the tree depth first and stops at the first nickname that is too short, marking that one
// row; a null parent means the whole tree. Folders have no nickname of their own and are only
// entered.
bool BookmarksManager::checkNicknames(QStandardItem* parent) {
    if (!parent) parent = m_pModel->invisibleRootItem();
    for (int r = 0; r < parent->rowCount(); ++r) {
        QStandardItem* child = parent->child(r, 0);
        if (!child) continue;
        if (isFolder(child)) {
            if (!checkNicknames(child)) return false;
            continue;
        }
        if (child->data(NicknameRole).toString().trimmed().size() < kMinNickname) {
            markInvalidNickname(child);
            return false;
        }
    }
    return true;
}

// ---- storing ----

void BookmarksManager::loadBookmarks() {
    // takeSnapshot counts up from here, so after loading this is the number of rows that are in
    // the storage.
    m_savedItemCount = 0;
    // Without a stored table this is a first start: an ordinary new bookmark is added and then
    // given the default name and host.
    if (!SettingsDatabase::instance()->exists(BookmarksStorage::table(), QString())) {
        on_newBookmarkButton_clicked();
        QStandardItem* first = m_pModel->item(0, 0);
        if (!first) return;
        first->setText(BookmarksStorage::defaultEntryName());
        first->setData(BookmarksStorage::defaultEntryName(), NameRole);
        first->setData(BookmarksStorage::defaultPublicHost(), AddressRole);
        m_pModel->item(0, 1)->setText(BookmarksStorage::defaultPublicHost());
        // Taken after name and address are set, so the ready-made entry counts as unchanged and
        // closing the window right away asks nothing.
        takeSnapshot(first, nullptr);
        return;
    }
    readBookmarks();
}

void BookmarksManager::readBookmarks() {
    std::vector<BookmarksStorage::Entry> entries = BookmarksStorage::load(BookmarksStorage::RepeatedUuid::Quiet);
    // Runs parallel to the entries, whose `parent` is an index into the same list or negative for
    // the top level. A parent has to come before its children: with a folder at 0, a bookmark with
    // parent 0 finds it in items.at(0).
    QList<QStandardItem*> items(static_cast<qsizetype>(entries.size()), nullptr);
    // Every row keeps its own key when the tree is saved.
    QSet<QUuid> taken;
    for (size_t i = 0; i < entries.size(); ++i) {
        BookmarksStorage::Entry& e = entries[i];
        if (!e.isFolder) {
            Bookmark& b = *e.bookmark;
            // A row of an older shape without a port connects to the
            // default one, and one without a uuid gets its own.
            if (!e.portStored) {
                b.port = BookmarksStorage::kDefaultPort;
                b.invalidPort = false;
                b.invalidPortValue = 0;
            }
            if (b.uuid.isNull() || taken.contains(b.uuid)) b.uuid = QUuid::createUuid();
            taken.insert(b.uuid);
        }
        const QList<QStandardItem*> row = e.isFolder ? folderRow(e.name) : bookmarkRow(*e.bookmark);
        QStandardItem* parent = e.parent < 0 ? nullptr : items.at(e.parent);
        (parent ? parent : m_pModel->invisibleRootItem())->appendRow(row);
        items[static_cast<qsizetype>(i)] = row.first();
        // The row must already be in the model, because the snapshot records its place as the
        // proxy shows it.
        takeSnapshot(row.first(), parent);
    }
}

// The recursive writer: turns the rows under `parent`, in the order and
// nesting the proxy shows, into the nodes the storage writes, and lists
// every item it took in `order` so that saving can snapshot them.
QList<BookmarksStorage::Node> BookmarksManager::writeItems(const QModelIndex& parent,
                                                          QList<QStandardItem*>& order) const {
    QList<BookmarksStorage::Node> nodes;
    for (int r = 0; r < m_pProxyModel->rowCount(parent); ++r) {
        const QModelIndex index = m_pProxyModel->index(r, 0, parent);
        QStandardItem* item = m_pModel->itemFromIndex(m_pProxyModel->mapToSource(index));
        order << item;
        BookmarksStorage::Node node;
        node.isFolder = isFolder(item);
        node.name = item->data(NameRole).toString();
        if (node.isFolder)
            node.children = writeItems(index, order);
        else
            node.bookmark = BookmarksManager::bookmarkFromItem(item);
        nodes << node;
    }
    return nodes;
}

bool BookmarksManager::saveBookmarks() {
    QList<QStandardItem*> order;
    const QList<BookmarksStorage::Node> tree = writeItems(QModelIndex(), order);
    // Rows and secrets change together or not at all; on failure the tree
    // stays unsaved so that closing still asks.
    if (!BookmarksStorage::save(tree)) {
        uilog::error(QStringLiteral("Bookmarks were not saved; the bookmark manager keeps the changes"));
        return false;
    }
    // The count starts again together with the snapshots, and only after the storage has accepted
    // the tree; rows deleted since the last save drop out of it here.
    m_savedItemCount = 0;
    for (QStandardItem* item : std::as_const(order)) {
        if (!isFolder(item)) updateFont(item);
        takeSnapshot(item, item->parent());
    }
    Bookmarks::instance()->buildMenu();
    return true;
}

// Records what the storage now holds for a row: the parent's uuid, the place in the view, the name
// and, for a bookmark, the compared roles under their numbers as text. Each call adds one to
// m_savedItemCount, so it may run only once per row after the count was reset.
void BookmarksManager::takeSnapshot(QStandardItem* item, QStandardItem* parent) {
    QVariantMap snapshot;
    snapshot.insert(QStringLiteral("parentUID"), uuidOf(parent));
    snapshot.insert(QStringLiteral("row"), viewRow(item));
    snapshot.insert(QStringLiteral("text"), item->data(NameRole));
    if (!isFolder(item))
        for (int role = kFirstComparedRole; role <= kLastComparedRole; ++role)
            snapshot.insert(QString::number(role), item->data(role));
    item->setData(snapshot, SnapshotRole);
    ++m_savedItemCount;
}

void BookmarksManager::updateSnapshot(QStandardItem* item, int role, const QVariant& value) {
    QVariantMap snapshot = item->data(SnapshotRole).toMap();
    // A row never saved has no snapshot and must not get one here: it stays marked as new. A
    // snapshot holding just this one role would be no true record of a stored row.
    if (snapshot.isEmpty()) return;
    snapshot.insert(QString::number(role), value);
    item->setData(snapshot, SnapshotRole);
}

bool BookmarksManager::isItemUnchanged(const QStandardItem* item) const {
    const QVariantMap snapshot = item->data(SnapshotRole).toMap();
    // No snapshot means that the row was added since the last save. The checks that follow catch a
    // move to another folder, a move within one and a rename.
    if (snapshot.isEmpty()) return false;
    if (snapshot.value(QStringLiteral("parentUID")).toString() != uuidOf(item->parent())) return false;
    if (snapshot.value(QStringLiteral("row")).toInt() != viewRow(item)) return false;
    if (snapshot.value(QStringLiteral("text")) != item->data(NameRole)) return false;
    if (isFolder(item)) return true;
    for (int role = kFirstComparedRole; role <= kLastComparedRole; ++role)
        if (snapshot.value(QString::number(role)) != item->data(role)) return false;
    return true;
}

quint32 BookmarksManager::countUnchangedItems(const QStandardItem* parent) const {
    quint32 count = 0;
    for (int r = 0; r < parent->rowCount(); ++r) {
        const QStandardItem* child = parent->child(r, 0);
        if (!child) continue;
        // A folder's own name and place count as well: they are stored too.
        // Left out, a renamed or moved folder closed the window without a
        // question and the new name or place was lost.
        if (!isItemUnchanged(child)) return kAfterOk;
        // Counts only rows equal to their snapshot, contents of folders included. A single
        // different row ends the whole walk with kAfterOk, which is passed up through the folders
        // unchanged.
        ++count;
        if (isFolder(child)) {
            const quint32 inner = countUnchangedItems(child);
            if (inner == kAfterOk) return kAfterOk;
            count += inner;
        }
    }
    return count;
}

bool BookmarksManager::hasUnsavedChanges() const {
    // After a successful OK nothing is compared any more, so the close that follows cannot ask.
    if (m_savedItemCount == kAfterOk) return false;
    // The count catches deletions, which leave no changed row behind: with five rows saved and the
    // last one deleted, four are unchanged, and 4 differs from 5. An added, edited or moved row
    // gives kAfterOk, which differs as well.
    return countUnchangedItems(m_pModel->invisibleRootItem()) != m_savedItemCount;
}

void BookmarksManager::on_applyButton_clicked() {
    // An invalid nickname marks its row and stores nothing. A failed save is logged, and the rows
    // keep counting as changed.
    if (checkNicknames()) saveBookmarks();
}

void BookmarksManager::on_okButton_clicked() {
    if (!checkNicknames()) return;
    // A failed store keeps the window open with its changes.
    if (!saveBookmarks()) return;
    // Must be set before close(), because closeEvent asks hasUnsavedChanges() straight away.
    m_savedItemCount = kAfterOk;
    close();
}

// Does not drop the edits by itself: closeEvent still asks when something has changed.
void BookmarksManager::on_cancelButton_clicked() { close(); }

void BookmarksManager::closeEvent(QCloseEvent* event) {
    if (m_pPendingConfirmation) {
        // The flag goes up before reject(), so that confirmAddBookmark, once its exec() returns,
        // sees that the window is closing and adds nothing.
        m_closing = true;
        m_pPendingConfirmation->reject();
    }
    if (!hasUnsavedChanges()) {
        event->accept();
        return;
    }
    // Closed by the program's quit (a SIGTERM at logout, or Quit with the
    // window open), the question cannot be asked: nobody answers it, and
    // its Abort held the quit for good with this window left behind the
    // closed main window. The edits are kept as Save keeps them; dropped
    // as Discard drops them, a session of edits was lost without a word.
    if (MainWindow::isClosing()) {
        if (checkNicknames())
            saveBookmarks();
        else
            uilog::warning(QStringLiteral("Bookmark edits not saved at quit: a bookmark has an invalid nickname"));
        event->accept();
        return;
    }
    // Also marks the offending row in the tree while the question is open. With an invalid
    // nickname Save is not offered at all, in keeping with Apply and OK, which refuse to store
    // such a tree.
    const bool valid = checkNicknames();
    const QString text =
        valid ? tr("<p>Bookmarks have been changed.</p><p>Do you want to <strong>Save</strong>, "
                   "<strong>Discard</strong> your changes<br>or <strong>Abort</strong> closing this window?</p>")
              : tr("<p>Bookmarks have been changed but there is an invalid nickname.</p><p>Do you want to "
                   "<strong>Discard</strong> your change or <strong>Abort</strong> closing this window?</p>");
    const QMessageBox::StandardButtons buttons =
        valid ? QMessageBox::Save | QMessageBox::Discard | QMessageBox::Abort : QMessageBox::Discard | QMessageBox::Abort;
    const QMessageBox::StandardButton answer =
        DialogPrompts::current().ask(this, tr("Confirmation"), text, buttons, QMessageBox::Discard,
                                     {QMessageBox::Question, Qt::WindowModal});
    // When saving fails the code runs on to ignore(), so the window stays open with its edits
    // instead of losing them.
    if (answer == QMessageBox::Save && valid && saveBookmarks()) {
        event->accept();
        return;
    }
    if (answer == QMessageBox::Discard) {
        event->accept();
        return;
    }
    // Reached on Abort and on a failed save. The window stays in use, so the flag is taken back;
    // left set, the next request to add a bookmark would be dropped after the user had answered
    // it.
    event->ignore();
    m_closing = false;
}
