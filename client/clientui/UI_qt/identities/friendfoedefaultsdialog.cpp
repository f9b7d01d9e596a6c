/*
 * Fills a dialog of three columns, one per contact status, from the settings and writes it back on
 * OK or Apply. The widgets' object names carry the data: status prefix, then flag key or display
 * mode, then widget type, so loading and saving derive their keys from the names instead of a
 * table. The constructor builds a check box group and a radio group per column and then loads
 * them, because the load and save helpers walk those groups. Each column has one flag record and
 * one separate display mode value.
 */
#include "friendfoedefaultsdialog.h"

#include <QButtonGroup>

#include "foundation/settings/settingsdatabase.h"
#include "friendfoelist.h"

namespace {
const QString kDefaults = QStringLiteral("FriendFoeDefaults");
// The order is the column index and also the status number (0 friend, 1 foe, 2 neutral). Each word
// serves twice: as the object name prefix of the column's widgets and as the settings key of its
// flag record.
const QStringList kPrefixes = {QStringLiteral("friend"), QStringLiteral("foe"), QStringLiteral("other")};
const QString kCheckBox = QStringLiteral("CheckBox");
const QString kRadioButton = QStringLiteral("RadioButton");
}  // namespace

FriendFoeDefaultsDialog* FriendFoeDefaultsDialog::showDialog(QWidget* parent) {
    // While a dialog is open, a new `parent` is ignored and the open one is brought forward.
    if (!s_instance) s_instance = new FriendFoeDefaultsDialog(parent);
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance;
}

FriendFoeDefaultsDialog::FriendFoeDefaultsDialog(QWidget* parent) : QDialog(parent) {
    setupUi(this);
    // Closing destroys the dialog and the destructor clears s_instance, so the next showDialog
    // builds a new one that reads the settings again.
    setAttribute(Qt::WA_DeleteOnClose);
    const QList<QList<QAbstractButton*>> checks = {
        {friendAutoMuteCheckBox, friendIgnorePublicMessagesCheckBox, friendIgnorePrivateMessagesCheckBox,
         friendIgnorePokesCheckBox, friendIgnoreAvatarCheckBox, friendIgnoreAwayMessageCheckBox, friendIgnoreWhisperCheckBox},
        {foeAutoMuteCheckBox, foeIgnorePublicMessagesCheckBox, foeIgnorePrivateMessagesCheckBox, foeIgnorePokesCheckBox,
         foeIgnoreAvatarCheckBox, foeIgnoreAwayMessageCheckBox, foeIgnoreWhisperCheckBox},
        {otherAutoMuteCheckBox, otherIgnorePublicMessagesCheckBox, otherIgnorePrivateMessagesCheckBox,
         otherIgnorePokesCheckBox, otherIgnoreAvatarCheckBox, otherIgnoreAwayMessageCheckBox, otherIgnoreWhisperCheckBox}};
    const QList<QList<QAbstractButton*>> radios = {
        {friendBothRadioButton, friendOnlyCustomRadioButton, friendOnlyConnectedRadioButton},
        {foeBothRadioButton, foeOnlyCustomRadioButton, foeOnlyConnectedRadioButton},
        {otherBothRadioButton, otherOnlyCustomRadioButton, otherOnlyConnectedRadioButton}};
    for (int c = 0; c < 3; ++c) {
        auto* g = new QButtonGroup(this);
        // The boxes are independent flags; the group only makes them iterable. The radio group
        // below must be exclusive, since setDisplayMode checks one button and relies on the others
        // being cleared.
        g->setExclusive(false);
        for (QAbstractButton* b : checks[c]) g->addButton(b);
        m_checkBoxGroups.append(g);
        auto* r = new QButtonGroup(this);
        r->setExclusive(true);
        for (QAbstractButton* b : radios[c]) r->addButton(b);
        m_radioGroups.append(r);
    }
    SettingsDatabase* db = SettingsDatabase::instance();
    for (int s = 0; s < 3; ++s) {
        const QString key = QStringLiteral("DisplayNickname") + FriendFoeStatusDefaults::statusKeyName(s);
        const QString def = FriendFoeStatusDefaults::defaultDisplayMode(s);
        const QString mode = db ? db->getValue(kDefaults, key, def).toString() : def;
        // Flags missing from the record start checked for foes only (s == 1).
        loadCheckBoxes(kPrefixes[s], s == 1);
        setDisplayMode(kPrefixes[s], FriendFoeStatusDefaults::stripDisplayNicknamePrefix(mode));
    }
}

FriendFoeDefaultsDialog::~FriendFoeDefaultsDialog() {
    if (s_instance == this) s_instance = nullptr;
}

// Example: "friendIgnorePokesCheckBox" with "friend" and "CheckBox" finds the suffix at 17 and
// returns the 11 characters from 6, "IgnorePokes". Renaming a widget therefore changes the key it
// is stored under.
QString FriendFoeDefaultsDialog::keyFromObjectName(const QString& objectName, const QString& prefix,
                                                   const QString& suffix) {
    if (!objectName.startsWith(prefix)) return {};
    const qsizetype at = objectName.indexOf(suffix, prefix.size());
    if (at < 0) return {};
    return objectName.mid(prefix.size(), at - prefix.size());
}

// Anything but the first two prefixes lands in the last column, so the result is a valid group
// index for every input.
int FriendFoeDefaultsDialog::columnOf(const QString& prefix) {
    if (prefix == kPrefixes[0]) return 0;
    if (prefix == kPrefixes[1]) return 1;
    return 2;
}

void FriendFoeDefaultsDialog::loadCheckBoxes(const QString& prefix, bool defaultValue) {
    SettingsDatabase* db = SettingsDatabase::instance();
    const QHash<QString, QString> r = friendfoerecord::parse(db ? db->getValue(kDefaults, prefix, QString()).toString() : QString());
    for (QAbstractButton* b : m_checkBoxGroups[columnOf(prefix)]->buttons()) {
        const QString key = keyFromObjectName(b->objectName(), prefix, kCheckBox);
        // Only an absent key takes `defaultValue`; a stored one is converted by toBool, whatever
        // its text.
        const auto it = r.constFind(key);
        b->setChecked(it == r.constEnd() ? defaultValue : friendfoerecord::toBool(*it));
    }
}

void FriendFoeDefaultsDialog::saveCheckBoxes(const QString& prefix) {
    SettingsDatabase* db = SettingsDatabase::instance();
    if (!db) return;
    // Keys this dialog does not know stay in the record, in their order.
    QStringList lines;
    // Maps each key to its index in `lines`, so a known flag is replaced in place.
    QHash<QString, qsizetype> at;
    for (const QString& line : db->getValue(kDefaults, prefix, QString()).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        // The first of several equal keys wins, as it does when records are parsed; later
        // duplicates are dropped on saving.
        if (at.contains(key)) continue;
        at.insert(key, lines.size());
        lines.append(line);
    }
    for (QAbstractButton* b : m_checkBoxGroups[columnOf(prefix)]->buttons()) {
        const QString key = keyFromObjectName(b->objectName(), prefix, kCheckBox);
        if (key.isEmpty()) continue;
        const QString line = key + (b->isChecked() ? QStringLiteral("=true") : QStringLiteral("=false"));
        // Example: "Foo=1" and "IgnorePokes=true" with the pokes box cleared become "Foo=1" and
        // "IgnorePokes=false", followed by the column's six other flags.
        if (at.contains(key)) lines[at.value(key)] = line;
        else {
            at.insert(key, lines.size());
            lines.append(line);
        }
    }
    db->setValue(kDefaults, prefix, lines.join(QLatin1Char('\n')));
}

// `mode` is the bare word from the widget name, such as "OnlyCustom". One that matches no button
// leaves the selection as it was.
void FriendFoeDefaultsDialog::setDisplayMode(const QString& prefix, const QString& mode) {
    for (QAbstractButton* b : m_radioGroups[columnOf(prefix)]->buttons())
        if (b->objectName() == prefix + mode + kRadioButton) b->setChecked(true);
}

// The reverse of setDisplayMode; empty when no button in the column is checked.
QString FriendFoeDefaultsDialog::getDisplayMode(const QString& prefix) const {
    for (QAbstractButton* b : m_radioGroups[columnOf(prefix)]->buttons()) {
        if (!b->isChecked()) continue;
        const QString mode = keyFromObjectName(b->objectName(), prefix, kRadioButton);
        if (!mode.isEmpty()) return mode;
    }
    return {};
}

void FriendFoeDefaultsDialog::save() {
    for (const QString& p : kPrefixes) saveCheckBoxes(p);
    SettingsDatabase* db = SettingsDatabase::instance();
    if (!db) return;
    for (int s = 0; s < 3; ++s)
        db->setValue(kDefaults, QStringLiteral("DisplayNickname") + FriendFoeStatusDefaults::statusKeyName(s),
                     getDisplayMode(kPrefixes[s]));
}

// setupUi connects this slot by its name, so renaming it or buttonBox breaks the connection
// without a compile error.
void FriendFoeDefaultsDialog::on_buttonBox_clicked(QAbstractButton* button) {
    switch (buttonBox->buttonRole(button)) {
    case QDialogButtonBox::AcceptRole:
        // Saving comes first, while the widgets still hold the edits: accept() closes the dialog,
        // which WA_DeleteOnClose then destroys.
        save();
        accept();
        break;
    case QDialogButtonBox::ApplyRole: save(); break;
    case QDialogButtonBox::RejectRole: reject(); break;
    default: break;
    }
}
