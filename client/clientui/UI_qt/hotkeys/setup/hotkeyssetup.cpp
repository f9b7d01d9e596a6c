/*
 * Keeps three forms of a hotkey profile in step: the stored one, the HotkeySet that loads and
 * saves it, and m_hotkeys, the event and action pairs behind the table. restore() runs from
 * storage to the table; apply() runs from m_hotkeys back to storage and then has the server tabs
 * reload. Pairs are matched to rows by the event identifier in column 0, because sorting moves
 * rows and the release halves of automatic pairs have none. Adding, editing and removing change
 * m_hotkeys first and then call apply(), since a restore() before the save would bring the old
 * state back.
 */
#include "hotkeys/setup/hotkeyssetup.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "widgets/dialogprompts.h"
#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/uilog.h"
#include "hotkeys/event.h"
#include "hotkeys/hotkeycatalogue.h"
#include "hotkeys/hotkeyprofilenames.h"
#include "hotkeys/hotkeyset.h"
#include "hotkeys/keybindingsmanager.h"
#include "input/inputmanager.h"
#include "hotkeys/setup/hotkeydialog.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "hotkeys/setup/hotkeyfeedback.h"
#include "shell/action.h"
#include "shell/seams/serverviewmanager.h"
#include "foundation/settings/settingsdatabase.h"

namespace {
const QString kApplication = QStringLiteral("Application");
const QString kHotkeyMode = QStringLiteral("HotkeyMode");
const QString kHotkeyProfile = QStringLiteral("HotkeyProfile");
const QString kHotkeysKind = QStringLiteral("Hotkeys");

// A null event gives an empty identifier, so the searches through m_hotkeys can compare without a
// null check of their own.
QString eventId(const Event* event) {
    return event ? event->getValue(QStringLiteral("EventIdentifier")).toString() : QString();
}

QString text(const QVariant& value) {
    return value.toString();
}
}  // namespace

HotkeysSetup::HotkeysSetup(QWidget* parent, ServerViewManager* serverViewManager, QWidget* mainWindow)
    : AbstractOptionsPage(tr("Hotkeys"), IconManager::getIcon(QStringLiteral("32x32_hotkeys.png")), parent),
      m_pServerViewManager(serverViewManager),
      m_pMainWindow(mainWindow) {
    // Creates the widgets used from here on. It also connects the on_<widget>_<signal> slots by
    // their names, which is why no connect() for them follows; renaming such a slot or its widget
    // silently cuts the connection.
    setupUi(this);
    setDescription(tr("Configure Hotkeys"));
    // Owned by the page and deleted in the destructor. Its events and actions are separate objects
    // from those in m_hotkeys: restore() and apply() copy in either direction, so each side can be
    // cleared without touching the other.
    m_hotkeySet = new HotkeySet;
    // A missing pointer is reported, but construction goes on. Both members are QPointers and are
    // tested again where they are used.
    if (!m_pServerViewManager || !m_pMainWindow)
        uilog::assertion(QStringLiteral("m_pServerViewManager && m_pMainWindow"));

    hotkeyAddButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_add.png")));
    hotkeyRemoveButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_delete.png")));
    hotkeyEditButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_edit.png")));
    hotkeyAddButton->setEnabled(!KeyBindingsManager::hotkeysDisabled());

    connect(profileManager, &ProfileManager::applyForm, this, &HotkeysSetup::apply);
    connect(profileManager, &ProfileManager::restoreForm, this, &HotkeysSetup::restore);
    connect(profileManager, &ProfileManager::createProfileWithDefaultSettings, this,
            &HotkeysSetup::onCreateProfileWithDefaultSettings);
    connect(profileManager, &ProfileManager::deleteProfile, this, &HotkeysSetup::onDeleteProfile);
    connect(hotkeyTableWidget, &HotkeyTableWidget::itemRemoved, this, &HotkeysSetup::onItemRemoved);
    connect(hotkeyTableWidget, &HotkeyTableWidget::editItem, this, &HotkeysSetup::onEditItem);
    // A deletion asked for from the table takes the same path as the Remove button, including the
    // question about automatic pairs.
    connect(hotkeyTableWidget, &HotkeyTableWidget::deleteSelectedRowsEx, this,
            &HotkeysSetup::on_hotkeyRemoveButton_clicked);

    // Read before the profile list is touched: restore() is already connected and writes the
    // list's current profile into this same setting, so a restoreForm signal from the next two
    // calls would overwrite the remembered name.
    const QString shown = SettingsDatabase::instance()->getValue(kApplication, kHotkeyProfile).toString();
    profileManager->setProfileKind(kHotkeysKind);
    profileManager->setCurrentProfile(shown);

    // The item data is the stored mode number, not the position: index 0 carries 2 and index 1
    // carries 1. restore() therefore searches by data.
    hotkeyModeComboBox->addItem(tr("Default"), 2);
    hotkeyModeComboBox->addItem(tr("Keyboard & Mouse Only"), 1);
    restore();
    hotkeyModeComboBox->setEnabled(!KeyBindingsManager::hotkeysDisabled());
    connect(hotkeyModeComboBox, &QComboBox::currentIndexChanged, this, &HotkeysSetup::onCheckChanges);

    // The other hotkey windows reach the page through the environment.
    hotkeyenv::setHotkeysSetup(this);
    // The callbacks can outlive the page, so they hold a QPointer. Once the page is gone the first
    // one answers false and leaves the caller's string alone, and the second does nothing. A null
    // profile pointer merely asks whether the page exists.
    QPointer<HotkeysSetup> self(this);
    hotkeyenv::setHotkeysPage({[self](QString* profile) {
                                   if (!self) return false;
                                   if (profile) *profile = self->profileManager->currentProfile();
                                   return true;
                               },
                               [self] {
                                   if (self) self->restore();
                               }});
}

HotkeysSetup::~HotkeysSetup() {
    // If another page has registered itself in the meantime, its registration must survive the end
    // of this one. The environment is cleared just when it names this page or no page.
    if (hotkeyenv::hotkeysSetup() == this || !hotkeyenv::hotkeysSetup()) {
        hotkeyenv::setHotkeysSetup(nullptr);
        hotkeyenv::setHotkeysPage({});
    }
    clearHotkeys();
    delete m_hotkeySet;
}

int HotkeysSetup::normalisedMode(int mode) {
    // Anything outside 1 and 2 becomes 2: a missing setting read as 0 gives 2, a stored 3 gives 2,
    // and 1 stays 1.
    return (mode <= 0 || mode > 2) ? 2 : mode;
}

// Throws away what the page shows and rebuilds it from storage, then clears the change marks.
// Edits held only in the page are lost, so callers that want to keep them save first. It also
// records the current profile as the one to show next time.
void HotkeysSetup::restore() {
    m_hotkeyMode = normalisedMode(SettingsDatabase::instance()->getValue(kApplication, kHotkeyMode, 0).toInt());
    int index = hotkeyModeComboBox->findData(m_hotkeyMode);
    if (index < 0) index = 0;
    {
        // Showing the stored mode is no change of it.
        const QSignalBlocker block(hotkeyModeComboBox);
        hotkeyModeComboBox->setCurrentIndex(index);
    }

    hotkeyTableWidget->clearContents();
    hotkeyTableWidget->setRowCount(0);
    clearHotkeys();
    m_hotkeySet->clear();
    const QString profile = profileManager->currentProfile();
    m_hotkeySet->loadProfile(profile);
    SettingsDatabase::instance()->setValue(kApplication, kHotkeyProfile, profile);

    // Rows are placed by number: sorting waits until all are in.
    const bool sorting = hotkeyTableWidget->isSortingEnabled();
    hotkeyTableWidget->setSortingEnabled(false);
    for (const HotkeySet::Group& group : m_hotkeySet->groups()) {
        // The table gets its own copies, which m_hotkeys then owns; the originals stay with the
        // set. Row -1 asks for a new row.
        for (const HotkeySet::Pair& pair : group) setHotkeyRow(new Event(*pair.first), new Action(*pair.second), -1);
    }
    hotkeyTableWidget->setSortingEnabled(sorting);

    profileManager->setFormChanged(false);
    setChanged(false);
}

// Writes the page's state to storage in a fixed order: the mode and the key monitoring first, then
// the profile, and the tabs last, because they reload their hotkeys from what was just saved.
void HotkeysSetup::apply() {
    m_hotkeyMode = hotkeyModeComboBox->currentData().toInt();
    SettingsDatabase::instance()->setValue(kApplication, kHotkeyMode, m_hotkeyMode);
    // Without a main window the manager comes from the environment. If there is none, or its input
    // manager is not an InputManager, the mode is still stored but the monitoring is not switched
    // here.
    KeyBindingsManager* manager =
        m_pMainWindow ? m_pMainWindow->findChild<KeyBindingsManager*>() : hotkeyenv::keyBindingsManager();
    auto* backend = manager ? dynamic_cast<InputManager*>(manager->inputManager()) : nullptr;
    m_hotkeyMode = normalisedMode(m_hotkeyMode);
    if (backend) {
        if (m_hotkeyMode == 1)
            backend->setKeyboardMouseMonitoring(true);
        else
            backend->setDefaultMonitoring(true);
    }

    // The set is rebuilt from scratch, so a pair taken out of m_hotkeys disappears from the saved
    // profile. The copies leave m_hotkeys as the owner of its own objects.
    m_hotkeySet->clear();
    for (const Pair& pair : m_hotkeys) m_hotkeySet->add(new Event(*pair.first), new Action(*pair.second));
    m_hotkeySet->saveProfile(profileManager->currentProfile());
    reloadTabs();

    profileManager->setFormChanged(false);
    setChanged(false);
}

void HotkeysSetup::reloadTabs() {
    // The tab manager makes every tab reload its own hotkey profile and
    // hands the hotkeys of all tabs to the key bindings thread.
    if (m_pServerViewManager) m_pServerViewManager->refreshHotkeys();
}

// The comparison is with the stored value, so going back to it takes the mark off again. With 2
// stored, choosing 1 marks the page as changed and choosing 2 clears it.
void HotkeysSetup::onCheckChanges() {
    const bool changed = hotkeyModeComboBox->currentData().toInt() !=
                         SettingsDatabase::instance()->getValue(kApplication, kHotkeyMode, 0).toInt();
    profileManager->setFormChanged(changed);
    setChanged(changed);
}

void HotkeysSetup::onItemRemoved(int) {
    profileManager->setFormChanged(true);
    setChanged(true);
}

void HotkeysSetup::on_hotkeyTableWidget_itemSelectionChanged() {
    const bool hasRow = hotkeyTableWidget->currentRow() >= 0;
    hotkeyEditButton->setEnabled(hasRow);
    hotkeyRemoveButton->setEnabled(hasRow);
}

void HotkeysSetup::on_hotkeyTableWidget_cellDoubleClicked(int row, int) {
    onEditItem(row);
}

void HotkeysSetup::on_hotkeyAddButton_clicked() {
    if (KeyBindingsManager::hotkeysDisabled()) return;
    auto* event = new Event(0);
    auto* action = new Action(0);
    // The dialog runs a nested event loop and can be destroyed during it, for instance together
    // with its parent page. The QPointer is then null and deleting it does nothing; the code after
    // exec() uses no member of the page.
    QPointer<HotkeyDialog> dialog = new HotkeyDialog(this, event, action, false);
    connect(dialog, &HotkeyDialog::addHotkey, this, &HotkeysSetup::onAddHotkey);
    DialogPrompts::current().exec(dialog);
    delete dialog.data();
    delete event;
    delete action;
}

// The page takes ownership: setHotkeyRow() puts both objects into m_hotkeys, and clearHotkeys() or
// a removal deletes them. The caller must not delete them afterwards.
void HotkeysSetup::onAddHotkey(Event* event, Action* action) {
    setHotkeyRow(event, action, -1);
    apply();
}

void HotkeysSetup::on_hotkeyEditButton_clicked() {
    const int row = hotkeyTableWidget->currentRow();
    if (row < 0)
        HotkeyFeedback::current().beep();
    else
        onEditItem(row);
}

// The row number serves just to read the identifier from column 0; the pair is then searched in
// m_hotkeys, whose order differs from the table's once it is sorted. A row without a cell or
// without a matching pair beeps.
void HotkeysSetup::onEditItem(int row) {
    QTableWidgetItem* cell = hotkeyTableWidget->item(row, 0);
    const QString id = cell ? cell->data(HotkeyTableWidget::EventIdentifierRole).toString() : QString();
    int found = -1;
    for (int i = 0; i < m_hotkeys.size(); ++i) {
        if (eventId(m_hotkeys.at(i).first) == id) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        HotkeyFeedback::current().beep();
        return;
    }
    // A copy of the two pointers, not a reference into the list, because m_hotkeys can change
    // while the dialog runs.
    const Pair pair = m_hotkeys.at(found);
    if (!pair.first || !pair.second) return;
    QPointer<HotkeyDialog> dialog = new HotkeyDialog(this, pair.first, pair.second, true);
    connect(dialog, &HotkeyDialog::addHotkey, this, &HotkeysSetup::onAddHotkey);
    const int result = DialogPrompts::current().exec(dialog);
    delete dialog.data();
    if (result != QDialog::Accepted) return;
    // The dialog may have removed a partner: find the row and pair again.
    for (int r = 0; r < hotkeyTableWidget->rowCount(); ++r) {
        QTableWidgetItem* item = hotkeyTableWidget->item(r, 0);
        if (item && item->data(HotkeyTableWidget::EventIdentifierRole).toString() == id) {
            row = r;
            break;
        }
    }
    // removeHotkey() or restore() may have deleted the pair during the dialog. The test compares
    // pointers without following them, so it also works for a deleted pair, which is then left
    // alone.
    if (!m_hotkeys.contains(pair)) return;
    setHotkeyRow(pair.first, pair.second, row);
    apply();
}

// Works in two phases. First the identifiers of the selected hotkeys and their automatic partners
// are collected, and nothing is deleted, so a cancel or a row without a pair can still abandon the
// whole removal. Then the rows go, then the pairs, and the result is saved and shown again.
void HotkeysSetup::on_hotkeyRemoveButton_clicked() {
    const QList<QTableWidgetItem*> selected = hotkeyTableWidget->selectedItems();
    if (selected.isEmpty()) {
        HotkeyFeedback::current().beep();
        return;
    }
    bool asked = false;
    for (QTableWidgetItem* item : selected) {
        // A selected row delivers one item per column; the identifier sits in column 0, so the
        // others are skipped.
        if (item->column() != 0) continue;
        const QString id = item->data(HotkeyTableWidget::EventIdentifierRole).toString();
        const Pair* pair = nullptr;
        for (const Pair& candidate : m_hotkeys) {
            if (eventId(candidate.first) == id) {
                pair = &candidate;
                break;
            }
        }
        if (!pair || !pair->first || !pair->second) {
            HotkeyFeedback::current().beep();
            m_pendingRemoval.clear();
            return;
        }
        m_pendingRemoval.insert(id);
        // The release half of an automatic pair has no row and cannot be selected, so it is looked
        // up by content. Left behind, it would stay in the saved profile without its counterpart.
        for (const Pair& candidate : m_hotkeys) {
            if (isAutoPartner(candidate, *pair)) m_pendingRemoval.insert(eventId(candidate.first));
        }
        // One confirmation covers the whole selection, however many automatic pairs it contains.
        if (pair->second->getValue(QStringLiteral("Auto")).toBool() && !asked) {
            QPointer<HotkeysSetup> self(this);
            const QMessageBox::StandardButton answer = DialogPrompts::current().ask(
                this, tr("Confirmation"),
                tr("Your selection contains at least one autogenerated pair.\nProceeding will also delete the "
                   "combined key as well!\n\nDo you want to proceed?"),
                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton, {QMessageBox::Warning});
            // The page may go while the question runs (the quit closing the
            // options window): nothing is left to remove from.
            if (self.isNull()) return;
            if (answer != QMessageBox::Ok) {
                m_pendingRemoval.clear();
                return;
            }
            asked = true;
        }
    }
    hotkeyTableWidget->deleteSelectedRows();
    // takeAt() shifts the later indexes, so the search starts again after each removal and ends
    // when no pair carries a collected identifier.
    for (;;) {
        int at = -1;
        for (int i = 0; i < m_hotkeys.size(); ++i) {
            if (m_pendingRemoval.contains(eventId(m_hotkeys.at(i).first))) {
                at = i;
                break;
            }
        }
        if (at < 0) break;
        const Pair gone = m_hotkeys.takeAt(at);
        delete gone.first;
        delete gone.second;
    }
    m_pendingRemoval.clear();
    // Saving comes first: restore() reads the profile from storage and would bring the removed
    // hotkeys back.
    apply();
    restore();
}

// Two entries are partners when both are automatic, use the same keys, event type, action type and
// profile, and have opposite modes in the event as well as in the action. The e2 != e test keeps
// an entry from being its own partner. A null in either pair gives false.
bool HotkeysSetup::isAutoPartner(const Pair& candidate, const Pair& pair) {
    const Event* e2 = candidate.first;
    const Action* a2 = candidate.second;
    const Event* e = pair.first;
    const Action* a = pair.second;
    if (!e2 || !a2 || !e || !a) return false;
    return a2->getValue(QStringLiteral("Auto")).toBool() && a->getValue(QStringLiteral("Auto")).toBool() &&
           e2 != e && e2->getType() == e->getType() && e2->getKeyList() == e->getKeyList() &&
           oppositeMode(text(e2->getValue(QStringLiteral("Mode")))) == text(e->getValue(QStringLiteral("Mode"))) &&
           a2->getType() == a->getType() &&
           oppositeMode(text(a2->getValue(QStringLiteral("Mode")))) == text(a->getValue(QStringLiteral("Mode"))) &&
           text(a2->getValue(QStringLiteral("Profile"))) == text(a->getValue(QStringLiteral("Profile")));
}

QString HotkeysSetup::oppositeMode(const QString& mode) {
    return HotkeyCatalogue::oppositeMode(mode);
}

QString HotkeysSetup::findAutoPartner(const Event* event, const Action* action) const {
    // The const_cast merely fits the arguments into a Pair; isAutoPartner() reads them and changes
    // nothing. They need not be in m_hotkeys themselves.
    const Pair pair(const_cast<Event*>(event), const_cast<Action*>(action));
    for (const Pair& candidate : m_hotkeys) {
        if (isAutoPartner(candidate, pair)) return eventId(candidate.first);
    }
    return QString();
}

// Removes the pair but no table row. An unknown identifier removes nothing, yet the profile is
// saved and the tabs are reloaded all the same.
void HotkeysSetup::removeHotkey(const QString& eventIdentifier) {
    for (int i = 0; i < m_hotkeys.size(); ++i) {
        if (eventId(m_hotkeys.at(i).first) == eventIdentifier) {
            const Pair gone = m_hotkeys.takeAt(i);
            delete gone.first;
            delete gone.second;
            break;
        }
    }
    apply();
}

void HotkeysSetup::onCreateProfileWithDefaultSettings(const QString& name) {
    HotkeyProfileNames::createEmptyProfile(name);
}

void HotkeysSetup::onDeleteProfile(const QString& name) {
    if (!m_pServerViewManager) return;
    // The page may go while the question runs (the quit closing the options
    // window): nothing is left to act for then.
    QPointer<HotkeysSetup> self(this);
    const QMessageBox::StandardButton answer = DialogPrompts::current().question(
        this, tr("Delete Hotkeys..."),
        tr("Hotkey Profile <strong>\"%1\"</strong> has been deleted.<p>Do you want to delete every Hotkey assigned "
           "to this profile as well?</p>")
            .arg(name.toHtmlEscaped()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (self.isNull() || answer != QMessageBox::Yes) return;
    HotkeySet::removeProfileFromHotkeys(304, name);
    const QString defaultName = ProfileManager::getDefaultProfile(kHotkeysKind);
    // Tabs that used the deleted profile are moved to the default one before reloadTabs(), because
    // each tab then loads the profile it names. Tabs with other profiles keep theirs.
    for (ServerViewBase* view : m_pServerViewManager->serverViews()) {
        if (view && view->getHotkeyProfileName() == name) view->setHotkeyProfile(defaultName);
    }
    reloadTabs();
    restore();
}

void HotkeysSetup::showEvent(QShowEvent* event) {
    AbstractOptionsPage::showEvent(event);
    // Each showing starts its own timer, so several may be pending. With the page as context, a
    // timer does not fire after the page is destroyed.
    QTimer::singleShot(kOldHotkeysNoticeDelayMs, this, &HotkeysSetup::onShowFoundOldDeviceButtons);
}

void HotkeysSetup::onShowFoundOldDeviceButtons() {
    // The page may have been hidden again during the delay; the notice then waits for the next
    // showing.
    if (!isVisible() || m_oldHotkeysNoticeShown) return;
    showOldHotkeysMessage(m_oldHotkeysNoticeShown, this, QString(), QStringList());
}

// Deletes the objects but leaves the table alone, so the rows stay until the caller removes them,
// as restore() does beforehand. Emptying the list keeps a second call from deleting anything
// twice.
void HotkeysSetup::clearHotkeys() {
    for (const Pair& pair : m_hotkeys) {
        delete pair.first;
        delete pair.second;
    }
    m_hotkeys.clear();
}
