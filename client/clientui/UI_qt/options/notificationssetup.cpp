/*
 * Shows the notification events of the current sound pack as a tree of check marks, scripts and
 * text locations, and lets the user try a script out. Edits reach the notification service as they
 * are made; apply has it save them, and restore has it load the pack again. buildEventTree runs
 * once, and reloadModel rebuilds the rows from that tree for each pack shown. m_updating marks the
 * page's own writes to the model, so that onItemChanged ignores them. A reload deletes the model's
 * items, so what must outlive it is kept by event id.
 */
#include "notificationssetup.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QStandardItemModel>
#include <QTimer>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

#include "bookmarks/bookmarks.h"
#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "optionsservices.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svsoundsetup.h"
#include "shell/linkopener.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"
#include "widgets/dialogprompts.h"
#include "widgets/profilemanager.h"

using namespace notificationroles;

namespace {
const QString kTable = QStringLiteral("Notifications");
// Shared with the notification service, which reads it when it starts.
const QString kNotifyWhichSoundsKey = QStringLiteral("NotifyWhichSounds");
constexpr int kDefaultNotifyWhichSounds = 1;
// Has to equal the link that openBookmarksLabel reports, or onLinkActivated ignores the click.
const QString kBookmarksLink = QStringLiteral("jumpTo:OpenBookmarks");
constexpr int kScrollRestoreMs = 100;
constexpr int kMinimumSectionSize = 140;
}  // namespace

const char* const NotificationsSetup::kAddonsAddress = "https://www.vocamesh.com/addons";

// Fills both combo boxes and the tree before their signals are connected, so the first filling
// doesn't count as an edit. A null service falls back to the one from optionsservices; the page
// deletes neither.
NotificationsSetup::NotificationsSetup(QWidget* parent, NotificationsSeam* service)
    : AbstractOptionsPage(tr("Notifications"), IconManager::getIcon(QStringLiteral("32x32_notifications.png")),
                          parent),
      m_service(service ? service : &optionsservices::notifications()) {
    setObjectName(QStringLiteral("NotificationsSetup"));
    setDescription(tr("Configure the Notifications"));
    setupUi(this);
    // The label shows the script of the current row, which comes from a
    // sound pack's file: never parsed as markup.
    actionLabel->setTextFormat(Qt::PlainText);
    testPlayButton->setEnabled(false);
    testPlayButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_play.png")));

    const QStringList packs = m_service->soundPacks();
    const QString current = m_service->currentSoundPack();
    int currentIndex = -1;
    for (const QString& pack : packs) {
        const QString name = m_service->soundPackName(pack);
        soundPacksComboBox->addItem(name.isEmpty() ? pack : name, pack);
        if (pack == current) currentIndex = soundPacksComboBox->count() - 1;
    }
    soundPacksComboBox->setCurrentIndex(currentIndex < 0 ? 0 : currentIndex);
    connect(soundPacksComboBox, &QComboBox::currentIndexChanged, this, &NotificationsSetup::onSoundPackChanged);

    const int mode = storedNotifyWhichSounds();
    soundNotificationsComboBox->addItem(tr("Play all sounds"), 0);
    soundNotificationsComboBox->addItem(tr("Play only important sounds"), 1);
    soundNotificationsComboBox->addItem(tr("Play no sounds"), 2);
    // Item positions equal the modes 0, 1 and 2, so the mode serves as the index here and in
    // onSoundNotificationChanged.
    soundNotificationsComboBox->setCurrentIndex(mode);
    m_service->setNotifyWhichSounds(mode);
    connect(soundNotificationsComboBox, &QComboBox::currentIndexChanged, this,
            &NotificationsSetup::onSoundNotificationChanged);

    m_model = new QStandardItemModel(this);
    eventsTreeView->setModel(m_model);
    eventsTreeView->setItemDelegate(new NotificationsSetupDelegate(this));
    eventsTreeView->header()->setMinimumSectionSize(kMinimumSectionSize);

    buildEventTree();
    reloadModel();
    // Row 0 was set before the signal was connected, so the switch to that pack has to be made by
    // hand.
    if (currentIndex < 0) onSoundPackChanged(0);

    // setModel gave the view a new selection model, so this connection must come after it.
    connect(eventsTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &NotificationsSetup::onCurrentChanged);
    connect(m_model, &QStandardItemModel::itemChanged, this, &NotificationsSetup::onItemChanged);
    m_selectGroup = new QAction(tr("Select Group"), this);
    m_deselectGroup = new QAction(tr("Deselect Group"), this);
    m_selectAll = new QAction(tr("Select All"), this);
    m_deselectAll = new QAction(tr("Deselect All"), this);
    m_expandGroup = new QAction(tr("Expand Group"), this);
    m_collapseGroup = new QAction(tr("Collapse Group"), this);
    m_expandAll = new QAction(tr("Expand All"), this);
    m_collapseAll = new QAction(tr("Collapse All"), this);
    m_toggleImportant = new QAction(tr("Mark as Important"), this);
    connect(m_selectGroup, &QAction::triggered, this, &NotificationsSetup::onContextSelectGroup);
    connect(m_deselectGroup, &QAction::triggered, this, &NotificationsSetup::onContextDeselectGroup);
    connect(m_selectAll, &QAction::triggered, this, &NotificationsSetup::onContextSelectAll);
    connect(m_deselectAll, &QAction::triggered, this, &NotificationsSetup::onContextDeselectAll);
    connect(m_expandGroup, &QAction::triggered, this, &NotificationsSetup::onContextExpandGroup);
    connect(m_collapseGroup, &QAction::triggered, this, &NotificationsSetup::onContextCollapseGroup);
    connect(m_expandAll, &QAction::triggered, eventsTreeView, &QTreeView::expandAll);
    connect(m_collapseAll, &QAction::triggered, eventsTreeView, &QTreeView::collapseAll);
    connect(m_toggleImportant, &QAction::triggered, this, &NotificationsSetup::onContextToggleImportant);
    eventsTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(eventsTreeView, &QWidget::customContextMenuRequested, this, &NotificationsSetup::onContextMenu);
    allBookmarksButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_bookmark_duplicate.png")));
    connect(allBookmarksButton, &QToolButton::clicked, this,
            &NotificationsSetup::onContextSetSoundpackInAllBookmarks);
    connect(openBookmarksLabel, &QLabel::linkActivated, this, &NotificationsSetup::onLinkActivated);
    // The translated text is escaped because the label reads it as HTML.
    label_3->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                         .arg(QString::fromLatin1(kAddonsAddress), tr("Get more soundpacks").toHtmlEscaped()));
    connect(label_3, &QLabel::linkActivated, this, [](const QString& link) { LinkOpener::open(link); });
}

// The test handler exists only once a "play" or "say" script has been tried; 0 means none. Its
// playback device is closed before the handler is destroyed, and a failure is logged without
// stopping the rest.
NotificationsSetup::~NotificationsSetup() {
    if (m_testHandlerId != 0) {
        if (vmxclient_closePlaybackDevice(m_testHandlerId) != 0)
            uilog::warning(QStringLiteral("Error closing notification test playback device"));
        if (vmxclient_destroyServerConnectionHandler(m_testHandlerId) != 0)
            uilog::warning(QStringLiteral("Error destroying notification test server connection handler"));
    }
}

QString NotificationsSetup::currentPack() const {
    return m_service->currentSoundPack();
}

// The value is read through its text form. Text that is no number makes ok false and v 0, so
// without the check it would pass as "Play all sounds"; with it, "abc" and "7" both give 1, while
// "2" gives 2.
int NotificationsSetup::storedNotifyWhichSounds() const {
    bool ok = false;
    const int v = SettingsDatabase::instance()
                      ->getValue(kTable, kNotifyWhichSoundsKey, kDefaultNotifyWhichSounds)
                      .toString()
                      .toInt(&ok);
    // Outside the three modes the combo would select nothing.
    return ok && v >= 0 && v <= 2 ? v : kDefaultNotifyWhichSounds;
}

void NotificationsSetup::buildEventTree() {
    m_eventTree = notificationtree::build();
}

// Rows keep their id and roles in column 0, so callers holding some other cell come here first.
// parent() is null for a top-level item, whose row is then looked up in the model itself.
QStandardItem* NotificationsSetup::firstCellOfRow(QStandardItem* item) const {
    if (!item) return nullptr;
    QStandardItem* parent = item->parent();
    return parent ? parent->child(item->row(), 0) : m_model->item(item->row(), 0);
}

// The model reports font and tooltip changes as item changes. On an item already in the tree this
// runs onItemChanged, which is how marking an event important also marks the page changed.
void NotificationsSetup::setItemImportant(QStandardItem* item, bool on) {
    QFont font = item->font();
    font.setWeight(on ? QFont::Bold : QFont::Normal);
    item->setFont(font);
    item->setToolTip(on ? tr("This item is marked as important!") : QString());
}

// Builds the rows under one tree key and calls itself for each entry that is a key too;
// reloadModel starts it at key 0. Groups carry a label and an id. Ordinary events add a check mark
// and a script, and a location where their category has one; special events get a script but no
// check mark, and their location cell stays empty.
void NotificationsSetup::populateItems(QStandardItem* parent, quint32 key) {
    const QString pack = currentPack();
    const bool readOnly = m_service->isSoundPackReadOnly(pack);
    for (const EventTreeEntry& entry : m_eventTree.value(key)) {
        const bool group = m_eventTree.contains(entry.id);
        const bool special = notificationtree::isSpecial(entry.id);
        QString script;
        int location = 1;
        if (!group) {
            script = m_service->getSoundScript(pack, int(entry.id));
            location = m_service->getSoundPackTextLocation(pack, int(entry.id));
        }
        auto* first = new QStandardItem(entry.label);
        first->setEditable(false);
        if (!group) {
            if (special) {
                if (script.isEmpty()) {
                    // A special event without a script of its own shows the one read from
                    // "default", in italics to tell it apart. It goes into ScriptRole too, so it
                    // can be played.
                    script = m_service->readSoundScript(QStringLiteral("default"), int(entry.id));
                    if (!script.isEmpty()) {
                        QFont font = first->font();
                        font.setItalic(true);
                        first->setFont(font);
                    }
                }
            } else {
                first->setCheckable(true);
                first->setCheckState(m_service->isEnabled(pack, int(entry.id)) ? Qt::Checked : Qt::Unchecked);
            }
        }
        // Set on groups as well: refreshTree finds expanded groups and the current row again by
        // this id.
        first->setData(entry.id, IdRole);
        if (!group) {
            first->setData(special, SpecialRole);
            first->setData(script, ScriptRole);
            first->setData(location, TextLocationRole);
        }
        if (m_service->isImportant(int(entry.id))) setItemImportant(first, true);

        auto* second = new QStandardItem;
        auto* third = new QStandardItem;
        second->setEditable(false);
        third->setEditable(false);
        if (!group) {
            second->setText(script);
            second->setEditable(!readOnly);
            if (!special && !notificationtree::categoryIn(notificationtree::categoriesWithoutTextLocation(), entry.id)) {
                third->setText(NotificationsSetupComboBox::textLocationToString(location));
                third->setEditable(true);
                third->setData(entry.id, IdRole);
                third->setData(location, TextLocationRole);
            }
        }
        const QList<QStandardItem*> row{first, second, third};
        if (parent)
            parent->appendRow(row);
        else
            m_model->appendRow(row);
        if (group) populateItems(first, entry.id);
    }
}

// Deletes the items and builds them anew. m_updating is set for the whole run, so no itemChanged
// raised on the way reaches the service as a user's edit. Pointers to items taken earlier are
// dangling afterwards.
void NotificationsSetup::reloadModel() {
    m_updating = true;
    m_model->clear();
    populateItems(nullptr, 0);
    m_model->setHorizontalHeaderLabels({tr("Action"), tr("Sound Script"), tr("Text Location")});
    QHeaderView* header = eventsTreeView->header();
    // clear also dropped the columns, so the resize modes have to be set again, and only once
    // populateItems has made the three columns.
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    header->setStretchLastSection(false);
    m_updating = false;
}

// Lists a row before its children, so refreshTree opens a parent before what lies in it. Only
// column 0 is followed, since the children hang there.
void NotificationsSetup::collectItems(QStandardItem* item, QList<QStandardItem*>& list) const {
    list.append(item);
    for (int r = 0; r < item->rowCount(); ++r)
        if (QStandardItem* child = item->child(r, 0)) collectItems(child, list);
}

QList<QStandardItem*> NotificationsSetup::allFirstCells() const {
    QList<QStandardItem*> list;
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (QStandardItem* top = m_model->item(r, 0)) collectItems(top, list);
    return list;
}

QStandardItem* NotificationsSetup::itemForId(quint32 id) const {
    for (QStandardItem* item : allFirstCells())
        if (item->data(IdRole).toUInt() == id) return item;
    return nullptr;
}

// Rebuilds the rows while keeping what the user sees: the open groups, the current row and the
// scroll position. Rows are noted by id, since reloadModel deletes the items. Painting stays off
// until onResetScrollPos, so the tree isn't seen collapsed in between.
void NotificationsSetup::refreshTree() {
    setUpdatesEnabled(false);
    QSet<quint32> expanded;
    for (QStandardItem* item : allFirstCells())
        if (eventsTreeView->isExpanded(item->index())) expanded.insert(item->data(IdRole).toUInt());
    const QModelIndex current = eventsTreeView->currentIndex();
    // 0 stands for no current row; it is no event's id, being the key of the top level. The id is
    // taken from column 0 because the current cell may be one without an id.
    const quint32 currentId = current.isValid() ? current.siblingAtColumn(0).data(IdRole).toUInt() : 0;
    m_scrollPos = eventsTreeView->verticalScrollBar()->value();

    reloadModel();

    for (QStandardItem* item : allFirstCells()) {
        const quint32 id = item->data(IdRole).toUInt();
        if (expanded.contains(id)) eventsTreeView->setExpanded(item->index(), true);
        if (currentId != 0 && id == currentId)
            eventsTreeView->selectionModel()->setCurrentIndex(
                item->index(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The scroll range depends on the layout of the new rows, so the position is set a little
    // later.
    QTimer::singleShot(kScrollRestoreMs, this, &NotificationsSetup::onResetScrollPos);
}

void NotificationsSetup::onResetScrollPos() {
    eventsTreeView->verticalScrollBar()->setValue(m_scrollPos);
    setUpdatesEnabled(true);
}

// Passes a user's edit to the service at once, by column: 0 is the check mark, 1 the script, 2 the
// location. Script edits are also collected per pack in m_changedScripts, because apply hands them
// to saveSoundPack.
void NotificationsSetup::onItemChanged(QStandardItem* item) {
    if (m_updating || !item) return;
    const QString pack = currentPack();
    switch (item->column()) {
        case 1: {
            const QString script = item->text();
            QStandardItem* first = firstCellOfRow(item);
            if (!first) return;
            // Storing the script in column 0 raises itemChanged again; the flag stops that nested
            // call.
            m_updating = true;
            first->setData(script, ScriptRole);
            m_updating = false;
            const int id = int(first->data(IdRole).toUInt());
            m_service->setSoundScript(pack, id, script);
            m_changedScripts[pack].insert(id, script);
            break;
        }
        case 2: {
            const int location = item->data(TextLocationRole).toInt();
            QStandardItem* first = firstCellOfRow(item);
            if (!first) return;
            m_updating = true;
            first->setData(location, TextLocationRole);
            m_updating = false;
            m_service->setSoundPackTextLocation(pack, int(first->data(IdRole).toUInt()), location);
            break;
        }
        case 0:
            // Font and tooltip changes arrive here as well; for them this just repeats the check
            // state already passed on.
            if (item->isCheckable())
                m_service->setEnabled(pack, int(item->data(IdRole).toUInt()), item->checkState() == Qt::Checked);
            break;
        default: return;
    }
    setChanged(true);
    m_modified = true;
}

// Checkable means an ordinary event; special events have the role instead. A group has neither,
// and its missing role reads as false.
bool NotificationsSetup::isPlayable(QStandardItem* first) const {
    return first->isCheckable() || first->data(SpecialRole).toBool();
}

// Button and label follow column 0 of the row, whichever cell is current. A group gives "No valid
// entry selected" and an event without a script "No sound script available"; both leave the button
// off.
void NotificationsSetup::onCurrentChanged(const QModelIndex& current, const QModelIndex&) {
    if (m_updating) return;
    if (!current.isValid()) {
        testPlayButton->setEnabled(false);
        actionLabel->setText(tr("No entry selected"));
        return;
    }
    QStandardItem* first = firstCellOfRow(m_model->itemFromIndex(current));
    if (!first) return;
    const bool playable = isPlayable(first);
    const QString script = first->data(ScriptRole).toString();
    testPlayButton->setEnabled(playable && !script.isEmpty());
    if (!playable)
        actionLabel->setText(tr("No valid entry selected"));
    else if (script.isEmpty())
        actionLabel->setText(tr("No sound script available"));
    else
        actionLabel->setText(script);
}

// Repeats the checks of onCurrentChanged, then, for scripts beginning with "play" or "say",
// prepares a connection handler of its own with the default playback profile. Other scripts go
// straight to playNotification, with handler 0 if none was made yet.
void NotificationsSetup::on_testPlayButton_clicked() {
    const QModelIndex current = eventsTreeView->currentIndex();
    if (!current.isValid()) return;
    QStandardItem* first = firstCellOfRow(m_model->itemFromIndex(current));
    if (!first || !isPlayable(first)) return;
    const QString script = first->data(ScriptRole).toString();
    if (script.isEmpty()) return;
    const int id = int(first->data(IdRole).toUInt());

    if (script.startsWith(QLatin1String("play")) || script.startsWith(QLatin1String("say"))) {
        SvPlaybackProfile profile;
        profile.name = ProfileManager::getDefaultProfile(QStringLiteral("Playback"));
        std::shared_ptr<SvSoundSetup> soundSetup = ServerViewSeams::current().soundSetup;
        SvSoundSetup standIn;
        // Read as stored: a device the library no longer lists is tried as it
        // is, not replaced by the default device.
        (soundSetup ? *soundSetup : standIn).readPlaybackProfileUnvalidated(profile);

        // Created at the first such test and kept for later ones; the destructor destroys it.
        if (m_testHandlerId == 0) {
            uint64 handler = 0;
            if (vmxclient_spawnNewServerConnectionHandler(0, &handler) != 0) {
                uilog::error(QStringLiteral("Failed to spawn server connection handler when playing notification test"));
                return;
            }
            m_testHandlerId = handler;
        }
        // Repeated tests with the same mode and device go on using the device that is open.
        if (m_testMode != profile.mode || m_testDevice != profile.device) {
            if (vmxclient_closePlaybackDevice(m_testHandlerId) != 0)
                uilog::error(QStringLiteral("Failed to close playback device when playing notification test"));
            if (vmxclient_openPlaybackDevice(m_testHandlerId, profile.mode.constData(),
                                             profile.device.toUtf8().constData()) != 0) {
                uilog::error(QStringLiteral("Failed to open playback device when playing notification test"));
                return;
            }
            m_testMode = profile.mode;
            m_testDevice = profile.device;
        }
        m_service->onPlaybackSoundpackVolumeChanged(profile.volumeFactorWaveDb);
        // Two decimals with a point, whatever the locale: -3.5 becomes "-3.50".
        const QByteArray volume = QByteArray::number(double(profile.volumeFactorWaveDb), 'f', 2);
        if (vmxclient_setPlaybackConfigValue(m_testHandlerId, "volume_factor_wave", volume.constData()) != 0) {
            uilog::warning(QStringLiteral("Failed set playback volume factor wave when playing notification test"));
            return;
        }
    }
    if (!m_service->playNotification(m_testHandlerId, currentPack(), id, tr("channelname"), tr("clientname"), true))
        uilog::warning(QStringLiteral("Failed to play test sound"));
}

// The switch happens in the service at once, not at apply, and the tree is rebuilt only if the
// service reports success.
void NotificationsSetup::onSoundPackChanged(int index) {
    const QString pack = soundPacksComboBox->itemData(index).toString();
    if (m_service->changeSoundPack(pack)) refreshTree();
}

// Going back to the stored mode clears the changed mark: with 1 stored, picking 2 sets it and
// picking 1 again removes it. A tree edit not yet applied keeps it set regardless.
void NotificationsSetup::onSoundNotificationChanged(int index) {
    if (m_modified) {
        setChanged(true);
        return;
    }
    setChanged(index != storedNotifyWhichSounds());
}

// Notes the clicked item in m_contextItem for the group and importance actions, and picks the
// entries by it. A click beside the rows gives a null item and leaves just the four actions for
// the whole tree.
QMenu* NotificationsSetup::buildContextMenu(const QPoint& pos) {
    m_contextItem = m_model->itemFromIndex(eventsTreeView->indexAt(pos));
    auto* menu = new QMenu(this);
    if (m_contextItem && m_contextItem->hasChildren()) {
        menu->addAction(m_selectGroup);
        menu->addAction(m_deselectGroup);
        menu->addSeparator();
        menu->addAction(m_expandGroup);
        menu->addAction(m_collapseGroup);
    } else if (m_contextItem) {
        QStandardItem* first = firstCellOfRow(m_contextItem);
        const quint32 id = first ? first->data(IdRole).toUInt() : 0;
        if (first && !notificationtree::isSpecial(id)) {
            m_toggleImportant->setText(m_service->isImportant(int(id)) ? tr("Mark as Unimportant")
                                                                        : tr("Mark as Important"));
            menu->addAction(m_toggleImportant);
        }
    }
    menu->addSeparator();
    menu->addAction(m_selectAll);
    menu->addAction(m_deselectAll);
    menu->addSeparator();
    menu->addAction(m_expandAll);
    menu->addAction(m_collapseAll);
    return menu;
}

void NotificationsSetup::onContextMenu(const QPoint& pos) {
    // The menu is a child of the page and is deleted with it, so a page that is gone needs no
    // delete here.
    QPointer<QMenu> menu = buildContextMenu(pos);
    QPointer<NotificationsSetup> self(this);
    menu->exec(eventsTreeView->viewport()->mapToGlobal(pos));
    // The page may have gone with its dialog while the menu ran.
    if (!self) return;
    // The chosen action has run by the time exec returns. After a later reload this pointer would
    // dangle.
    m_contextItem = nullptr;
    delete menu;
}

// Changes the checkable items below the given one but not that item itself; special events have no
// check mark and are passed over. Each real change runs onItemChanged and so reaches the service.
void NotificationsSetup::setChildrenChecked(QStandardItem* item, bool on) {
    if (!item) return;
    for (int r = 0; r < item->rowCount(); ++r) {
        QStandardItem* child = item->child(r, 0);
        if (!child) continue;
        if (child->isCheckable()) child->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        setChildrenChecked(child, on);
    }
}

void NotificationsSetup::setExpandedRecursive(QStandardItem* item, bool on) {
    if (!item || !item->hasChildren()) return;
    eventsTreeView->setExpanded(item->index(), on);
    for (int r = 0; r < item->rowCount(); ++r) setExpandedRecursive(item->child(r, 0), on);
}

void NotificationsSetup::onContextSelectGroup() {
    setChildrenChecked(m_contextItem, true);
}

void NotificationsSetup::onContextDeselectGroup() {
    setChildrenChecked(m_contextItem, false);
}

void NotificationsSetup::onContextSelectAll() {
    // The invisible root is the parent of the top-level rows, so the same walk covers the whole
    // tree.
    setChildrenChecked(m_model->invisibleRootItem(), true);
}

void NotificationsSetup::onContextDeselectAll() {
    setChildrenChecked(m_model->invisibleRootItem(), false);
}

void NotificationsSetup::onContextExpandGroup() {
    setExpandedRecursive(m_contextItem, true);
}

void NotificationsSetup::onContextCollapseGroup() {
    setExpandedRecursive(m_contextItem, false);
}

void NotificationsSetup::onContextToggleImportant() {
    QStandardItem* first = firstCellOfRow(m_contextItem);
    if (!first) return;
    const int id = int(first->data(IdRole).toUInt());
    if (m_service->isImportant(id)) {
        m_service->removeImportant(id);
        setItemImportant(first, false);
    } else {
        m_service->addImportant(id);
        setItemImportant(first, true);
    }
}

void NotificationsSetup::onContextSetSoundpackInAllBookmarks() {
    QPointer<NotificationsSetup> self(this);
    const QMessageBox::StandardButton answer = DialogPrompts::current().question(
        this, tr("Use Default?"),
        tr("Are you sure you want to use the selected Sound Pack as Default for all your Bookmarks?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // The page may be deleted while the question is open, so self is tested first.
    if (!self || answer != QMessageBox::Yes) return;
    Bookmarks::instance()->setSoundPackForAll(QString());
}

// Ignores other links, and does nothing while there is no application, no host or no MainWindow
// behind it.
void NotificationsSetup::onLinkActivated(const QString& link) {
    if (link != kBookmarksLink) return;
    VMXApplication* app = VMXApplication::instance();
    MainWindowHost* host = app ? app->mainWindow() : nullptr;
    if (auto* window = host ? qobject_cast<MainWindow*>(host->widget()) : nullptr) window->onBookmarksManagerRequest();
}

void NotificationsSetup::apply() {
    const QString pack = currentPack();
    // Each pack's own edits go into that pack's file; the current pack is
    // always saved, which also stores its check marks and locations.
    for (auto it = m_changedScripts.cbegin(); it != m_changedScripts.cend(); ++it)
        if (it.key() != pack) m_service->saveSoundPack(it.key(), it.value());
    m_service->saveSoundPack(pack, m_changedScripts.value(pack));
    m_changedScripts.clear();
    const int mode = soundNotificationsComboBox->currentData().toInt();
    SettingsDatabase::instance()->setValue(kTable, kNotifyWhichSoundsKey, mode);
    m_service->setNotifyWhichSounds(mode);
    setChanged(false);
    m_modified = false;
    m_service->saveImportantSounds();
}

void NotificationsSetup::restore() {
    const QString pack = currentPack();
    // Only the current pack is reloaded; edits of packs left earlier stay in
    // the service and are still saved by the next apply.
    m_changedScripts.remove(pack);
    m_service->loadSoundPack(pack);
    refreshTree();
    // This may run onSoundNotificationChanged, which sets the changed mark while m_modified is
    // still true; hence the reset comes after it.
    soundNotificationsComboBox->setCurrentIndex(storedNotifyWhichSounds());
    setChanged(false);
    m_modified = false;
}

// Edits went into the service as they were made, so the current pack is loaded again to drop its
// own. The tree is not rebuilt.
void NotificationsSetup::onRejected() {
    m_service->loadSoundPack(currentPack());
}
