/*
 * Lets the user ban a client, add a ban rule or edit one, and hands the result out as signals
 * instead of calling the server itself. BanDialogBase holds what both dialogs share: the duration
 * fields, the maximum from the permission, the last used values in the settings and the presets.
 * Changes to the duration or pattern fields lead to onCheckValid, which marks bad fields red and
 * switches OK; accepting leads to onAccepted, which builds seconds and patterns from the fields
 * and emits them. Throughout, a maximum of -1 means no limit and a length of 0 seconds means no
 * end.
 */
#include "bandialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QTextEdit>
#include <QVBoxLayout>

#include <climits>

#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "options/statusmodel.h"
#include "serverview/seams/svpermissions.h"
#include "serverview/serverview.h"
#include "ui_banadddialog.h"
#include "ui_banclientdialog.h"
#include "widgets/dialogprompts.h"
#include "widgets/singlelinetextedit.h"

namespace {

// Both dialogs below read and write the same last length, so one given in the first is offered by
// the second; the last reason is used by the client dialog alone.
const QString kMisc = QStringLiteral("Misc");
const QString kLastBanIndex = QStringLiteral("LastBanIndex");
const QString kLastBanTime = QStringLiteral("LastBanTime");
const QString kLastBanReason = QStringLiteral("LastBanReason");
// Serves as the label of the entry and as the mark savePreset compares with to see that no preset
// is chosen, so both uses must keep the same text.
const QString kNone = QStringLiteral("<None>");
const QString kInvalidStyle = QStringLiteral("background:red;");

// The rule's length a server gives as "no end".
constexpr qint64 kNoEnd = 0xFFFFFFFFLL;

// Texts of the base class and of SavePresetDialog are also looked up in the BanAddDialog context,
// so their translations have to stand there.
QString trBan(const char* text) { return QCoreApplication::translate("BanAddDialog", text); }

// Spin boxes take an int while lengths are counted in 64 bits. A plain cast could wrap; here
// 3000000000 becomes 2147483647.
int clampToInt(qint64 value)
{
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

// ---------------------------------------------------------------- base

BanDialogBase::BanDialogBase(uint64 scHandlerID) : m_scHandlerID(scHandlerID) {}

// Finds the open view of a connection, or gives null when no widget carries that handler id. The
// view is not owned and lasts only as long as its tab, so it is looked up afresh each time instead
// of being stored.
ServerView* BanDialogBase::serverViewFor(uint64 scHandlerID)
{
    // BanClientDialog passes 0 to the base when it has no view, so 0 must not match one.
    if (scHandlerID == 0) return nullptr;
    // The views are widgets of the program's windows (or top-level ones in
    // tests); the dialogs are opened rarely, so a walk is cheap enough.
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget* top : tops) {
        // findChildren leaves out the widget it is called on, so a view that is itself top-level
        // has to be tested separately.
        if (auto* view = qobject_cast<ServerView*>(top); view != nullptr && view->getServerConnectionHandlerID() == scHandlerID)
            return view;
        const QList<ServerView*> views = top->findChildren<ServerView*>();
        for (ServerView* view : views)
            if (view->getServerConnectionHandlerID() == scHandlerID) return view;
    }
    return nullptr;
}

namespace {
// Built on first use. While the function is empty, permissionsFor goes to the real views.
std::function<SvPermissionsManager*(uint64)>& permissionsLookup()
{
    static std::function<SvPermissionsManager*(uint64)> lookup;
    return lookup;
}
}  // namespace

// Replaces the lookup for the whole process, not for one dialog; an empty function brings the real
// views back.
void BanDialogBase::setPermissionsLookupForTesting(std::function<SvPermissionsManager*(uint64)> lookup)
{
    permissionsLookup() = std::move(lookup);
}

// A lookup that is set decides alone: even a null from it is returned without trying the views.
// Otherwise a connection with no open view gives null, which getMaxBanTime turns into a maximum of
// 0.
SvPermissionsManager* BanDialogBase::permissionsFor(uint64 scHandlerID)
{
    if (permissionsLookup()) return permissionsLookup()(scHandlerID);
    ServerView* view = serverViewFor(scHandlerID);
    return view != nullptr ? view->permissionsManager() : nullptr;
}

// Turns the permission's value into a maximum in seconds. -1 stays as it is and means no limit;
// lower values lose their sign, so -3600 gives 3600. INT_MIN has no positive counterpart and
// negating it would overflow, so it becomes INT_MAX.
qint32 BanDialogBase::maxBanTimeFromPermission(int value)
{
    if (value == INT_MIN) return INT_MAX;
    if (value < -1) return -value;
    return value;
}

qint32 BanDialogBase::getMaxBanTime() const
{
    // Without a manager the maximum is 0 and not -1, so checkDuration accepts no length and a
    // missing connection does not read as unlimited.
    SvPermissionsManager* manager = permissionsFor(m_scHandlerID);
    if (manager == nullptr) return 0;
    return maxBanTimeFromPermission(manager->getNeededPermission(QStringLiteral("i_client_ban_max_bantime")));
}

// Permanent and an unselected combo (-1) get the factor 0, so toSeconds yields 0 for them whatever
// the count is.
qint64 BanDialogBase::unitFactor(int unit)
{
    switch (unit) {
    case Seconds: return 1;
    case Minutes: return 60;
    case Hours: return 3600;
    case Days: return 86400;
    default: return 0;
    }
}

// The 64-bit product cannot overflow for an int count: INT_MAX days are about 1.9e14 seconds.
qint64 BanDialogBase::toSeconds(qint64 count, int unit) { return count * unitFactor(unit); }

// Gives whole units and drops the rest: 5400 seconds are 1 hour, 7200 seconds are 0 days. Seconds
// and Permanent return the number unchanged.
qint64 BanDialogBase::fromSeconds(qint64 seconds, int unit)
{
    if (unit >= Minutes && unit <= Days) return seconds / unitFactor(unit);
    return seconds;
}

// Picks the largest unit that holds the length without a rest, so that fromSeconds loses nothing:
// 5400 gives Minutes (90), 7200 gives Hours (2). 0 divides by every factor and gives Days, so a
// caller that means no end has to choose Permanent itself.
int BanDialogBase::bestUnit(qint64 seconds)
{
    if (seconds == -1 || seconds == kNoEnd) return Permanent;
    static const qint64 factors[] = {60, 3600, 86400};
    // The index of the first factor that leaves a rest is also the number of the unit just below
    // it, so the factors must keep the order of the units.
    for (int i = 0; i < 3; ++i)
        if (seconds % factors[i] != 0) return i;
    return Days;
}

bool BanDialogBase::checkDuration(QSpinBox* spinBox, QComboBox* unitCombo, int unit) const
{
    const qint64 seconds = toSeconds(spinBox->value(), unit);
    // 0 seconds is allowed only when there is no limit. Under a maximum of 7200, 2 hours pass
    // while 3 hours and Permanent fail; under a maximum of 0 nothing passes.
    const bool valid = m_maxBanTime == -1 || (seconds != 0 && seconds <= m_maxBanTime);
    const QString style = valid ? QString() : kInvalidStyle;
    spinBox->setStyleSheet(style);
    unitCombo->setStyleSheet(style);
    return valid;
}

// Limits the count to what the maximum allows in this unit: 7200 seconds allow 120 minutes, 2
// hours or 0 days. If the current value lies above the new limit, the spin box clips it and emits
// valueChanged.
void BanDialogBase::setSpinMaximum(QSpinBox* spinBox, int unit) const
{
    if (m_maxBanTime == -1) {
        spinBox->setMaximum(kMaxCount);
        return;
    }
    spinBox->setMaximum(clampToInt(fromSeconds(m_maxBanTime, unit)));
}

// Fills the duration fields from the given length or, without useGiven, from the last one used, in
// which case seconds is ignored. It also reads the maximum that checkDuration and setSpinMaximum
// compare with, so it has to run before those results count.
void BanDialogBase::initDuration(uint64 seconds, QComboBox* unitCombo, QSpinBox* spinBox, bool useGiven)
{
    // The signals raised below come from the program and not from the user; while this flag is
    // set, onDurationTouched ignores them.
    m_settingDuration = true;
    m_maxBanTime = getMaxBanTime();
    int unit = Permanent;
    qint64 count = 0;
    // Chooses the longest length the user may give. A maximum of 0 ends up as 0 days, which
    // checkDuration rejects.
    const auto maximumDuration = [this, &unit, &count] {
        if (m_maxBanTime == -1) {
            unit = Permanent;
            count = 0;
        } else {
            unit = bestUnit(m_maxBanTime);
            count = fromSeconds(m_maxBanTime, unit);
        }
    };
    if (useGiven) {
        // A length beyond 32 bits is no length a rule can carry; shown as
        // the longest count, and the rule's own seconds go out untouched.
        if (seconds != 0 && seconds != static_cast<uint64>(kNoEnd)) {
            // Capped before the cast, since a value above LLONG_MAX would turn negative.
            const qint64 s = seconds > static_cast<uint64>(LLONG_MAX / 2) ? LLONG_MAX / 2 : static_cast<qint64>(seconds);
            unit = bestUnit(s);
            count = fromSeconds(s, unit);
        }
    } else {
        SettingsDatabase* db = SettingsDatabase::instance();
        if (db->exists(kMisc, kLastBanTime) && db->exists(kMisc, kLastBanIndex)) {
            unit = db->getValue(kMisc, kLastBanIndex).toInt();
            // A stored unit outside the known range falls back to Permanent, which still has to
            // pass the maximum test below.
            if (unit < Seconds || unit > Permanent) unit = Permanent;
            count = unit == Permanent ? 0 : db->getValue(kMisc, kLastBanTime).toInt();
            if (count < 0) count = 0;
            // The last length is kept only if the present maximum allows it: under 86400 seconds a
            // stored 3 days becomes 1 day, and a stored Permanent becomes 1 day as well.
            if (m_maxBanTime != -1 &&
                !(count != 0 && unit != Permanent && toSeconds(count, unit) <= m_maxBanTime))
                maximumDuration();
        } else {
            maximumDuration();
        }
    }
    // The unit goes first, because its change makes the dialog's slot set a limit for the spin
    // box. The range is then opened so that no earlier limit clips the value, and setSpinMaximum
    // comes last to cut the count to what is allowed.
    unitCombo->setCurrentIndex(unit);
    spinBox->setMaximum(kMaxCount);
    spinBox->setValue(clampToInt(count));
    setSpinMaximum(spinBox, unit);
    m_settingDuration = false;
}

// Sets the longest allowed length, 1 day for a maximum of 86400 or Permanent for -1. Unlike
// initDuration it leaves m_settingDuration alone, so the changes count as the user's. The maximum
// is read again, so a permission changed while the dialog is open takes effect.
void BanDialogBase::applyMaxBanTime(QComboBox* unitCombo, QSpinBox* spinBox)
{
    m_maxBanTime = getMaxBanTime();
    int unit = Permanent;
    qint64 count = 0;
    if (m_maxBanTime != -1) {
        unit = bestUnit(m_maxBanTime);
        count = fromSeconds(m_maxBanTime, unit);
    }
    unitCombo->setCurrentIndex(unit);
    spinBox->setMaximum(kMaxCount);
    spinBox->setValue(clampToInt(count));
    setSpinMaximum(spinBox, unit);
}

// Permanent is stored with the count 0, whatever the disabled spin box still holds.
void BanDialogBase::saveLastDuration(int count, int unit)
{
    SettingsDatabase* db = SettingsDatabase::instance();
    db->setValue(kMisc, kLastBanIndex, unit);
    db->setValue(kMisc, kLastBanTime, unit == Permanent ? 0 : count);
}

// The text is left selected, so that typing replaces it. With no stored reason the field stays as
// it is.
void BanDialogBase::loadLastReason(QTextEdit* reasonEdit)
{
    const QString reason = SettingsDatabase::instance()->getValue(kMisc, kLastBanReason).toString();
    if (reason.isEmpty()) return;
    reasonEdit->setPlainText(reason);
    reasonEdit->selectAll();
}

void BanDialogBase::saveLastReason(const QString& reason)
{
    SettingsDatabase::instance()->setValue(kMisc, kLastBanReason, reason);
}

// ---------------------------------------------------------------- presets

void BanDialogBase::createPresetModel(QObject* parent)
{
    m_presetModel = new StatusModel(false, parent, 255);
    m_presetModel->loadPresets();
}

// Lists the ban presets by name, each with its reason under Qt::UserRole, where applyPreset reads
// it. Choosing the row from code does not emit activated, so refilling the list does not apply a
// preset.
void BanDialogBase::fillPresetCombo(QComboBox* presetCombo, bool addNone, const QString& currentName)
{
    // The combo gets a fresh proxy each time, holding its items; the combo
    // deletes the model it owned before when the new one is set.
    auto* proxy = new QSortFilterProxyModel(presetCombo);
    // Owned by the proxy, so the items go away together with it.
    auto* items = new QStandardItemModel(proxy);
    if (addNone) items->appendRow(new QStandardItem(kNone));
    // Column 0 is compared as displayed text, so the word has to come from StatusModel's own
    // translation context.
    const QString banKind = StatusModel::tr("Ban");
    if (m_presetModel != nullptr) {
        for (int row = 0; row < m_presetModel->rowCount(); ++row) {
            if (m_presetModel->index(row, 0).data().toString() != banKind) continue;
            auto* item = new QStandardItem(m_presetModel->index(row, 1).data().toString());
            item->setData(m_presetModel->index(row, 2).data().toString(), Qt::UserRole);
            items->appendRow(item);
        }
    }
    proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    proxy->setSourceModel(items);
    presetCombo->setModel(proxy);
    proxy->sort(0, Qt::AscendingOrder);
    const QString wanted = currentName.isEmpty() ? kNone : currentName;
    // Looked up after the sort, which decides the row. A name that is not in the list gives -1 and
    // leaves the combo without a choice.
    presetCombo->setCurrentIndex(presetCombo->findText(wanted, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void BanDialogBase::applyPreset(int row, QComboBox* presetCombo, QComboBox* unitCombo, QSpinBox* spinBox,
                                QTextEdit* reasonEdit)
{
    const StatusPreset preset = StatusModel::readPreset(presetCombo->currentText());
    // savePreset writes index -1 for a preset without a duration, which fails this test as row 0
    // does; the fields then go back to the last used length.
    if (row >= 1 && preset.index >= Seconds && preset.index <= Permanent) {
        // The unit goes first so that the spin box has the limit for that unit when the value
        // arrives; a preset longer than the maximum is clipped to it.
        unitCombo->setCurrentIndex(preset.index);
        spinBox->setValue(preset.time);
    } else {
        initDuration(0, unitCombo, spinBox, false);
    }
    // The none entry carries no user data, so choosing it empties the reason.
    reasonEdit->setPlainText(presetCombo->currentData(Qt::UserRole).toString());
}

// Asks for a name and stores the current reason under it, with the duration if wanted. The result
// is true only when the duration fields were reset, so false covers a cancel as well as a preset
// saved with its duration.
bool BanDialogBase::savePreset(const QString& name, QWidget* parent, QComboBox* presetCombo, QComboBox* unitCombo,
                               QSpinBox* spinBox, QTextEdit* reasonEdit)
{
    QString proposed = name;
    if (proposed.isEmpty() && presetCombo->currentText() != kNone) proposed = presetCombo->currentText();
    // The parent may be deleted while a prompt runs and takes the name dialog along, so the guard
    // has to be tested after each prompt before any widget or member is touched.
    QPointer<QWidget> guard(parent);
    QPointer<SavePresetDialog> dialog = new SavePresetDialog(proposed, parent);
    const int result = DialogPrompts::current().exec(dialog);
    if (dialog.isNull() || guard.isNull()) return false;
    // The answers are copied out because the dialog is deleted before they are used.
    const QString chosen = dialog->name();
    const bool withDuration = dialog->saveDuration();
    delete dialog;
    if (result != QDialog::Accepted || chosen.isEmpty()) return false;
    const int index = withDuration ? unitCombo->currentIndex() : -1;
    const int time = withDuration ? spinBox->value() : 0;
    const bool exists = m_presetModel->hasPreset(chosen);
    if (exists) {
        const auto answer = DialogPrompts::current().question(
            parent, trBan("Save Preset"),
            trBan("This will overwrite your preset %1. Do you wish to continue?").arg(chosen),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton);
        // A lost connection may close the dialog while the question runs.
        if (guard.isNull() || answer != QMessageBox::Ok) return false;
    }
    // Stands after the last way out, so a cancelled save leaves the fields as they were.
    if (!withDuration) initDuration(0, unitCombo, spinBox, false);
    if (exists)
        m_presetModel->updatePreset(chosen, reasonEdit->toPlainText(), index, time);
    else
        m_presetModel->addPreset(chosen, reasonEdit->toPlainText(), 1, index, time);
    m_presetModel->savePresets();
    fillPresetCombo(presetCombo, true, chosen);
    return !withDuration;
}

// Only collects the name and the checkbox; savePreset itself turns down an empty name and asks
// about one already in use.
SavePresetDialog::SavePresetDialog(const QString& proposedName, QWidget* parent)
    : QDialog(parent, Qt::WindowSystemMenuHint)
{
    setWindowTitle(trBan("Save Preset"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(trBan("Preset name:"), this));
    m_nameEdit = new QLineEdit(proposedName, this);
    m_nameEdit->selectAll();
    layout->addWidget(m_nameEdit);
    auto* row = new QHBoxLayout;
    m_saveDuration = new QCheckBox(trBan("Save duration"), this);
    m_saveDuration->setChecked(true);
    row->addWidget(m_saveDuration);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    row->addWidget(buttons);
    layout->addLayout(row);
}

QString SavePresetDialog::name() const { return m_nameEdit->text(); }
bool SavePresetDialog::saveDuration() const { return m_saveDuration->isChecked(); }

// ---------------------------------------------------------------- ban client

BanClientDialog::BanClientDialog(ServerView* view, anyID clientID, const QString& name, const QString& uid,
                                 uint64 dbid, QWidget* parent)
    : QDialog(parent),
      BanDialogBase(view != nullptr ? view->getServerConnectionHandlerID() : 0),
      m_ui(new Ui::BanClientDialog),
      m_clientID(clientID),
      m_clientName(name),
      m_clientUID(uid),
      m_clientDBID(dbid)
{
    m_ui->setupUi(this);
    // The dialog deletes itself when closed, so it has to be created with new, and a pointer kept
    // to it can dangle.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_ban_client.png")));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_ui->maxButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_check_update.png")));
    m_ui->clientNameLineEdit->setText(name);
    initDuration(0, m_ui->banDurationComboBox, m_ui->banDurationSpinBox, false);
    m_ui->banReasonTextEdit->setMaxLength(kReasonLimit);
    connect(m_ui->banDurationSpinBox, &QSpinBox::valueChanged, this, &BanClientDialog::onCheckValid);
    connect(m_ui->banReasonTextEdit, &SingleLineTextEdit::returnPressed, this, &BanClientDialog::onReasonReturnPressed);
    connect(this, &QDialog::accepted, this, &BanClientDialog::onAccepted);
    connect(m_ui->maxButton, &QToolButton::clicked, this, &BanClientDialog::onMaxBanTime);
    if (view != nullptr) {
        // Closing a visible dialog rejects it, so a lost connection sends no ban. The destroyed
        // signal covers a view that goes away without reporting the loss.
        connect(view, &ServerView::connectionLost, this, &QWidget::close);
        connect(view, &QObject::destroyed, this, &QObject::deleteLater);
    }
    createPresetModel(this);
    fillPresetCombo(m_ui->presetComboBox, true, QString());
    m_ui->saveButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    loadLastReason(m_ui->banReasonTextEdit);
    connect(m_ui->saveButton, &QToolButton::clicked, this, qOverload<>(&BanClientDialog::onSavePreset));
    connect(m_ui->presetComboBox, &QComboBox::activated, this, &BanClientDialog::onPresetActivated);
    // The fields were filled before valueChanged was connected, and a widget set to the value it
    // already has emits nothing, so the state of OK is settled here.
    onCheckValid();
}

// The Ui object only holds pointers; the widgets themselves are children of the dialog and are
// deleted by Qt.
BanClientDialog::~BanClientDialog() { delete m_ui; }

void BanClientDialog::onCheckValid()
{
    m_ui->buttonBox->button(QDialogButtonBox::Ok)
        ->setEnabled(checkDuration(m_ui->banDurationSpinBox, m_ui->banDurationComboBox,
                                   m_ui->banDurationComboBox->currentIndex()));
}

// No connect call names this slot: setupUi connects it through its on_object_signal name, so
// renaming the slot or the combo breaks the link without a compile error.
void BanClientDialog::on_banDurationComboBox_currentIndexChanged(int unit)
{
    m_ui->banDurationSpinBox->setEnabled(unit < Permanent);
    setSpinMaximum(m_ui->banDurationSpinBox, unit);
    // Needed even though valueChanged leads here too: a count that fits the new limit emits
    // nothing, yet its length has changed, as when 2 minutes become 2 hours.
    onCheckValid();
}

void BanClientDialog::onAccepted()
{
    const QString reason = m_ui->banReasonTextEdit->toPlainText();
    const int count = m_ui->banDurationSpinBox->value();
    const int unit = m_ui->banDurationComboBox->currentIndex();
    const uint64 seconds = static_cast<uint64>(toSeconds(count, unit));
    // A known database id is enough to name the client and takes precedence; with 0 the client id
    // and unique id go out instead.
    if (m_clientDBID != 0)
        emit banClientByDBID(m_clientDBID, m_clientName, seconds, reason);
    else
        emit banClient(m_clientID, m_clientName, m_clientUID, seconds, reason);
    saveLastDuration(count, unit);
    saveLastReason(reason);
}

// Return in the reason field goes through the OK button, so it accepts nothing while the duration
// is invalid.
void BanClientDialog::onReasonReturnPressed()
{
    QPushButton* ok = m_ui->buttonBox->button(QDialogButtonBox::Ok);
    if (ok->isEnabled()) ok->click();
}

void BanClientDialog::onMaxBanTime(bool) { applyMaxBanTime(m_ui->banDurationComboBox, m_ui->banDurationSpinBox); }

void BanClientDialog::onPresetActivated(int row)
{
    applyPreset(row, m_ui->presetComboBox, m_ui->banDurationComboBox, m_ui->banDurationSpinBox, m_ui->banReasonTextEdit);
}

void BanClientDialog::onSavePreset(const QString& name)
{
    savePreset(name, this, m_ui->presetComboBox, m_ui->banDurationComboBox, m_ui->banDurationSpinBox,
               m_ui->banReasonTextEdit);
}

// The button has no name to give; the empty one makes savePreset propose the chosen preset's name.
void BanClientDialog::onSavePreset() { onSavePreset(QString()); }

// ---------------------------------------------------------------- ban add

BanAddDialog::BanAddDialog(uint64 scHandlerID, QWidget* parent)
    : QDialog(parent), BanDialogBase(scHandlerID), m_ui(new Ui::BanAddDialog)
{
    m_ui->setupUi(this);
    setWindowTitle(tr("Add Ban"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    init(static_cast<uint64>(qMax(0, getMaxBanTime())));
}

BanAddDialog::BanAddDialog(uint64 scHandlerID, QWidget* parent, const QString& uid)
    : QDialog(parent), BanDialogBase(scHandlerID), m_ui(new Ui::BanAddDialog)
{
    m_ui->setupUi(this);
    setWindowTitle(tr("Add Ban"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Set before init, whose last step checks the fields; a unique id alone is enough to enable
    // OK.
    m_ui->banUniqueIDLineEdit->setText(uid);
    init(static_cast<uint64>(qMax(0, getMaxBanTime())));
}

BanAddDialog::BanAddDialog(uint64 scHandlerID, uint64 banID, const QString& ip, const QString& name,
                           const QString& uid, const QString& reason, uint64 seconds, const QString& rawName,
                           QWidget* parent)
    : QDialog(parent),
      BanDialogBase(scHandlerID),
      m_ui(new Ui::BanAddDialog),
      m_banID(banID),
      m_editMode(true),
      m_name(name),
      m_rawName(rawName),
      m_ruleSeconds(seconds)
{
    m_ui->setupUi(this);
    setWindowTitle(tr("Edit Ban"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The wildcard form is used only if converting it back gives exactly the same patterns. The
    // address 10\.0\.[0-9]+ becomes 10.0.* and survives the way back; \d+ becomes d+, returns as
    // d\+ and is therefore shown as a regular expression.
    const QString ipWild = regExpToWildcardIp(ip);
    const QString nameWild = regExpToWildcardName(m_name);
    if (wildcardToRegExpIp(ipWild) == ip && wildcardToRegExpName(nameWild) == m_name) {
        m_ui->banIpLineEdit->setText(ipWild);
        m_ui->banNameLineEdit->setText(nameWild);
        m_ui->banTypeComboBox->setCurrentIndex(Wildcard);
    } else {
        m_ui->banIpLineEdit->setText(ip);
        m_ui->banNameLineEdit->setText(m_name);
        // The change shows the pattern as the server sent it.
        m_ui->banTypeComboBox->setCurrentIndex(RegularExpression);
    }
    m_ui->banUniqueIDLineEdit->setText(uid);
    m_ui->banReasonTextEdit->setPlainText(reason);
    init(seconds);
}

BanAddDialog::~BanAddDialog() { delete m_ui; }

// The common end of the three constructors. They fill the pattern fields beforehand, and
// m_editMode must already be set, since it decides whether seconds or the last used length is
// shown.
void BanAddDialog::init(uint64 seconds)
{
    m_ui->maxButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_check_update.png")));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_ban_client.png")));
    // Runs before onDurationTouched is connected below, so the first filling does not count as a
    // change by the user.
    initDuration(seconds, m_ui->banDurationComboBox, m_ui->banDurationSpinBox, m_editMode);
    m_ui->banReasonTextEdit->setMaxLength(kReasonLimit);
    // textEdited reports typing only, so texts set by the program do not start a check of their
    // own.
    for (QLineEdit* edit : {m_ui->banIpLineEdit, m_ui->banNameLineEdit, m_ui->banUniqueIDLineEdit})
        connect(edit, &QLineEdit::textEdited, this, &BanAddDialog::onCheckValid);
    // setupUi has already connected on_banTypeComboBox_currentIndexChanged, and Qt calls slots in
    // the order of connection, so this check sees the name that slot has put in.
    connect(m_ui->banTypeComboBox, &QComboBox::currentIndexChanged, this, &BanAddDialog::onCheckValid);
    connect(m_ui->banDurationSpinBox, &QSpinBox::valueChanged, this, &BanAddDialog::onCheckValid);
    connect(m_ui->banDurationSpinBox, &QSpinBox::valueChanged, this, &BanAddDialog::onDurationTouched);
    connect(m_ui->banDurationComboBox, &QComboBox::currentIndexChanged, this, &BanAddDialog::onDurationTouched);
    connect(m_ui->banReasonTextEdit, &SingleLineTextEdit::returnPressed, this, &BanAddDialog::onReasonReturnPressed);
    connect(this, &QDialog::accepted, this, &BanAddDialog::onAccepted);
    connect(m_ui->maxButton, &QToolButton::clicked, this, &BanAddDialog::onMaxBanTime);
    createPresetModel(this);
    fillPresetCombo(m_ui->presetComboBox, true, QString());
    m_ui->saveButton->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    connect(m_ui->saveButton, &QToolButton::clicked, this, qOverload<>(&BanAddDialog::onSavePreset));
    connect(m_ui->presetComboBox, &QComboBox::activated, this, &BanAddDialog::onPresetActivated);
    onCheckValid();
}

// Once the length counts as touched, onAccepted sends the shown length and no longer the rule's
// own.
void BanAddDialog::onDurationTouched()
{
    if (!m_settingDuration) m_durationTouched = true;
}

// The backslash must come first in the list, or it would double the ones added for the other
// characters. The star is not in the list, so each caller decides what becomes of it.
QString BanAddDialog::escapeRegExp(const QString& text)
{
    QString out = text;
    for (QChar c : QStringLiteral("\\.[{()}]+?|^$"))
        out.replace(c, QStringLiteral("\\") + c);
    return out;
}

// Escaping comes before the star is replaced, so that the inserted dot stays a wildcard: v1.*
// becomes v1\..*
QString BanAddDialog::wildcardToRegExpName(const QString& text)
{
    return escapeRegExp(text).replace(QLatin1Char('*'), QStringLiteral(".*"));
}

// A star in an address means one or more digits and does not reach across a dot: 10.0.* becomes
// 10\.0\.[0-9]+
QString BanAddDialog::wildcardToRegExpIp(const QString& text)
{
    return escapeRegExp(text).replace(QLatin1Char('*'), QStringLiteral("[0-9]+"));
}

// Drops every backslash, so it truly reverses only patterns of the kind wildcardToRegExpName
// makes; the edit constructor finds the others by converting back.
QString BanAddDialog::regExpToWildcardName(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char('\\'));
    return out.replace(QStringLiteral(".*"), QStringLiteral("*"));
}

QString BanAddDialog::regExpToWildcardIp(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char('\\'));
    return out.replace(QStringLiteral("[0-9]+"), QStringLiteral("*"));
}

// Builds the pattern that goes out. For a name, a*b is sent as a.*b when read as a wildcard, as
// a\*b when read as a fixed string, and unchanged when it is a regular expression.
QString BanAddDialog::sentPattern(const QString& text, int interpretation, bool ip)
{
    switch (interpretation) {
    case Wildcard: return ip ? wildcardToRegExpIp(text) : wildcardToRegExpName(text);
    case FixedString: return escapeRegExp(text).replace(QLatin1Char('*'), QStringLiteral("\\*"));
    default: return text;
    }
}

bool BanAddDialog::isValidPattern(const QString& pattern) { return QRegularExpression(pattern).isValid(); }

void BanAddDialog::onCheckValid()
{
    bool ipValid = true;
    bool nameValid = true;
    // The other two kinds are escaped before sending, so only a pattern typed as a regular
    // expression can be malformed.
    if (m_ui->banTypeComboBox->currentIndex() == RegularExpression) {
        ipValid = isValidPattern(m_ui->banIpLineEdit->text());
        nameValid = isValidPattern(m_ui->banNameLineEdit->text());
    }
    m_ui->banIpLineEdit->setStyleSheet(ipValid ? QString() : kInvalidStyle);
    m_ui->banNameLineEdit->setStyleSheet(nameValid ? QString() : kInvalidStyle);
    const bool durationValid =
        checkDuration(m_ui->banDurationSpinBox, m_ui->banDurationComboBox, m_ui->banDurationComboBox->currentIndex());
    bool ok = durationValid;
    // A rule needs at least one criterion: with address and name both empty, the unique id must be
    // given. An empty pattern counts as valid, so filling just one of the two is enough.
    if (m_ui->banIpLineEdit->text().isEmpty() && m_ui->banNameLineEdit->text().isEmpty())
        ok = ok && !m_ui->banUniqueIDLineEdit->text().isEmpty();
    else
        ok = ok && ipValid && nameValid;
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(ok);
}

// setText emits no textEdited, so the new name is checked through the combo's own connection to
// onCheckValid.
void BanAddDialog::on_banTypeComboBox_currentIndexChanged(int row)
{
    m_ui->banNameLineEdit->setText(row == RegularExpression ? m_rawName : m_name);
}

void BanAddDialog::on_banDurationComboBox_currentIndexChanged(int unit)
{
    m_ui->banDurationSpinBox->setEnabled(unit < Permanent);
    setSpinMaximum(m_ui->banDurationSpinBox, unit);
    onCheckValid();
}

void BanAddDialog::onAccepted()
{
    const int interpretation = m_ui->banTypeComboBox->currentIndex();
    const QString ip = sentPattern(m_ui->banIpLineEdit->text(), interpretation, true);
    const QString name = sentPattern(m_ui->banNameLineEdit->text(), interpretation, false);
    const int count = m_ui->banDurationSpinBox->value();
    const int unit = m_ui->banDurationComboBox->currentIndex();
    uint64 seconds = static_cast<uint64>(toSeconds(count, unit));
    // An untouched rule goes back with its own length only when the user may
    // give that length: a rule longer than the maximum shows the clamped
    // length (3 hours under a 7200-second maximum show "2 hours"), and
    // sending the old length instead would ask for more than the user sees
    // and may give.
    const bool ruleLengthAllowed =
        m_maxBanTime == -1 || (m_ruleSeconds != 0 && m_ruleSeconds != static_cast<uint64>(kNoEnd) &&
                               m_ruleSeconds <= static_cast<uint64>(m_maxBanTime));
    if (m_editMode && !m_durationTouched && ruleLengthAllowed)
        seconds = m_ruleSeconds == static_cast<uint64>(kNoEnd) ? 0 : m_ruleSeconds;
    emit banAdded(m_banID, ip, name, m_ui->banUniqueIDLineEdit->text(), seconds,
                  m_ui->banReasonTextEdit->toPlainText());
    // Stores what the fields show, even when the rule's own length was sent.
    saveLastDuration(count, unit);
}

void BanAddDialog::onReasonReturnPressed()
{
    QPushButton* ok = m_ui->buttonBox->button(QDialogButtonBox::Ok);
    if (ok->isEnabled()) ok->click();
}

void BanAddDialog::onMaxBanTime(bool)
{
    // Set by hand because fields that already show the maximum emit no change, although pressing
    // the button is a choice of that length.
    m_durationTouched = true;
    applyMaxBanTime(m_ui->banDurationComboBox, m_ui->banDurationSpinBox);
}

void BanAddDialog::onPresetActivated(int row)
{
    // applyPreset may go through initDuration, whose changes onDurationTouched ignores, so the
    // choice is recorded here.
    m_durationTouched = true;
    applyPreset(row, m_ui->presetComboBox, m_ui->banDurationComboBox, m_ui->banDurationSpinBox, m_ui->banReasonTextEdit);
}

void BanAddDialog::onSavePreset(const QString& name)
{
    // The dialog may be deleted while savePreset asks its questions; writing m_durationTouched
    // afterwards would then touch freed memory.
    QPointer<BanAddDialog> self(this);
    const bool reset = savePreset(name, this, m_ui->presetComboBox, m_ui->banDurationComboBox,
                                  m_ui->banDurationSpinBox, m_ui->banReasonTextEdit);
    if (self.isNull()) return;
    // The reset of the duration fields runs as the dialog's own change, so
    // it would leave the length untouched: an edited rule would then go out
    // with its old length while the fields show the reset one, and the
    // shown one would be stored as the last duration. The reset changes
    // what OK sends, as choosing a preset does.
    if (reset) m_durationTouched = true;
}

void BanAddDialog::onSavePreset() { onSavePreset(QString()); }
