// The whisper lists dialog: the lists on the left, their details on the
// right; the working copy, apply and discard, closing with unsaved changes.
#include "whisper/whisperdialog.h"

#include <QPointer>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "foundation/guardedmodal.h"
#include "foundation/bbcodetext.h"
#include "foundation/textformat.h"
#include "foundation/iconmanager.h"
#include "foundation/seams.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"
#include "whisper/viewfilterproxy.h"
#include "widgets/dialogprompts.h"
#include "widgets/focusshortcut.h"
#include "widgets/improvedshortcut.h"

// Keeps an editable copy of the whisper lists in step with the widgets that show it. The
// constructor copies the manager's lists and gives the non-temporary ones a row; from then on the
// uuid text in UuidRole is the link between a row and its record in m_whisperList. Selecting a row
// runs onChangedWhisperList, which rebuilds the details from the record, while the edit handlers
// change record and models together and enable Apply. Leaving with OK or Apply runs apply() and
// then finish(), in that order; closing otherwise passes through closeEvent, which asks when Apply
// is enabled.
WhisperDialog* WhisperDialog::s_instance = nullptr;

namespace {
const QString kSettingsGroup = QStringLiteral("WhisperDialog");
}

// The pointer is set once the constructor has returned and cleared by the destructor, so a second
// request while the window lives raises that window with its unsaved edits.
void WhisperDialog::showWhisperDialog() {
    if (!s_instance) s_instance = new WhisperDialog(nullptr);
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
}

// From here on closeEvent accepts without the question, so changes not yet applied are dropped
// with the working copy.
void WhisperDialog::setApplicationClosing() {
    if (s_instance) s_instance->m_applicationClosing = true;
}

// Null also when the main window's view manager is of another type. Callers test the result, since
// the dialog can be open without any server tabs.
servertabs::ServerViewManager* WhisperDialog::serverTabs() {
    auto* window = qobject_cast<MainWindow*>(hotkeyenv::mainWindow());
    return window ? qobject_cast<servertabs::ServerViewManager*>(window->serverViewManager()) : nullptr;
}

QString WhisperDialog::emptyListHint() const {
    return tr("This Whisper List is empty\n\nDrag & Drop whisper targets from the right side\nUse right mouse or "
              "delete key to remove an item") +
           tr("\n\nHint: Hold down SHIFT if you want to add channels recursively");
}

WhisperDialog::WhisperDialog(QWidget* parent) : ImprovedWidget(parent) {
    setupUi(this);
    setObjectName(QStringLiteral("WhisperDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_whisperlists.png")));

    new FocusShortcut(lineEditQuickAccessSearch);
    new ImprovedShortcut(QKeySequence(QStringLiteral("Ctrl+W")), this, SLOT(close()));

    listView->setEmptyText(emptyListHint());

    comboBoxListType->addItem(tr("Clients & Channels"), WhisperList::ClientsAndChannels);
    comboBoxListType->addItem(tr("Groups"), WhisperList::Group);
    stackedWidget->setCurrentIndex(0);
    // Connected after the two items are in: adding the first item to an empty box moves its index
    // from -1 to 0 and would already run the handler.
    connect(comboBoxListType, &QComboBox::currentIndexChanged, this, &WhisperDialog::onToggleWhisperType);
    setUpGroupControls();

    m_whisperListModel = new QStandardItemModel(this);
    // Rows sort by the stored list index, not by name, so the user's order of lists survives
    // reopening the dialog.
    m_whisperListModel->setSortRole(IndexRole);
    whisperListView->setModel(m_whisperListModel);
    whisperListView->setEmptyText(tr("No items in this panel..."));
    // setModel() gives the view a new selection model, so this connection has to come after it;
    // made earlier, it would hang on an object the view no longer uses.
    connect(whisperListView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { onChangedWhisperList(current); });
    m_entriesModel = new QStandardItemModel(this);
    listView->setModel(m_entriesModel);
    listView->installEventFilter(this);
    lineEditQuickAccessSearch->installEventFilter(this);
    whisperListView->installEventFilter(this);
    connect(listView, &QWidget::customContextMenuRequested, this, &WhisperDialog::onCustomContextMenuRequested);
    connect(listView, &ImprovedWhisperListView::signalDropEvent, this, &WhisperDialog::onDropEvent);

    // The add button starts onAddWhisperlistHotkey rather than onAddWhisperList, so it goes off
    // together with the two recording buttons when hotkeys are disabled.
    if (startupflags::noHotkeys) {
        hotkeyPushButton->setEnabled(false);
        historyButton->setEnabled(false);
        whisperListAddButton->setEnabled(false);
    }
    connect(whisperListAddButton, &QToolButton::clicked, this, &WhisperDialog::onAddWhisperlistHotkey);
    connect(whisperListDelButton, &QToolButton::clicked, this, &WhisperDialog::onDelWhisperList);
    connect(whisperListRenameButton, &QToolButton::clicked, this, &WhisperDialog::onRenameWhisperList);
    connect(buttonBox, &QDialogButtonBox::clicked, this, &WhisperDialog::onButtonBoxClicked);
    connect(hotkeyPushButton, &QPushButton::clicked, this, &WhisperDialog::onHotkeyPushButtonClicked);
    connect(historyButton, &QPushButton::clicked, this, &WhisperDialog::onHistoryHotkeyPushButtonClicked);
    applyButton()->setEnabled(false);

    setUpQuickAccess();

    moreWhisperHotkeysLabel->hide();
    moreWhisperReplyHotkeysLabel->hide();
    connect(moreWhisperHotkeysLabel, &QLabel::linkActivated, this, &WhisperDialog::onLinkActivated);
    connect(moreWhisperReplyHotkeysLabel, &QLabel::linkActivated, this, &WhisperDialog::onLinkActivated);

    // The state for no lists at all: details, delete and rename are off. It is undone below as
    // soon as the model has a row.
    m_entriesModel->clear();
    listView->setEmptyText(QString());
    detailsWidget->setEnabled(false);
    whisperListDelButton->setEnabled(false);
    whisperListRenameButton->setEnabled(false);

    // The copy belongs to the dialog until its destructor frees it. Edits reach the manager in
    // apply(), which is why discarding needs no undo.
    if (WhisperManager::m_instance) m_whisperList = WhisperManager::copyWhisperLists(WhisperManager::m_instance->whisperLists());
    for (auto it = m_whisperList.cbegin(); it != m_whisperList.cend(); ++it) {
        // A temporary list gets no row and so cannot be edited here, but it stays in m_whisperList
        // and is handed back with the others by apply().
        if (it.value()->temporary) continue;
        auto* item = new QStandardItem(it.value()->name);
        item->setEditable(false);
        item->setData(it.key().toString(), UuidRole);
        item->setData(it.value()->type, TypeRole);
        item->setData(it.value()->index, IndexRole);
        m_whisperListModel->appendRow(item);
    }
    QUuid current;
    if (m_whisperListModel->rowCount() > 0) {
        detailsWidget->setEnabled(true);
        whisperListDelButton->setEnabled(true);
        whisperListRenameButton->setEnabled(true);
        // Sorting comes before the selection, so that row 0 is the list with the lowest index and
        // the uuid read below belongs to the selected row.
        m_whisperListModel->sort(0, Qt::AscendingOrder);
        selectRow(0);
        current = QUuid(m_whisperListModel->item(0)->data(UuidRole).toString());
    }
    // Needed besides the selection above: onChangedWhisperList returns early without server tabs
    // and would leave the label untouched. With no lists the uuid is null and the label is hidden.
    updateProfileLabel(current);

    connect(pushButtonQuickAccessReload, &QPushButton::clicked, this, &WhisperDialog::onReload);
    lineEditQuickAccessSearch->setType(1);
    connect(lineEditQuickAccessSearch, &EscLineEdit::doSearch, this, &WhisperDialog::onFiltering);
    connect(lineEditQuickAccessSearch, &EscLineEdit::escapePressed, this, &WhisperDialog::onClearSearch);
    onUpdatePredefines();
    setHistoryButtonText();
    restoreGeometry();

    // The pane of the lists holds the only way to make a list: it never
    // folds away, so a first opening's zero width gives it its smallest
    // size, and a stored state with it folded (as earlier openings saved
    // it) opens it again.
    splitter_2->setCollapsible(0, false);
    SettingsDatabase* settings = SettingsDatabase::instance();
    if (settings && settings->exists(kSettingsGroup, QStringLiteral("splitter"))) {
        // Splitter states are binary; the destructor stores them as hex text and this turns them
        // back. Both sides have to keep the same encoding and keys.
        splitter->restoreState(QByteArray::fromHex(
            settings->getValue(kSettingsGroup, QStringLiteral("splitter")).toString().toLatin1()));
        splitter_2->restoreState(QByteArray::fromHex(
            settings->getValue(kSettingsGroup, QStringLiteral("splitter2")).toString().toLatin1()));
    } else {
        const int w = width();
        // Integer split of the window's width, two thirds to one: 900 gives 600 and 300.
        splitter->setSizes({(2 * w) / 3, w / 3});
        splitter_2->setSizes({0, 1000});
        splitter_2->setStretchFactor(1, 1);
    }
}

WhisperDialog::~WhisperDialog() {
    saveGeometry();
    if (SettingsDatabase* settings = SettingsDatabase::instance()) {
        settings->setValue(kSettingsGroup, QStringLiteral("splitter"),
                           QString::fromLatin1(splitter->saveState().toHex()));
        settings->setValue(kSettingsGroup, QStringLiteral("splitter2"),
                           QString::fromLatin1(splitter_2->saveState().toHex()));
    }
    // apply() leaves the working copy in place, so whichever way the window closes, its records
    // are still here to be freed.
    WhisperManager::deleteWhisperLists(m_whisperList);
    if (s_instance == this) s_instance = nullptr;
}

QPushButton* WhisperDialog::applyButton() const { return buttonBox->button(QDialogButtonBox::Apply); }

// Const because it touches only the button. Handlers that change a record call it, as closeEvent
// decides by this button alone whether to ask.
void WhisperDialog::setModified() const { applyButton()->setEnabled(true); }

void WhisperDialog::selectRow(int row) {
    const QModelIndex index = m_whisperListModel->index(row, 0);
    whisperListView->scrollTo(index);
    // Changing the current index emits currentChanged, which runs onChangedWhisperList before this
    // returns. A record for the row should therefore be in m_whisperList before the row is
    // selected.
    whisperListView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void WhisperDialog::showEvent(QShowEvent* event) {
    ImprovedWidget::showEvent(event);
    // The delay lets the window appear first. The timer is bound to this object, so nothing fires
    // if the dialog is deleted within the half second.
    QTimer::singleShot(500, this, &WhisperDialog::onShowFoundOldDeviceButtons);
}

void WhisperDialog::onChangedWhisperList(const QModelIndex& index) {
    if (!index.isValid() || !serverTabs()) return;
    const QUuid uuid(index.data(UuidRole).toString());
    m_entriesModel->clear();
    if (const WhisperList* list = m_whisperList.value(uuid)) {
        if (list->type == WhisperList::Group) {
            // The group controls are loaded before the list-type box is switched, because the
            // switch runs onUpdatePredefines, which writes the controls' values into this record.
            // The other way round, the previous list's group would be stored here.
            setGroupWhisperControls(list);
            comboBoxListType->setCurrentIndex(1);
            stackedWidget->setCurrentIndex(1);
        } else {
            comboBoxListType->setCurrentIndex(0);
            stackedWidget->setCurrentIndex(0);
            if (list->entries.isEmpty()) listView->setEmptyText(emptyListHint());
            for (const WhisperTarget* entry : list->entries) {
                QString shown = entry->name;
                // Slashes inside a channel name are stored escaped, to tell them from path
                // separators: a stored "A\/B" is shown as "A/B". The stored form goes into the row
                // as well, since onRemoveItem matches on it.
                if (entry->type == WhisperTarget::ChannelEntry) shown.replace(QStringLiteral("\\/"), QStringLiteral("/"));
                m_entriesModel->appendRow(entryRow(entry->type, list->name, shown, entry->name, entry->uid));
            }
        }
    }
    updateProfileLabel(uuid);
    setHotkeyButtonText(uuid);
    // The selection model already reports the new row as current here, so this fills the
    // description and the record's group fields for the list just shown.
    onUpdatePredefines();
}

void WhisperDialog::onAddWhisperList() { onAddWhisperList(QString()); }

void WhisperDialog::onAddWhisperList(const QString& givenName) {
    const QUuid uuid = QUuid::createUuid();
    QString name = givenName;
    if (name.isEmpty()) {
        QSet<QString> taken;
        for (int row = 0; row < m_whisperListModel->rowCount(); ++row) taken.insert(m_whisperListModel->item(row)->text());
        // Takes the lowest free number, not the count: with "WhisperList 0" and "WhisperList 2"
        // present, n = 1 is chosen. A name passed in skips this search and is used as given.
        for (int n = 0;; ++n) {
            name = tr("WhisperList %1").arg(n);
            if (!taken.contains(name)) break;
        }
    }
    const int index = m_whisperListModel->rowCount();
    auto* item = new QStandardItem(name);
    item->setEditable(false);
    item->setData(uuid.toString(), UuidRole);
    item->setData(WhisperList::ClientsAndChannels, TypeRole);
    item->setData(index, IndexRole);
    m_whisperListModel->appendRow(item);
    auto* list = new WhisperList(name, WhisperList::ClientsAndChannels, index);
    // Must precede selectRow(): the selection looks the uuid up, and onUpdatePredefines would make
    // a second record, of type Group, if it found none.
    m_whisperList.insert(uuid, list);
    selectRow(item->row());
    // Set here as well as in the selection handler, which returns before its own calls when there
    // are no server tabs.
    listView->setEmptyText(emptyListHint());
    setHotkeyButtonText(uuid);
    whisperListDelButton->setEnabled(true);
    whisperListRenameButton->setEnabled(true);
    detailsWidget->setEnabled(true);
}

void WhisperDialog::onDelWhisperList() {
    const QModelIndex current = whisperListView->currentIndex();
    if (!current.isValid()) return;
    const QString uuidText = current.data(UuidRole).toString();
    const QUuid uuid(uuidText);
    // A list with entries is deleted only after a confirmed question, an empty one at once.
    // Without a record this block is skipped and just the row goes.
    if (WhisperList* list = m_whisperList.value(uuid)) {
        if (!list->entries.isEmpty()) {
            if (list->name.isEmpty()) return;
            PromptSeam::Message box;
            box.icon = PromptSeam::Information;
            box.title = list->name;
            box.text = tr("You are about to delete a list which is not empty\nDo you really want to delete?");
            QPointer<WhisperDialog> self(this);
            const int answer = foundationseams::prompts().askButtons(this, box, PromptSeam::Ok | PromptSeam::Cancel,
                                                                     PromptSeam::Cancel, false);
            // The dialog may go while the question runs (the quit closing it).
            if (self.isNull() || answer != PromptSeam::Ok) return;
            // The question ran an event loop: the dialog's state may have moved.
            list = m_whisperList.value(uuid);
        }
        setModified();
        // Stopped while the record still exists, so the whisper does not outlive the list it
        // belongs to.
        if (WhisperManager::m_instance) WhisperManager::m_instance->stopWhisper(0, uuid);
        if (list) {
            qDeleteAll(list->entries);
            delete list;
            m_whisperList.remove(uuid);
        }
    }
    // Counts down because removing a row moves the later ones up; going upwards, the row after a
    // removed one would be skipped.
    for (int row = m_whisperListModel->rowCount() - 1; row >= 0; --row)
        if (m_whisperListModel->item(row)->data(UuidRole).toString() == uuidText) m_whisperListModel->removeRow(row);
    // Only noted here. The hotkeys are removed in finish(), after OK or Apply, so discarding the
    // changes leaves them with the list that stays.
    m_hotkeyCleanupLists.append(uuidText);
    if (m_whisperListModel->rowCount() > 0) {
        selectRow(m_whisperListModel->rowCount() - 1);
    } else {
        whisperListDelButton->setEnabled(false);
        whisperListRenameButton->setEnabled(false);
        m_entriesModel->clear();
        listView->setEmptyText(QString());
        detailsWidget->setEnabled(false);
    }
}

void WhisperDialog::onRenameWhisperList() {
    const QModelIndex current = whisperListView->currentIndex();
    if (!current.isValid()) return;
    const QString uuidText = current.data(UuidRole).toString();
    const QString oldName = current.data(Qt::DisplayRole).toString();
    QString name;
    QPointer<WhisperDialog> self(this);
    // Repeats until the name is not empty or the input is cancelled. The uuid and old name were
    // read before the first round, as the selection may change while the input's event loop runs.
    for (;;) {
        bool ok = false;
        // The label is rich text: the name goes in as text, or a name such
        // as "<b>ops" would turn into markup (and one with a lone "<" would
        // hide the rest of the question).
        name = DialogPrompts::current().getText(
            nullptr, tr("Rename Whisper List"),
            tr("Please enter a new list name for \"<strong>%1</strong>\"").arg(escapeHtml(closeDirectionOverrides(oldName))), QLineEdit::Normal,
            oldName, &ok);
        // The dialog may go while the input runs (the quit closing it).
        if (self.isNull() || !ok) return;
        if (!name.isEmpty()) break;
        QApplication::beep();
    }
    name.remove(QLatin1Char('\n'));
    const QUuid uuid(uuidText);
    m_newListNames.insert(uuid, name);
    if (WhisperList* list = m_whisperList.value(uuid)) list->name = name;
    // The row is looked up again by uuid, because a row number taken before the input could point
    // at another list by now.
    for (int row = 0; row < m_whisperListModel->rowCount(); ++row) {
        QStandardItem* item = m_whisperListModel->item(row);
        if (item->data(UuidRole).toString() != uuidText) continue;
        item->setText(name);
        setModified();
    }
}

void WhisperDialog::onRemoveItem() {
    const QModelIndex current = whisperListView->currentIndex();
    if (!current.isValid()) return;
    WhisperList* list = m_whisperList.value(QUuid(current.data(UuidRole).toString()));
    if (!list) return;
    QList<int> removed;
    const QModelIndexList selected = listView->selectionModel()->selectedIndexes();
    // The model rows are only collected in this loop and removed after it: the selected indexes
    // are plain QModelIndex values, which removing rows would make stale.
    for (const QModelIndex& index : selected) {
        const QString name = index.data(TargetNameRole).toString();
        const QString uid = index.data(UuidRole).toString();
        for (int i = 0; i < list->entries.size(); ++i) {
            // Entries are matched by stored name and unique id together, not by position. The
            // break below removes one entry per selected row, even if the record holds the same
            // target twice.
            if (list->entries[i]->name != name || list->entries[i]->uid != uid) continue;
            delete list->entries.takeAt(i);
            removed.append(index.row());
            setModified();
            break;
        }
    }
    // Highest row first, so that each removal leaves the remaining numbers valid: for rows 1 and
    // 3, removing 1 first would move the other to 2.
    std::sort(removed.begin(), removed.end(), std::greater<int>());
    for (int row : removed) m_entriesModel->removeRow(row);
}

void WhisperDialog::onCustomContextMenuRequested(const QPoint& pos) {
    if (!listView->indexAt(pos).isValid()) return;
    // On the heap, watched: the window may be deleted while the menu runs
    // (a lost connection, a closed tab or the quit closing it), taking the
    // menu along.
    GuardedModal<QMenu> menu(this);
    menu->addAction(tr("Remove"), this, &WhisperDialog::onRemoveItem);
    menu.exec(listView->viewport()->mapToGlobal(pos));
}

bool WhisperDialog::eventFilter(QObject* watched, QEvent* event) {
    // A Delete press on either list is consumed here, so the view does not handle it too. Other
    // events, and Delete in the search field, go on to the base class.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (watched == listView) {
            onRemoveItem();
            return true;
        }
        if (watched == whisperListView) {
            onDelWhisperList();
            return true;
        }
    }
    return ImprovedWidget::eventFilter(watched, event);
}

void WhisperDialog::onToggleWhisperType(int index) {
    stackedWidget->setCurrentIndex(index >= 1 ? 1 : 0);
    // Stores the chosen type in the current record. Switching to "Clients & Channels" clears the
    // record's group target there; its entries are left alone.
    onUpdatePredefines();
}

void WhisperDialog::updateProfileLabel(const QUuid& uuid) {
    if (uuid.isNull()) {
        profilesLabel->hide();
        return;
    }
    const QStringList profiles = HotkeySet::findProfilesByUuid(uuid);
    if (profiles.isEmpty()) {
        profilesLabel->hide();
        return;
    }
    // Profile names come from the settings file: each one's direction
    // overrides end with it, so they cannot turn the names after it around.
    QStringList names;
    for (const QString& profile : profiles) names << closeDirectionOverrides(profile);
    profilesLabel->setText(tr("Assigned profile(s): %1", nullptr, int(profiles.size()))
                               .arg(QStringLiteral("<strong>") + escapeHtml(names.join(QStringLiteral(", ")), true) +
                                    QStringLiteral("</strong>")));
    profilesLabel->show();
}

void WhisperDialog::onLinkActivated(const QString& link) {
    if (link != QLatin1String("jumpTo:Hotkeys")) return;
    auto* window = qobject_cast<MainWindow*>(hotkeyenv::mainWindow());
    if (!window) return;
    if (QDialog* options = window->optionsDialog())
        if (MainWindowSeams::current().options)
            MainWindowSeams::current().options->showPage(options, QStringLiteral("HotkeysSetup"));
}

// First half of saving. finish() has to follow, as it drops the hotkeys of deleted lists and makes
// the server views load the profiles again.
void WhisperDialog::apply() {
    writeWhisperListHotkeys();
    if (WhisperManager::m_instance) WhisperManager::m_instance->setWhisperLists(m_whisperList);
}

void WhisperDialog::reloadHotkeysEverywhere() {
    if (servertabs::ServerViewManager* tabs = serverTabs()) {
        for (ServerView* view : tabs->getServerViews()) view->loadHotkeyProfile(view->getHotkeyProfileName());
        tabs->updateHotkeys();
    }
    hotkeyenv::restoreHotkeysPage();
}

void WhisperDialog::finish() {
    for (const QString& uuid : std::as_const(m_hotkeyCleanupLists))
        if (!m_whisperList.contains(QUuid(uuid))) removeWhisperListHotkeys(uuid);
    m_hotkeyCleanupLists.clear();
    reloadHotkeysEverywhere();
}

void WhisperDialog::onButtonBoxClicked(QAbstractButton* button) {
    switch (buttonBox->buttonRole(button)) {
    case QDialogButtonBox::AcceptRole:
        apply();
        // Turned off before close(), or closeEvent would ask about changes that were just applied.
        applyButton()->setEnabled(false);
        close();
        // Qt::WA_DeleteOnClose deletes through the event loop, not inside close(), so finish() can
        // still use the members.
        finish();
        break;
    case QDialogButtonBox::ApplyRole:
        apply();
        applyButton()->setEnabled(false);
        finish();
        break;
    case QDialogButtonBox::RejectRole:
        // Goes through closeEvent, so Cancel with pending changes still asks instead of dropping
        // them.
        close();
        break;
    default:
        // The form holds only OK, Apply and Cancel: no user, file or server
        // reaches this line, so it goes out at CRITICAL as it stands.
        uilog::critical(QStringLiteral("More buttons in dialog as expected"), QString());
        break;
    }
}

void WhisperDialog::closeEvent(QCloseEvent* event) {
    if (m_applicationClosing || !applyButton()->isEnabled()) {
        event->accept();
        return;
    }
    const auto answer = DialogPrompts::current().question(
        this, tr("Unsaved Changes"), tr("The settings have been modified.\nDo you want to apply your changes?"),
        QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::NoButton);
    switch (answer) {
    case QMessageBox::Apply:
        // The same steps as the Apply button, run before the event is accepted, while the working
        // copy still exists.
        apply();
        applyButton()->setEnabled(false);
        finish();
        event->accept();
        break;
    case QMessageBox::Discard:
        // Nothing has to be rolled back: the edited lists are the dialog's own copy, and the noted
        // hotkey removals never ran.
        event->accept();
        break;
    case QMessageBox::Cancel:
    case QMessageBox::NoButton:
        event->ignore();
        break;
    default:
        // The question offers only Apply, Discard and Cancel (Escape and the
        // window frame give Cancel): nothing reaches this line.
        uilog::critical(QStringLiteral("More buttons in dialog as expected"), QString());
        event->ignore();
        break;
    }
}
