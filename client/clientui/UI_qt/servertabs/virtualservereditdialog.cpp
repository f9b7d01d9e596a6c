/*
 * Edits the settings of one virtual server through a table of fields (buildFields), whose rows tie
 * a widget to a server variable, its value type and a permission. The constructor asks the server
 * for its variables; the first serverVariablesUpdated fills the form and stores what the fields
 * then hold in m_remembered. From then on edits run onCheckChanges, which compares the form with
 * m_remembered and sets m_changed, and onAccept and reject go by that flag. The dialog deletes
 * itself on closing, and m_instances finds the open one of a connection.
 */
#include "virtualservereditdialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QPointer>
#include <QLayout>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QToolTip>

#include <algorithm>
#include <limits>

#include <vmxclient/vmxclient.h>

#include "foundation/bbcodetext.h"
#include "foundation/clienthelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "seams/serverviewseams.h"
#include "seams/svfiletransfer.h"
#include "seams/svpermissions.h"
#include "seams/svprompts.h"
#include "serverview.h"
#include "virtualserverfieldsseam.h"

// Open dialogs by connection handler ID. The constructor adds the entry and the destructor takes
// it out, so a pointer found here belongs to a dialog that still exists.
QHash<uint64, VirtualServerEditDialog*> VirtualServerEditDialog::m_instances;

namespace {

constexpr int kLogWarning = 2;
// The unsigned 64-bit maximum, 18446744073709551615, which the transfer fields show as "-1".
constexpr quint64 kNoLimit = std::numeric_limits<quint64>::max();
constexpr int kNameLength = 64;
constexpr int kWelcomeLength = 1024;
constexpr int kHostMessageLength = 200;
constexpr int kHostButtonTooltipLength = 50;
// Servers from this build on know the server-list reporting permission.
constexpr quint64 kWeblistPermissionBuild = 13888;
// The first protocol version with a server-wide voice encryption mode.
constexpr quint32 kEncryptionModeProtocol = 6;
// The group type listed as a default.
const QString kNewPassword = QStringLiteral("<new password>");

void warn(const QString& text) { uilog::write(kLogWarning, text, QString()); }

SvPrompts& prompts() { return *ServerViewSeams::current().prompts; }

}  // namespace

namespace {

// Puts `made` where the form's `field` is, with the form's settings, and
// lets the form's field go; false (and nothing changed) without one.
bool replaceField(QLineEdit*& field, QLineEdit* made)
{
    // `field` refers to the form's own pointer, so after a swap the rest of the dialog reaches the
    // new widget under the old name. Text, validator and signal connections are not carried over,
    // so the swap has to happen before those are set up.
    if (made == nullptr) return false;
    QWidget* parent = field->parentWidget();
    QLayout* layout = parent != nullptr ? parent->layout() : nullptr;
    made->setObjectName(field->objectName());
    made->setEchoMode(field->echoMode());
    made->setMaxLength(field->maxLength());
    made->setToolTip(field->toolTip());
    made->setPlaceholderText(field->placeholderText());
    made->setSizePolicy(field->sizePolicy());
    made->setEnabled(field->isEnabled());
    // Tab order: the new field takes the old one's place in the chain.
    QWidget::setTabOrder(field, made);
    // The recursive search also finds a field in a layout nested inside the parent's.
    // replaceWidget hands back the old layout item, which the caller then owns; null means the
    // field was in none of them, and `made` is deleted so that it does not lie unplaced over the
    // form.
    QLayoutItem* item = layout != nullptr ? layout->replaceWidget(field, made, Qt::FindChildrenRecursively) : nullptr;
    if (item == nullptr) {
        delete made;
        return false;
    }
    // Deleting the layout item does not delete the widget it held, so the old field goes
    // separately.
    delete item;
    delete field;
    field = made;
    return true;
}

}  // namespace

void VirtualServerEditDialog::placeImprovedFields()
{
    // Has to come after setupUi, which creates the two fields, and before buildFields, which
    // copies their pointers into the table: a later swap would leave the table pointing at deleted
    // widgets.
    VirtualServerFieldsSeam& fields = VirtualServerFieldsSeam::current();
    replaceField(vsPasswordLineEdit, fields.makePasswordField(this));
    // Its imageDropped is connected at the end of the construction.
    replaceField(hostbannerGfxUrlLineEdit, fields.makeBannerImageField(this, m_scHandlerID));
}

VirtualServerEditDialog::VirtualServerEditDialog(ServerView* view)
    : QDialog(view), m_scHandlerID(view->getServerConnectionHandlerID()), m_serverView(view)
{
    setupUi(this);
    placeImprovedFields();
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Qt shows "[*]" as an asterisk while the window is marked as modified, which onCheckChanges
    // sees to, and as nothing otherwise.
    setWindowTitle(tr("Manage Virtual Server[*]"));
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_virtualserver_edit.png")));

    advancedWidget->hide();

    // The item data is the server's number of the mode. Loading looks an entry up by it and
    // currentValue reads it back, so entries may be reordered but must keep their numbers.
    hostMessageComboBox->addItem(tr("No message (NONE)"), 0);
    hostMessageComboBox->addItem(tr("Show message in log (LOG)"), 1);
    hostMessageComboBox->addItem(tr("Show modal message (MODAL)"), 2);
    hostMessageComboBox->addItem(tr("Modal message and exit (MODALQUIT)"), 3);

    connect(view, &ServerView::serverVariablesUpdated, this, &VirtualServerEditDialog::onServerVariablesUpdated);
    // A lost connection goes through close() and closeEvent, not through reject(), so no question
    // about unsaved changes comes up.
    connect(view, &ServerView::connectionLost, this, &QWidget::close);
    // A cached icon file is judged before it is handed out: the first
    // look-up answers nothing and the file is announced later. Unheard, the
    // server's icon stayed blank for the dialog's life.
    QPointer<VirtualServerEditDialog> self(this);
    ServerViewSeams::current().fileTransfer->onIconAvailable(
        this, [self](const QString& serverUID, quint32 iconID, uint64, int, const QString&) {
            if (self) self->onIconAvailable(serverUID, iconID);
        });

    // Asked for after serverVariablesUpdated is connected, so the answer cannot be missed. A
    // missing connection is passed over without a warning.
    const unsigned int error = vmxclient_requestServerVariables(m_scHandlerID);
    if (error != ERROR_ok && error != ERROR_not_connected)
        warn(QStringLiteral("Error requesting virtual server update: %1").arg(error));

    // With ActionRole the button box emits neither accepted() nor rejected() for these buttons, so
    // their clicks run just the slots connected here: OK applies changes before it closes, and
    // Cancel asks first when something has changed.
    m_okButton = buttonBox->addButton(tr("&OK"), QDialogButtonBox::ActionRole);
    m_cancelButton = buttonBox->addButton(tr("&Cancel"), QDialogButtonBox::ActionRole);
    m_applyButton = buttonBox->addButton(tr("&Apply"), QDialogButtonBox::ActionRole);
    connect(m_okButton, &QPushButton::clicked, this, &VirtualServerEditDialog::onAccept);
    connect(m_cancelButton, &QPushButton::clicked, this, &VirtualServerEditDialog::reject);
    connect(m_applyButton, &QPushButton::clicked, this, &VirtualServerEditDialog::onApply);
    m_okButton->setDefault(true);

    uint64 id = 0;
    if (vmxclient_getServerVariableAsUInt64(m_scHandlerID, virtualserver_id, &id) == ERROR_ok) m_virtualServerID = id;

    vserverNameLineEdit->setMaxLength(kNameLength);
    vserverWelcomeTextEdit->setMaxLength(kWelcomeLength);

    // "-1" (no limit) or up to twenty digits.
    const QRegularExpression limit(QStringLiteral("^(?:-1)|(?:\\d{1,20})$"));
    for (QLineEdit* field : {downloadQuotaLineEdit, uploadQuotaLineEdit, downloadBWTotalLineEdit, uploadBWTotalLineEdit})
        field->setValidator(new QRegularExpressionValidator(limit, this));

    auto* iconMenu = new QMenu(this);
    iconMenu->addAction(tr("Edit Icon"), this, &VirtualServerEditDialog::onIconEdit);
    iconMenu->addAction(tr("Remove Icon"), this, &VirtualServerEditDialog::onIconRemove);
    toolButtonIcon->setMenu(iconMenu);
    toolButtonIcon->setPopupMode(QToolButton::MenuButtonPopup);
    connect(toolButtonIcon, &QToolButton::clicked, this, &VirtualServerEditDialog::onIconEdit);

    buildFields();
    // The form's starting values count as remembered until the server's arrive, so an untouched
    // form does not compare as changed. A variable that cannot be read later keeps this entry.
    for (const Field& field : m_fields) m_remembered.insert(field.property, currentValue(field));
    vsPasswordLineEdit->installEventFilter(this);

    // The signal covers permissions that arrive or change later; the call after it applies those
    // already known.
    connect(view, &ServerView::clientNeededPermissionsChanged, this, &VirtualServerEditDialog::onCheckPermissions);
    onCheckPermissions();

    m_instances.insert(m_scHandlerID, this);

    securityHintLabel->setText(tr(
        "<p>The required security level determines how long connecting users will have to improve their identity "
        "security level before their identity will be considered valid on to connect to this server, essentially "
        "reducing the potential for spam and abuse because once banned the abuser needs to invest a lot of time to "
        "create a new one.</p><p>Each increase in security level will require twice the average computation time on "
        "the client side. To give you a ballpark figure the average times to create an identity usually is within "
        "the following bounds:</p><p>Level 0-23 Generated in seconds<br>Level 23-29 Generated in minutes<br>Level "
        "29-34 Generated in hours<br>Level 35-39 Generated in days<br>Level 40-43 Generated in months<br>Level 44++ "
        "Generated in years</p>"));

    connect(moreButton, &QPushButton::clicked, this, &VirtualServerEditDialog::onMoreLessClicked);
    // Only the drop field of the later subsystem has the signal; the form's
    // plain field stays when none could be made.
    if (hostbannerGfxUrlLineEdit->metaObject()->indexOfSignal("imageDropped(QString)") >= 0)
        connect(hostbannerGfxUrlLineEdit, SIGNAL(imageDropped(QString)), this,
                SLOT(onHostBannerGfxImageDropped(QString)));
    // Uses the same key as saveState in the destructor, so the button's state carries over from
    // one dialog to the next.
    moreButton->restoreState(objectName());
}

VirtualServerEditDialog::~VirtualServerEditDialog()
{
    m_instances.remove(m_scHandlerID);
    // The child widgets are destroyed after this body, so moreButton can still be read here.
    moreButton->saveState(objectName());
}

// A row gives the widget, its kind, the server variable, two value types, the permission that
// enables it and a failure text. The kind decides which class the widget pointer is cast to,
// without a check, so it must fit the widget. Loading goes by the first value type; the second may
// differ, as for the reserved slots with UInt64 and then Int. A variable may stand in one row
// only, because m_remembered is keyed by it. The password has no row and is handled beside the
// table.
void VirtualServerEditDialog::buildFields()
{
    using V = Value;
    using W = Widget;
    // In the order of the apply.
    m_fields = {
        {vserverNameLineEdit, W::Line, virtualserver_name, V::Text, V::Text, "b_virtualserver_modify_name",
         "Failed to set virtual server name"},
        {vsPhoneticNameLineEdit, W::Line, virtualserver_name_phonetic, V::Text, V::Text, "b_virtualserver_modify_name",
         "Failed to set phonetic virtual server name"},
        {vserverWelcomeTextEdit, W::Welcome, virtualserver_welcomemessage, V::Text, V::Text,
         "b_virtualserver_modify_welcomemessage", "Failed to set virtual server welcome message"},
        {maxClientsSpinBox, W::Spin, virtualserver_maxclients, V::UInt64, V::UInt64, "b_virtualserver_modify_maxclients",
         "Failed to set virtual server max clients"},
        {toolButtonIcon, W::Icon, virtualserver_icon_id, V::UInt64, V::UInt64, "b_virtualserver_modify_icon_id",
         "Failed to set virtual server icon"},
        {hostMessageLineEdit, W::Line, virtualserver_hostmessage, V::Text, V::Text, "b_virtualserver_modify_hostmessage",
         "Failed to set virtual server hostmessage"},
        {hostMessageComboBox, W::HostMode, virtualserver_hostmessage_mode, V::UInt64, V::UInt64,
         "b_virtualserver_modify_hostmessage", "Failed to set virtual server hotmessage mode"},
        {autobanCountSpinBox, W::Spin, virtualserver_complain_autoban_count, V::UInt64, V::UInt64,
         "b_virtualserver_modify_complain", "Failed to set virtual server complain autoban count"},
        {autobanTimeSpinBox, W::Spin, virtualserver_complain_autoban_time, V::UInt64, V::UInt64,
         "b_virtualserver_modify_complain", "Failed to set virtual server complain autoban time"},
        {removeTimeSpinBox, W::Spin, virtualserver_complain_remove_time, V::UInt64, V::UInt64,
         "b_virtualserver_modify_complain", "Failed to set virtual server complain remove time"},
        {hostbannerUrlLineEdit, W::Line, virtualserver_hostbanner_url, V::Text, V::Text,
         "b_virtualserver_modify_hostbanner", "Failed to set virtual server hostbanner url"},
        {hostbannerGfxUrlLineEdit, W::Line, virtualserver_hostbanner_gfx_url, V::Text, V::Text,
         "b_virtualserver_modify_hostbanner", "Failed to set virtual server hostbanner gfx url"},
        {hostbannerGfxIntervalSpinBox, W::Spin, virtualserver_hostbanner_gfx_interval, V::UInt64, V::UInt64,
         "b_virtualserver_modify_hostbanner", "Failed to set virtual server hostbanner gfx interval"},
        {hostButtonResizeComboBox, W::IndexCombo, virtualserver_hostbanner_mode, V::Int, V::UInt64,
         "b_virtualserver_modify_hostbanner", "Failed to set virtual server hostbanner resize mode"},
        {minClientsBeforeSilenceSpinBox, W::Spin, virtualserver_min_clients_in_channel_before_forced_silence, V::UInt64,
         V::UInt64, "b_virtualserver_modify_channel_forced_silence",
         "Failed to set virtual server min clients in channel before silence"},
        {prioritySpeakerDimmModifySpinBox, W::Spin, virtualserver_priority_speaker_dimm_modificator, V::Int, V::Int,
         "b_virtualserver_modify_priority_speaker_dimm_modificator",
         "Failed to set virtual server priority speaker dimm modificator"},
        {tempChannelDeleteDelaySpinBox, W::Spin, virtualserver_default_temp_channel_delete_delay, V::Int, V::Int,
         "b_virtualserver_modify_default_temp_channel_delete_delay",
         "Failed to set virtual server temp channel delete delay"},
        {webServerListCheckBox, W::Check, virtualserver_weblist_enabled, V::Int, V::Int, "b_virtualserver_modify_weblist",
         "Failed to set virtual server weblist enable"},
        {voiceDataEncryptionComboBox, W::IndexCombo, virtualserver_codec_encryption_mode, V::Int, V::Int,
         "b_virtualserver_modify_codec_encryption_mode", "Failed to set virtual server voice data encryption mode"},
        {defaultChannelAdminGroupComboBox, W::GroupCombo, virtualserver_default_channel_admin_group, V::UInt64,
         V::UInt64, "b_virtualserver_modify_default_channeladmingroup",
         "Failed to set virtual server default channel admin group"},
        {defaultServerGroupComboBox, W::GroupCombo, virtualserver_default_server_group, V::UInt64, V::UInt64,
         "b_virtualserver_modify_default_servergroup", "Failed to set virtual server default server group"},
        {defaultChannelGroupComboBox, W::GroupCombo, virtualserver_default_channel_group, V::UInt64, V::UInt64,
         "b_virtualserver_modify_default_channelgroup", "Failed to set virtual server default channel group"},
        {afPointsTickReduceSpinBox, W::Spin, virtualserver_antiflood_points_tick_reduce, V::Int, V::Int,
         "b_virtualserver_modify_antiflood", "Failed to set virtual server anti flood points tick reduce"},
        {afPointsNeededCommandBlockSpinBox, W::Spin, virtualserver_antiflood_points_needed_command_block, V::Int, V::Int,
         "b_virtualserver_modify_antiflood", "Failed to set virtual server anti flood points needed warning"},
        {afPointsNeededIPBlockSpinBox, W::Spin, virtualserver_antiflood_points_needed_ip_block, V::Int, V::Int,
         "b_virtualserver_modify_antiflood", "Failed to set virtual server anti flood points needed kick"},
        {hostbuttonTooltipLineEdit, W::Line, virtualserver_hostbutton_tooltip, V::Text, V::Text,
         "b_virtualserver_modify_hostbutton", "Failed to set virtual server hostbutton tooltip"},
        {hostbuttonURLLineEdit, W::Line, virtualserver_hostbutton_url, V::Text, V::Text,
         "b_virtualserver_modify_hostbutton", "Failed to set virtual server hostbutton url"},
        {hostbuttonGfxUrlLineEdit, W::Line, virtualserver_hostbutton_gfx_url, V::Text, V::Text,
         "b_virtualserver_modify_hostbutton", "Failed to set virtual server hostbutton gfx url"},
        {downloadBWTotalLineEdit, W::Transfer, virtualserver_max_download_total_bandwidth, V::UInt64, V::UInt64,
         "b_virtualserver_modify_ft_settings", "Failed to set virtual server max download total bandwidth"},
        {uploadBWTotalLineEdit, W::Transfer, virtualserver_max_upload_total_bandwidth, V::UInt64, V::UInt64,
         "b_virtualserver_modify_ft_settings", "Failed to set virtual server max upload total bandwidth"},
        {uploadQuotaLineEdit, W::Transfer, virtualserver_upload_quota, V::UInt64, V::UInt64,
         "b_virtualserver_modify_ft_quotas", "Failed to set virtual server upload quota"},
        {downloadQuotaLineEdit, W::Transfer, virtualserver_download_quota, V::UInt64, V::UInt64,
         "b_virtualserver_modify_ft_quotas", "Failed to set virtual server download quota"},
        {neededSecuritySpinBox, W::Spin, virtualserver_needed_identity_security_level, V::Int, V::Int,
         "b_virtualserver_modify_needed_identity_security_level", "Failed to set needed security level"},
        {reservedSlotsSpinBox, W::Spin, virtualserver_reserved_slots, V::UInt64, V::Int,
         "b_virtualserver_modify_reserved_slots", "Failed to set reseved slots"},
        {loggingClientsCheckBox, W::Check, virtualserver_log_client, V::Int, V::Int, "b_virtualserver_modify_log_settings",
         "Failed to set log client"},
        {loggingChannelsCheckBox, W::Check, virtualserver_log_channel, V::Int, V::Int,
         "b_virtualserver_modify_log_settings", "Failed to set log channel"},
        {loggingServerCheckBox, W::Check, virtualserver_log_server, V::Int, V::Int, "b_virtualserver_modify_log_settings",
         "Failed to set log server"},
        {loggingServerQueryCheckBox, W::Check, virtualserver_log_query, V::Int, V::Int,
         "b_virtualserver_modify_log_settings", "Failed to set log server query"},
        {loggingPermissionsCheckBox, W::Check, virtualserver_log_permissions, V::Int, V::Int,
         "b_virtualserver_modify_log_settings", "Failed to set log permissions"},
        {loggingFiletransferCheckBox, W::Check, virtualserver_log_filetransfer, V::Int, V::Int,
         "b_virtualserver_modify_log_settings", "Failed to set log file transfer"},
    };
}

void VirtualServerEditDialog::showInstance(ServerView* view)
{
    if (view == nullptr) return;
    // An unknown ID gives null here. The new dialog enters itself into m_instances; one that is
    // already open is brought to the front with its edits kept.
    VirtualServerEditDialog* dialog = m_instances.value(view->getServerConnectionHandlerID());
    if (dialog == nullptr) dialog = new VirtualServerEditDialog(view);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

SvPermissionsManager* VirtualServerEditDialog::permissions() const
{
    return m_serverView ? m_serverView->permissionsManager() : nullptr;
}

bool VirtualServerEditDialog::encryptionApplies() const
{
    // False without a view as well; the encryption field is then left out of loading and
    // comparing.
    return m_serverView && m_serverView->getServerProtocolVersion() >= kEncryptionModeProtocol;
}

QVariant VirtualServerEditDialog::currentValue(const Field& field) const
{
    // The number types returned here match those of readValue: unsigned for transfer limits and
    // the icon, signed for the other numbers. A new kind needs the same type in both.
    switch (field.kind) {
    case Widget::Line:
        return static_cast<QLineEdit*>(field.widget)->text();
    case Widget::Welcome:
        return vserverWelcomeTextEdit->toPlainText();
    case Widget::Spin:
        return qlonglong(static_cast<QSpinBox*>(field.widget)->value());
    case Widget::Check:
        return qlonglong(static_cast<QCheckBox*>(field.widget)->isChecked() ? 1 : 0);
    case Widget::Transfer: {
        bool ok = false;
        // "500" gives 500. Text that does not parse, such as an empty field or twenty nines, which
        // exceed 64 bits, counts as no limit, the same as "-1".
        const qulonglong value = static_cast<QLineEdit*>(field.widget)->text().toULongLong(&ok, 10);
        return ok ? value : qulonglong(kNoLimit);
    }
    case Widget::HostMode:
        return qlonglong(hostMessageComboBox->currentData(Qt::UserRole).toULongLong());
    case Widget::IndexCombo:
        // The position in the list is itself the server's number, so the entries must stay in the
        // server's order.
        return qlonglong(static_cast<QComboBox*>(field.widget)->currentIndex());
    case Widget::GroupCombo:
        // Group ids are 64-bit values of the server. Cut to 32 bits, a
        // default group from 2^32 on never matched what was loaded: the
        // dialog opened changed and any apply rewrote that default with
        // the cut id.
        return qlonglong(static_cast<QComboBox*>(field.widget)->currentData(Qt::UserRole).toULongLong());
    case Widget::Icon:
        return qulonglong(m_currentIconID);
    }
    return {};
}

bool VirtualServerEditDialog::differs(const Field& field) const
{
    // A field that does not apply to this server's protocol must not count as a change.
    if (field.widget == voiceDataEncryptionComboBox && !encryptionApplies()) return false;
    // Without a selected group there is nothing to write: an empty list, or
    // a default the list does not hold, must not turn the server's default
    // into group 0 or into another group.
    if (field.kind == Widget::GroupCombo && static_cast<QComboBox*>(field.widget)->currentIndex() < 0) return false;
    const QVariant remembered = m_remembered.value(field.property);
    // Compared as on or off, since the remembered number is the server's own: with 2 remembered
    // and the box checked, currentValue gives 1, and a plain comparison would report a change
    // nobody made.
    if (field.kind == Widget::Check)
        return (remembered.toLongLong() != 0) != static_cast<QCheckBox*>(field.widget)->isChecked();
    return currentValue(field) != remembered;
}

bool VirtualServerEditDialog::readValue(const Field& field, QVariant* value) const
{
    // False means that nothing was read and *value is untouched. A text read reports no error, so
    // it counts as a success in each case.
    switch (field.loadAs) {
    case Value::Text:
        *value = getServerVariableAsQString(m_scHandlerID, field.property);
        return true;
    // Limits and icon IDs stay unsigned, so that "no limit" remains the 64-bit maximum; the other
    // numbers become signed, as in currentValue.
    case Value::UInt64: {
        uint64 v = 0;
        if (vmxclient_getServerVariableAsUInt64(m_scHandlerID, field.property, &v) != ERROR_ok) return false;
        *value = field.kind == Widget::Transfer || field.kind == Widget::Icon ? QVariant(qulonglong(v))
                                                                             : QVariant(qlonglong(v));
        return true;
    }
    case Value::Int: {
        int v = 0;
        if (vmxclient_getServerVariableAsInt(m_scHandlerID, field.property, &v) != ERROR_ok) return false;
        *value = qlonglong(v);
        return true;
    }
    }
    return false;
}

// Writes the widget but not m_remembered, which is left to the caller. That lets the loading code
// put back an icon chosen early without recording it as the server's.
void VirtualServerEditDialog::showValue(const Field& field, const QVariant& value)
{
    switch (field.kind) {
    case Widget::Line:
        static_cast<QLineEdit*>(field.widget)->setText(value.toString());
        break;
    case Widget::Welcome:
        vserverWelcomeTextEdit->setPlainText(value.toString());
        break;
    case Widget::Spin: {
        // Narrowed to int first, a server value beyond it (such as 3000000000
        // maximum clients) wrapped to a negative or an unrelated number, and
        // the box showed 0 or a low value that the server does not hold. It
        // shows at the box's nearest limit instead.
        auto* box = static_cast<QSpinBox*>(field.widget);
        const qlonglong low = box->minimum();
        const qlonglong high = box->maximum();
        qlonglong shown = 0;
        // A count from 2^63 on lies in the variant as a negative signed number. Read back unsigned
        // it is huge again and ends at the upper limit, where a signed clamp would send it to the
        // lower one.
        if (field.loadAs == Value::UInt64)
            shown = value.toULongLong() > qulonglong(high) ? high : std::max(low, qlonglong(value.toULongLong()));
        else
            shown = std::clamp(value.toLongLong(), low, high);
        box->setValue(static_cast<int>(shown));
        break;
    }
    case Widget::Check:
        static_cast<QCheckBox*>(field.widget)->setChecked(value.toLongLong() != 0);
        break;
    case Widget::Transfer:
        static_cast<QLineEdit*>(field.widget)
            ->setText(value.toULongLong() == kNoLimit ? QStringLiteral("-1") : QString::number(value.toULongLong()));
        break;
    case Widget::HostMode: {
        // A mode the list lacks, say 7, gives index -1 and falls back to the first entry, mode 0.
        // Loading then remembers 0, so the field does not count as changed until the user picks
        // another entry.
        const int index = hostMessageComboBox->findData(QVariant(value.toULongLong()), Qt::UserRole, Qt::MatchExactly);
        hostMessageComboBox->setCurrentIndex(index >= 0 ? index : 0);
        break;
    }
    case Widget::IndexCombo:
        static_cast<QComboBox*>(field.widget)->setCurrentIndex(static_cast<int>(value.toLongLong()));
        break;
    // Loading skips the group boxes and leaves them to onRetrieveDefaultGroups.
    case Widget::GroupCombo:
        break;
    case Widget::Icon:
        m_currentIconID = value.toULongLong();
        showIcon(m_currentIconID);
        break;
    }
}

void VirtualServerEditDialog::connectChange(const Field& field)
{
    auto check = [this] { onCheckChanges(); };
    switch (field.kind) {
    case Widget::Line:
    // textEdited comes with typing and not with setText, so code that sets one of these texts has
    // to run onCheckChanges itself.
    case Widget::Transfer:
        connect(static_cast<QLineEdit*>(field.widget), &QLineEdit::textEdited, this, check);
        break;
    case Widget::Welcome:
        connect(vserverWelcomeTextEdit, &QTextEdit::textChanged, this, check);
        break;
    // Unlike textEdited, valueChanged also comes with setValue; connecting after the value is
    // shown keeps the loading from running the check halfway.
    case Widget::Spin:
        connect(static_cast<QSpinBox*>(field.widget), &QSpinBox::valueChanged, this, check);
        break;
    case Widget::Check:
        // clicked is not emitted by setChecked, whereas the stateChanged used for the other boxes
        // is.
        if (field.widget == webServerListCheckBox)
            connect(webServerListCheckBox, &QCheckBox::clicked, this, check);
        else
            connect(static_cast<QCheckBox*>(field.widget), &QCheckBox::stateChanged, this, check);
        break;
    case Widget::HostMode:
    case Widget::IndexCombo:
    case Widget::GroupCombo:
        connect(static_cast<QComboBox*>(field.widget), &QComboBox::currentIndexChanged, this, check);
        break;
    // No widget signal tells of a new icon ID, so code that changes m_currentIconID has to run the
    // check itself.
    case Widget::Icon:
        break;
    }
}

void VirtualServerEditDialog::onServerVariablesUpdated()
{
    // Loads once: later updates from the server must not overwrite what the user is editing. This
    // flag and the disconnect near the end both see to it.
    if (m_loaded) return;
    m_loaded = true;
    // The user may pick an icon before the answer arrives, and showValue overwrites
    // m_currentIconID with the server's. With 100 on the server and 200 picked, 100 is remembered
    // and 200 is put back, so the pick counts as a change.
    const uint64 chosenIconID = m_currentIconID;
    // Holds pointers into m_fields, so the table must not be changed before the loop that uses
    // them.
    QList<const Field*> logging;
    for (const Field& field : m_fields) {
        if (field.kind == Widget::GroupCombo) continue;
        // Disabling alone would not last, because onCheckPermissions goes over the whole table and
        // may enable the box again. Hiding it and the test in differs() keep it out.
        if (field.widget == voiceDataEncryptionComboBox && !encryptionApplies()) {
            voiceDataEncryptionLabel->setEnabled(false);
            voiceDataEncryptionLabel->hide();
            voiceDataEncryptionComboBox->setEnabled(false);
            voiceDataEncryptionComboBox->hide();
            continue;
        }
        QVariant value;
        // A variable that cannot be read leaves the field with its starting value and the
        // constructor's remembered one, so it does not count as changed; its signal is connected
        // all the same.
        if (readValue(field, &value)) {
            showValue(field, value);
            if (field.widget == hostMessageLineEdit) hostMessageLineEdit->setMaxLength(kHostMessageLength);
            if (field.widget == hostbuttonTooltipLineEdit) hostbuttonTooltipLineEdit->setMaxLength(kHostButtonTooltipLength);
            // A text longer than its field, or a number beyond its box, is
            // remembered as shown, so an untouched field is not written back
            // cut.
            if (field.kind == Widget::Check || field.kind == Widget::Icon)
                m_remembered.insert(field.property, value);
            else
                m_remembered.insert(field.property, currentValue(field));
            if (field.kind == Widget::Icon) {
                m_rememberedIconID = m_currentIconID;
                if (m_iconChosenBeforeLoad) showValue(field, qulonglong(chosenIconID));
            }
        }
        if (field.kind == Widget::Check && field.widget != webServerListCheckBox)
            logging.append(&field);
        else
            connectChange(field);
    }
    for (const Field* field : logging) connectChange(*field);

    // No more than a flag is read for the password. When it is set, the field shows "<new
    // password>" and the same text is remembered, so the field counts as changed once the user
    // makes it something else.
    int passwordFlag = 0;
    if (vmxclient_getServerVariableAsInt(m_scHandlerID, virtualserver_flag_password, &passwordFlag) == ERROR_ok &&
        passwordFlag != 0) {
        m_rememberedPassword = kNewPassword;
        vsPasswordLineEdit->setText(kNewPassword);
    }
    connect(vsPasswordLineEdit, &QLineEdit::textEdited, this, [this] { onCheckChanges(); });

    for (const Field& field : m_fields)
        if (field.kind == Widget::GroupCombo) connectChange(field);
    // These slots run in addition to the change check and after it, since Qt calls slots in the
    // order they were connected.
    connect(defaultServerGroupComboBox, &QComboBox::currentIndexChanged, this,
            &VirtualServerEditDialog::onDefaultServerGroupChanged);
    connect(defaultChannelGroupComboBox, &QComboBox::currentIndexChanged, this,
            &VirtualServerEditDialog::onDefaultChannelGroupChanged);
    connect(hostMessageComboBox, &QComboBox::currentIndexChanged, this,
            &VirtualServerEditDialog::onHostMessageModeChanged);

    onRetrieveDefaultGroups();
    if (SvPermissionsManager* manager = permissions()) {
        connect(manager, &SvPermissionsManager::defaultServerGroupChanged, this,
                &VirtualServerEditDialog::onRetrieveDefaultGroups);
        connect(manager, &SvPermissionsManager::defaultChannelGroupChanged, this,
                &VirtualServerEditDialog::onRetrieveDefaultGroups);
    }
    disconnect(m_serverView, &ServerView::serverVariablesUpdated, this,
               &VirtualServerEditDialog::onServerVariablesUpdated);
    // Sets the modified mark at once for a change made before the load, such as an icon picked
    // early.
    onCheckChanges();
}

bool VirtualServerEditDialog::onCheckChanges()
{
    // The password stands outside the table and is compared first; after the first difference the
    // remaining fields are not compared. The result serves OK and Cancel as m_changed and the
    // title as its asterisk.
    bool changed = vsPasswordLineEdit->text() != m_rememberedPassword;
    for (const Field& field : m_fields) changed = changed || differs(field);
    m_changed = changed;
    setWindowModified(changed);
    return changed;
}

void VirtualServerEditDialog::onCheckPermissions()
{
    SvPermissionsManager* manager = permissions();
    // An own permission the server has not told yet reads as 0: its field
    // is disabled until clientNeededPermissionsChanged brings it.
    if (manager == nullptr) return;
    // Build 13887 leaves the box enabled or disabled as it was, since such a server does not know
    // the permission; from 13888 on the permission decides.
    const bool weblistChecked = static_cast<quint64>(getServerBuildNumber(m_scHandlerID)) >= kWeblistPermissionBuild;
    for (const Field& field : m_fields) {
        if (field.widget == webServerListCheckBox && !weblistChecked) continue;
        // One permission may govern several rows: b_virtualserver_modify_antiflood switches the
        // three flood fields together.
        field.widget->setEnabled(manager->getNeededPermission(QString::fromLatin1(field.permission)) != 0);
    }
    vsPasswordLineEdit->setEnabled(manager->getNeededPermission(QStringLiteral("b_virtualserver_modify_password")) != 0);
}

void VirtualServerEditDialog::onMoreLessClicked(bool checked) { advancedWidget->setVisible(checked); }

bool VirtualServerEditDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Keeps the text as it was when the focus arrived, before any typing. The event is still
    // passed on, so the field behaves as usual.
    if (watched == vsPasswordLineEdit && event->type() == QEvent::FocusIn)
        m_passwordFocusText = vsPasswordLineEdit->text();
    return QDialog::eventFilter(watched, event);
}

// QDialog's own closeEvent would call reject() and with it the question about unsaved changes,
// which is why the QWidget version is called instead.
void VirtualServerEditDialog::closeEvent(QCloseEvent* event)
{
    for (QDialog* child : findChildren<QDialog*>()) child->close();
    // No question here: the title-bar button and a lost connection discard.
    QWidget::closeEvent(event);
}

void VirtualServerEditDialog::reject()
{
    // Cancel and Escape arrive here. Without changes the dialog closes at once.
    if (m_changed) {
        SvPromptRequest question;
        question.key = QStringLiteral("unsavedServerChanges");
        question.kind = SvPromptRequest::Question;
        question.title = tr("Unsaved Changes");
        question.text = tr("At least one setting has been modified.\nDo you want to apply your changes?");
        question.buttons = {tr("Apply"), tr("Discard")};
        // A lost connection closes the dialog while the question runs:
        // nothing is left to apply or reject then.
        QPointer<VirtualServerEditDialog> self(this);
        const int answer = prompts().ask(this, question).button;
        if (self.isNull()) return;
        // Button 0 is Apply by its place in the list above. With any other answer nothing is
        // applied, and the dialog closes with the edits dropped.
        if (answer == 0) onApply();
        // The apply may ask for the password again.
        if (self.isNull()) return;
    }
    QDialog::reject();
}

void VirtualServerEditDialog::onAccept()
{
    // The apply's password questions run their own loop, during which the
    // tab may go and take this dialog along.
    const QPointer<VirtualServerEditDialog> self(this);
    // m_changed holds the result of the last onCheckChanges; when it is false, OK just closes the
    // dialog.
    if (m_changed) onApply();
    if (self.isNull()) return;
    accept();
}
