/*
 * Shows the stored profiles of one kind as an editable list and adds, copies, renames and deletes
 * their records in the settings. The form that edits a profile is reached by signals: applyForm
 * asks it to store its edits, restoreForm to load the profile that currentProfile() names. A
 * change of row with unapplied edits first asks the user, and a Cancel puts the old row back
 * shortly afterwards. m_names mirrors the rows of the list, so both must change together. A kind
 * has to be set through setProfiles() or setProfileKind() first; until then adding, renaming and
 * deleting do nothing.
 */
#include "widgets/profilemanager.h"

#include <QPointer>
#include <QHBoxLayout>
#include <QHash>
#include <QInputDialog>
#include <QMap>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "widgets/dialogprompts.h"

namespace {

const QString kPreProcessing = QStringLiteral("PreProcessing");
// The name the hotkey actions use for "every profile"; never a profile.
const QString kAll = QStringLiteral("All");
// A refused change of row is undone after the list has finished its own
// change of current item.
constexpr int kResetPreviousDelayMs = 10;

// Hotkeys have a table of their own; the other kinds share "Profiles" and are told apart by key.
// For kind "Capture" and profile "Desk" the record is under "Capture/Desk", its second one under
// "Capture/Desk/PreProcessing", and the default's name under "DefaultCaptureProfile".
QString tableOf(const QString& kind) { return kind == QLatin1String("Hotkeys") ? kind : QStringLiteral("Profiles"); }
QString defaultKeyOf(const QString& kind) { return QStringLiteral("Default") + kind + QStringLiteral("Profile"); }
QString keyOf(const QString& kind, const QString& name) { return kind + QLatin1Char('/') + name; }
QString preProcessingKeyOf(const QString& name) {
    return QStringLiteral("Capture/") + name + QLatin1Char('/') + kPreProcessing;
}

// The value as stored, before newlines are taken out; empty both when no default is set and when
// there is no database.
QString storedDefault(const QString& kind) {
    SettingsDatabase* db = SettingsDatabase::instance();
    return db ? db->getValue(tableOf(kind), defaultKeyOf(kind)).toString() : QString();
}

// Created at first use, so registration does not depend on the order in which static objects are
// built. A kind without an entry yields empty hooks, so callers test a hook before they call it.
QHash<QString, ProfileManager::KindHooks>& kindHooks() {
    static QHash<QString, ProfileManager::KindHooks> hooks;
    return hooks;
}

// The questions about unapplied edits block only the window of the page,
// which holds those edits.
DialogPrompts::QuestionStyle editsQuestion() {
    return {QMessageBox::Question, Qt::WindowModal};
}

ProfileManager::CreateProfilePrompt& createPrompt() {
    static ProfileManager::CreateProfilePrompt prompt;
    return prompt;
}

// Without the program's dialog: a name, never a copy.
bool askNameOnly(QWidget* parent, QString* name) {
    bool ok = false;
    const QString text = DialogPrompts::current().getText(parent, ProfileManager::tr("Add profile"),
                                                          ProfileManager::tr("Profile name:"), QLineEdit::Normal,
                                                          QString(), &ok);
    if (!ok || text.isEmpty()) return false;
    *name = text;
    return true;
}

// skipRow leaves out the row being renamed, so "desk" can become "Desk" without clashing with
// itself.
bool equalsIgnoringCase(const QStringList& names, const QString& name, qsizetype skipRow = -1) {
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i != skipRow && names.at(i).compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

}  // namespace

ProfileManager::ProfileManager(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("profileManager"));
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_addButton = new QToolButton(this);
    m_addButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_add.png")));
    m_addButton->setToolTip(tr("Add profile"));
    m_deleteButton = new QToolButton(this);
    m_deleteButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_delete.png")));
    m_deleteButton->setToolTip(tr("Remove profile"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_list);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_deleteButton);
    buttons->addStretch();
    column->addLayout(buttons);

    connect(m_list, &QListWidget::currentItemChanged, this, &ProfileManager::onCurrentItemChanged);
    connect(m_list, &QListWidget::itemChanged, this, &ProfileManager::onItemChanged);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &ProfileManager::onItemSelectionChanged);
    connect(m_addButton, &QToolButton::clicked, this, &ProfileManager::onAddProfile);
    connect(m_deleteButton, &QToolButton::clicked, this, &ProfileManager::onDeleteProfile);
}

// ---- storage

QString ProfileManager::profileNameToSaveFormat(const QString& name) {
    QString out = name;
    out.remove(QLatin1Char('\n'));
    return out;
}

bool ProfileManager::readDefaultProfile(const QString& kind, QString* name) {
    const QString value = storedDefault(kind);
    if (name) *name = profileNameToSaveFormat(value);
    return !value.isEmpty();
}

QString ProfileManager::getDefaultProfile(const QString& kind) { return profileNameToSaveFormat(storedDefault(kind)); }

void ProfileManager::setDefaultProfile(const QString& kind, const QString& name) {
    if (SettingsDatabase* db = SettingsDatabase::instance())
        db->setValue(tableOf(kind), defaultKeyOf(kind), profileNameToSaveFormat(name));
}

// Lists the names of a kind, cleaned of newlines, ordered by their lower-case form, with the
// default moved to the front when it is among them. Without any record the answer is one entry,
// the default's name, which may be empty.
QStringList ProfileManager::getProfileNames(const QString& kind) {
    SettingsDatabase* db = SettingsDatabase::instance();
    if (!db) return {QString()};
    const QString separator = kind + QLatin1Char('/');
    QStringList found;
    for (const QString& key : db->getKeys(tableOf(kind))) {
        // The second Capture record shares the prefix and would otherwise show up as a profile of
        // its own. The key that holds the default's name starts with "Default", so the prefix test
        // drops it.
        if (!key.startsWith(kind) || key.endsWith(kPreProcessing)) continue;
        found.append(QString(key).remove(separator));
    }
    if (found.isEmpty()) return {getDefaultProfile(kind)};

    // Names differing only in letter case are listed once; when the default
    // is one of them it is the one kept, or the default would vanish from
    // its own list.
    const QString defaultName = storedDefault(kind);
    QMap<QString, QString> folded;
    for (const QString& name : found) {
        const QString lower = name.toLower();
        const auto it = folded.constFind(lower);
        // Stored "Desk" and "desk" share the map key "desk", where a later name replaces an
        // earlier one; the default, once in, is not replaced.
        if (it != folded.cend() && it.value() == defaultName) continue;
        folded.insert(lower, name);
    }
    QStringList names = folded.values();
    qsizetype at = -1;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i) == defaultName) at = i;
        names[i] = profileNameToSaveFormat(names.at(i));
    }
    if (at < 0) {
        // An empty default is put right by the start-up. A default that names
        // no stored profile (a rename whose key could not be renamed still
        // moves the default; a record removed by hand) is never repaired, so
        // answering no names would hide every stored profile of the kind
        // from every list for good: they are listed, with a warning.
        if (defaultName.isEmpty()) return {};
        uilog::warning(QStringLiteral("Default ") + kind + QStringLiteral(" profile \"") +
                       profileNameToSaveFormat(defaultName) + QStringLiteral("\" is not stored"));
        return names;
    }
    names.move(at, 0);
    return names;
}

QStringList ProfileManager::storedProfileNames(const QString& kind) { return getProfileNames(kind); }

// Appends 1, 2, 3 and so on to the cleaned name until it is free: with "Desk" and "Desk1" listed,
// "Desk" becomes "Desk2". Nothing is stored, so the name stays free until the caller uses it.
QString ProfileManager::getUniqueProfileName(const QString& kind, const QString& name) {
    const QStringList names = getProfileNames(kind);
    const QString base = profileNameToSaveFormat(name);
    if (!names.contains(base)) return base;
    for (qint64 n = 1;; ++n) {
        const QString candidate = base + QString::number(n);
        if (!names.contains(candidate)) return candidate;
    }
}

void ProfileManager::sortCaseInsensitive(QStringList& list) {
    // The map sorts by the lower-case key and holds one entry for it, so of "Desk" and "desk" the
    // later one in the list is kept.
    QMap<QString, QString> sorted;
    for (const QString& entry : list) sorted.insert(entry.toLower(), entry);
    list = sorted.values();
}

// Refuses names that getProfileNames() could not give back unchanged. That method skips keys
// ending in "PreProcessing" and removes every "kind/" from a key, so for kind "Capture" a profile
// "Capture/Desk" would be listed as "Desk".
bool ProfileManager::isListableName(const QString& kind, const QString& name) {
    if (name.isEmpty() || name == kAll) return false;
    if (name.endsWith(kPreProcessing)) return false;
    return !name.contains(kind + QLatin1Char('/'));
}

void ProfileManager::setKindHooks(const QString& kind, const KindHooks& hooks) { kindHooks().insert(kind, hooks); }

void ProfileManager::setCreateProfilePrompt(CreateProfilePrompt prompt) { createPrompt() = std::move(prompt); }

// ---- the list

void ProfileManager::fill(const QStringList& names) {
    m_names = names;
    QString defaultName;
    const bool hasDefault = readDefaultProfile(m_kind, &defaultName);
    {
        // clear() deletes the items that m_previousItem and m_currentItem may point to, so both
        // are reset with it. The blocked signals keep the handlers from running on a half-filled
        // list.
        const QSignalBlocker block(m_list);
        m_list->clear();
        m_previousItem = nullptr;
        m_currentItem = nullptr;
        for (const QString& name : m_names) {
            auto* entry = new QListWidgetItem(name);
            entry->setData(Qt::AccessibleTextRole, m_kind + QLatin1Char(' ') + tr("profile") + QLatin1Char(' ') + name);
            entry->setFlags(entry->flags() | Qt::ItemIsEditable);
            if (hasDefault && defaultName == name) {
                QFont bold = entry->font();
                bold.setWeight(QFont::Bold);
                entry->setFont(bold);
            }
            m_list->addItem(entry);
        }
    }
}

void ProfileManager::setProfiles(const QString& kind, const QStringList& names) {
    m_kind = kind;
    fill(names.isEmpty() ? profileNames() : names);
    // fill() left no current item, so this is a change without a previous one: no question about
    // edits is asked, and restoreForm loads the first profile.
    m_list->setCurrentRow(0);
    updateDeleteButton();
}

void ProfileManager::setProfileKind(const QString& kind, const QStringList& names) {
    // Unlike setProfiles(), this leaves the form alone: while m_silent is set,
    // onCurrentItemChanged() notes the items but does not emit restoreForm.
    m_silent = true;
    m_kind = kind;
    fill(names.isEmpty() ? profileNames() : names);
    m_list->setCurrentRow(0);
    m_silent = false;
    m_currentItem = m_list->currentItem();
    m_lastSelectedName = m_currentItem ? m_currentItem->text() : QString();
    updateDeleteButton();
}

QStringList ProfileManager::profileNames() const {
    return m_kind.isEmpty() ? QStringList() : getProfileNames(m_kind);
}

QString ProfileManager::currentProfile() const {
    if (m_kind.isEmpty()) return {};
    // While applyForm is being handled the list already stands on the new row, but the edits
    // belong to the one just left, so that name is given. A form that stores under
    // currentProfile() would otherwise overwrite the new profile.
    QListWidgetItem* shown = m_applying ? m_previousItem : m_list->currentItem();
    return shown ? shown->text() : QString();
}

bool ProfileManager::setCurrentProfile(const QString& name) {
    if (m_kind.isEmpty()) return false;
    const QList<QListWidgetItem*> found = m_list->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found.isEmpty()) return false;
    if (found.first() != m_list->currentItem()) {
        // This can open the question about edits. After a Cancel the old row is put back here
        // instead of by the timer, so the caller finds the final row on return. The result says
        // that the name is listed, even then.
        m_list->setCurrentItem(found.first());
        if (m_resetPending) onResetPrevious();
    }
    return true;
}

QString ProfileManager::profileNameAt(int row) const {
    if (m_kind.isEmpty() || row < 0 || row >= m_names.size()) return {};
    return m_names.at(row);
}

void ProfileManager::setCurrentRow(int row) {
    m_list->setCurrentRow(row);
    if (m_resetPending) onResetPrevious();
}

QMessageBox::StandardButton ProfileManager::askApplyChanges(QListWidgetItem* item) {
    const QString name = item ? item->text() : QString();
    // The message is rich text, so a name holding "<" has to be escaped or it would be read as
    // markup.
    return DialogPrompts::current().ask(
        this, tr("Unsaved Changes"),
        tr("You have unsaved changes to profile \"<strong>%1</strong>\".<BR>Do you wish to apply them?")
            .arg(name.toHtmlEscaped()),
        QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Apply, editsQuestion());
}

void ProfileManager::scheduleResetPrevious() {
    // Painting stops so that the refused row is not shown during the short delay;
    // onResetPrevious() switches it on again.
    m_list->setUpdatesEnabled(false);
    m_resetPending = true;
    QTimer::singleShot(kResetPreviousDelayMs, this, &ProfileManager::onResetPrevious);
}

void ProfileManager::updateDeleteButton() {
    m_deleteButton->setEnabled(!m_kind.isEmpty() && storedDefault(m_kind) != currentProfile());
}

void ProfileManager::onCurrentItemChanged(QListWidgetItem* current, QListWidgetItem* previous) {
    if (m_kind.isEmpty() || !current) return;
    m_previousItem = previous;
    m_currentItem = current;
    if (m_silent) return;
    if (m_formChanged && previous) {
        QPointer<ProfileManager> self(this);
        const QMessageBox::StandardButton answer = askApplyChanges(previous);
        // The page may go while the question runs (the quit closing it).
        if (self.isNull()) return;
        if (answer == QMessageBox::Apply) {
            // currentProfile() answers with the old profile only for the length of this emit; a
            // slot run later, over a queued connection, would get the new one.
            m_applying = true;
            emit applyForm();
            m_applying = false;
        } else if (answer != QMessageBox::Discard) {
            // Cancel, or the box closed: the previous profile stays with its edits.
            scheduleResetPrevious();
            return;
        }
    }
    updateDeleteButton();
    emit restoreForm();
}

void ProfileManager::onResetPrevious() {
    // The timer still fires after setCurrentProfile() or setCurrentRow() has done the reset at
    // once; the cleared flag makes it do nothing then.
    if (!m_resetPending) return;
    m_resetPending = false;
    if (m_previousItem && m_list->row(m_previousItem) >= 0) {
        // Blocked, or going back would count as another change of row and ask about the same edits
        // again.
        const QSignalBlocker block(m_list);
        m_list->setCurrentItem(m_previousItem);
        m_currentItem = m_previousItem;
    }
    m_list->setUpdatesEnabled(true);
}

void ProfileManager::onItemSelectionChanged() {
    // Remembered because an item's text is already the new one when itemChanged arrives;
    // onItemChanged() passes this as the old name in itemRenamed.
    if (QListWidgetItem* item = m_list->currentItem()) m_lastSelectedName = item->text();
}

void ProfileManager::onAddProfile() {
    if (m_kind.isEmpty()) return;
    if (m_formChanged && m_list->currentItem()) {
        QPointer<ProfileManager> self(this);
        const QMessageBox::StandardButton answer = askApplyChanges(m_list->currentItem());
        if (self.isNull()) return;
        // The row has not changed here, so the current item is noted as the previous one:
        // currentProfile() then names it during applyForm, and a Cancel resets the list to the row
        // it is already on.
        m_previousItem = m_list->currentItem();
        if (answer == QMessageBox::Apply) {
            m_applying = true;
            emit applyForm();
            m_applying = false;
        } else if (answer != QMessageBox::Discard) {
            scheduleResetPrevious();
            return;
        }
    }

    QString entered;
    bool copy = false;
    int copyRow = -1;
    const bool accepted = createPrompt() ? createPrompt()(this, m_names, &entered, &copy, &copyRow)
                                         : askNameOnly(this, &entered);
    if (!accepted) return;
    const QString name = profileNameToSaveFormat(entered);
    // A stored name the list cannot give back, or one it folds into another
    // (the listing keeps one of two names differing only in letter case),
    // would make a profile vanish from every list.
    if (!isListableName(m_kind, name) || equalsIgnoringCase(m_names, name)) {
        DialogPrompts::current().warning(this, tr("Add profile"),
                                         tr("A profile cannot be named \"%1\".").arg(name.toHtmlEscaped()));
        return;
    }

    SettingsDatabase* db = SettingsDatabase::instance();
    if (!copy) {
        emit createProfileWithDefaultSettings(name);
    } else if (db) {
        const QString table = tableOf(m_kind);
        const QString source = profileNameToSaveFormat(profileNameAt(copyRow));
        QString value = db->getValue(table, keyOf(m_kind, source)).toString();
        // copyRecord may rewrite the record for the copy and runs before it is stored; a kind
        // without the hook is copied as it is.
        const KindHooks hooks = kindHooks().value(m_kind);
        if (hooks.copyRecord) value = hooks.copyRecord(value);
        db->setAll(table, keyOf(m_kind, name), value);
        if (m_kind == QLatin1String("Capture"))
            db->setAll(table, preProcessingKeyOf(name), db->getValue(table, preProcessingKeyOf(source)).toString());
    }

    m_names.append(name);
    m_list->clear();
    // The names are read again from the settings. A receiver of createProfileWithDefaultSettings
    // must have stored the record by now, or the new name is not found and row 0 is chosen.
    setProfiles(m_kind);
    const QList<QListWidgetItem*> found = m_list->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    setCurrentRow(found.size() == 1 ? m_list->row(found.first()) : 0);
}

void ProfileManager::onItemChanged(QListWidgetItem* item) {
    if (m_kind.isEmpty() || !item) return;
    const int row = m_list->row(item);
    if (row < 0 || row >= m_names.size()) return;
    const QString text = item->text();
    const QString old = profileNameToSaveFormat(m_names.at(row));
    const QString renamed = profileNameToSaveFormat(text);
    // Refused: nothing, "All", a name of another profile ignoring case, a
    // name the list cannot give back. The listing folds names differing only
    // in letter case, so a rename refused only on an exact match would let
    // the renamed profile or the other one disappear from every list.
    if (renamed == old || !isListableName(m_kind, renamed) || equalsIgnoringCase(m_names, renamed, row)) {
        if (text != old) {
            // setText() raises itemChanged again; it is blocked here and below so that this
            // handler does not call itself.
            const QSignalBlocker block(m_list);
            item->setText(old);
        }
        return;
    }

    m_names[row] = renamed;
    {
        const QSignalBlocker block(m_list);
        item->setText(renamed);
        item->setData(Qt::AccessibleTextRole, m_kind + tr(" profile ") + renamed);
    }
    SettingsDatabase* db = SettingsDatabase::instance();
    if (db) {
        const QString table = tableOf(m_kind);
        // Renaming "Desk" to "Studio" turns "Capture/Desk" into "Capture/Studio" and
        // "Capture/Desk/PreProcessing" into "Capture/Studio/PreProcessing". The default follows if
        // it had the old name, and itemRenamed comes last, after these settings calls.
        db->renameKey(table, keyOf(m_kind, old), keyOf(m_kind, renamed));
        if (m_kind == QLatin1String("Capture")) db->renameKey(table, preProcessingKeyOf(old), preProcessingKeyOf(renamed));
    }
    if (storedDefault(m_kind) == old) setDefaultProfile(m_kind, renamed);
    const QString before = m_lastSelectedName;
    m_lastSelectedName = renamed;
    emit itemRenamed(before, renamed);
}

void ProfileManager::onDeleteProfile() {
    if (m_kind.isEmpty()) return;
    const QString current = currentProfile();
    const qsizetype at = m_names.indexOf(current);
    if (at < 0) return;
    // The default profile stays: every tab falls back to it.
    if (storedDefault(m_kind) == current) return;
    if (m_formChanged) {
        QPointer<ProfileManager> self(this);
        const QMessageBox::StandardButton answer = DialogPrompts::current().ask(
            this, tr("Unsaved Changes"),
            tr("You have unsaved changes to profile \"<strong>%1</strong>\".<BR>Do you really want to delete the "
               "profile?")
                .arg(current.toHtmlEscaped()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No, editsQuestion());
        if (self.isNull() || answer != QMessageBox::Yes) return;
        // takeItem() below changes the current item, which runs onCurrentItemChanged(); with the
        // flag still set it would offer to apply edits of the profile being deleted.
        m_formChanged = false;
    }
    m_names.removeAt(at);
    QListWidgetItem* taken = m_list->takeItem(m_list->currentRow());
    // The row change inside takeItem() can record the taken item as the previous one; both
    // pointers must let go of it before it is deleted.
    if (m_previousItem == taken) m_previousItem = nullptr;
    if (m_currentItem == taken) m_currentItem = m_list->currentItem();
    const QString takenName = taken ? taken->text() : current;
    // Emitted before the record is removed from the settings, so a directly connected receiver can
    // still read it there.
    emit deleteProfile(takenName);
    delete taken;

    const QString name = profileNameToSaveFormat(current);
    if (SettingsDatabase* db = SettingsDatabase::instance()) {
        const QString table = tableOf(m_kind);
        db->remove(table, keyOf(m_kind, name));
        if (m_kind == QLatin1String("Capture")) db->remove(table, preProcessingKeyOf(name));
    }
    const KindHooks hooks = kindHooks().value(m_kind);
    if (hooks.removeRecords) hooks.removeRecords(name);
    updateDeleteButton();
}
