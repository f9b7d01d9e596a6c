// The channel dialog: construction, the form's slots, icon, description
// window, submitting and the needed powers. The enabling rules are in
// createchanneldialog_rules.cpp.
#include "admin/createchanneldialog.h"

#include <QButtonGroup>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <vmxclient/vmxclient.h>

#include "admin/adminhost.h"
#include "admin/adminlog.h"
#include "admin/channeldescriptionedittearoffwidget.h"
#include "admin/codecpresets.h"
#include "errorcallbacklist.h"
#include "foundation/bbcodetext.h"
#include "foundation/clienthelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/serverview.h"
#include "servertabs/infoframe.h"
#include "treeitem.h"
#include "treemodel.h"

namespace {

using DialogKey = QPair<uint64, uint64>;

// The map is built on the first call and holds plain pointers that it does not own. The
// constructor enters each dialog and the destructor takes it out again, so a lookup finds only
// dialogs that still exist.
QHash<DialogKey, CreateChannelDialog*>& registry()
{
    static QHash<DialogKey, CreateChannelDialog*> dialogs;
    return dialogs;
}

// Grey marks neutral news on the permissions tab's label, the red below marks failures.
constexpr char kGreyInfo[] = "font-weight:bold;color:rgb(160, 160, 160);";
constexpr char kRedInfo[] = "font-weight:bold;color:red;";
// Serves both as the prompt's key and as the name of the stored setting in the "Ask" group.
constexpr char kForcedPasswordKey[] = "channelForcedPassword";
// The range the server accepts for a needed power.
constexpr int kPowerLimit = 999999999;
// The number of codecs the combo box lists (0 Speex narrowband .. 5 Opus music).
constexpr int kCodecCount = 6;
// Entry of a codec the channel names but the list does not have.
constexpr int kFallbackCodecEntry = 1;

}  // namespace

// Pairs a spin box's object name in the form with the permission it edits. The constructor looks
// the boxes up by these names, so renaming a box in the form without changing it here silently
// drops that power from the dialog.
const QList<QPair<QString, QString>>& CreateChannelDialog::powerRows()
{
    static const QList<QPair<QString, QString>> rows = {
        {"joinPowerSpinBox", "i_channel_needed_join_power"},
        {"subscribePowerSpinBox", "i_channel_needed_subscribe_power"},
        {"descViewPowerSpinBox", "i_channel_needed_description_view_power"},
        {"modifyPowerSpinBox", "i_channel_needed_modify_power"},
        {"deletePowerSpinBox", "i_channel_needed_delete_power"},
        {"browsePowerSpinBox", "i_ft_needed_file_browse_power"},
        {"uploadPowerSpinBox", "i_ft_needed_file_upload_power"},
        {"downloadPowerSpinBox", "i_ft_needed_file_download_power"},
        {"renamePowerSpinBox", "i_ft_needed_file_rename_power"},
        {"dirCreatePowerSpinBox", "i_ft_needed_directory_create_power"},
    };
    return rows;
}

// For a new channel m_channelID is the parent, or 0 at the top level; when editing it is the
// channel itself. The order of the steps matters: values go in before the rules run, and the
// form's change signals are connected only after the values are set.
CreateChannelDialog::CreateChannelDialog(ServerView* serverView, const SvChannelDialogValues& values)
    : SvChannelDialog(serverView, Qt::Dialog),
      m_serverView(serverView),
      m_channelID(values.channelID),
      m_isEdit(values.editMode)
{
    // 1. The connection and its permissions.
    m_scHandlerID = serverView != nullptr ? serverView->getServerConnectionHandlerID() : 0;
    m_permissionsManager = serverView != nullptr ? serverView->permissionsManager() : nullptr;
    // A missing manager is only logged and construction goes on, so later uses of
    // m_permissionsManager have to test it for null.
    if (m_permissionsManager == nullptr) adminlog::assertion(QStringLiteral("m_permissionsManager"));

    // 2. The form.
    setupUi(this);
    // Closing deletes the dialog. Code that waits for an answer or runs events therefore holds a
    // QPointer to it and tests that afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    connect(nameLineEdit, &QLineEdit::textChanged, this, &CreateChannelDialog::onCheckNameLineEditToolTip);
    connect(permanentRadioButton, &QRadioButton::toggled, this, &CreateChannelDialog::onCheckNameLineEditToolTip);
    // While the editor is in its own window its empty place looks hatched.
    QPalette hatched = descWidget->palette();
    hatched.setBrush(QPalette::All, QPalette::Window, QBrush(hatched.color(QPalette::WindowText), Qt::Dense6Pattern));
    descWidget->setPalette(hatched);
    // A plain child widget does not paint its palette's window brush by itself; without this the
    // hatching would not show.
    descWidget->setAutoFillBackground(true);
    descEditButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_change_nickname.png")));

    // 3. Mode: title, icon, buttons.
    if (m_isEdit) {
        setWindowTitle(tr("Edit Channel: %1").arg(values.name));
        setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_channel_edit.png")));
        m_channelCodec = values.codec;
        m_channelQuality = values.codecQuality;
    } else {
        // Apply submits and leaves the dialog open, which is offered for an existing channel only.
        // removeButton just takes the button out of the box, so it has to be deleted as well.
        if (QPushButton* apply = buttonBox->button(QDialogButtonBox::Apply)) {
            buttonBox->removeButton(apply);
            delete apply;
        }
        if (m_channelID != 0) {
            setWindowTitle(tr("Create Sub-Channel"));
            setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_channel_create_sub.png")));
        } else {
            setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_channel_create.png")));
        }
    }

    // 4. The values.
    nameLineEdit->setText(values.name);
    topicLineEdit->setText(values.topic);
    // Pasted text loses its formatting, which fits submitChannelData reading the editor as plain
    // text.
    descriptionTextEdit->setAcceptRichText(false);
    descriptionTextEdit->setPlainText(values.description);
    // The asterisks only show that a password exists. submitChannelData emits the field's text as
    // it stands, so its setPassword flag has to tell a typed password from this filler.
    if (values.passwordSet) passwordLineEdit->setText(QStringLiteral("********"));
    phoneticNameLineEdit->setText(values.phoneticName);
    permanentRadioButton->setChecked(values.permanent);
    // Temporary has no value of its own: it is the case where neither permanent nor semi-permanent
    // is set, and submitChannelData reads it the same way.
    semiPermanentRadioButton->setChecked(values.semiPermanent);
    defaultCheckBox->setChecked(values.isDefault);
    m_isDefault = values.isDefault;
    // Remembers that the channel is already the default one; submitChannelData sets it as well
    // once the box is submitted checked.
    m_wasDefault = values.isDefault;
    if (values.isDefault)
        defaultCheckBox->setToolTip(tr("Make another channel default if you wish to remove default from this channel."));
    if (values.maxClientsUnlimited)
        maxUsersUnlimitedRadioButton->setChecked(true);
    else
        maxUsersLimitedRadioButton->setChecked(true);
    maxUsersSpinBox->setValue(values.maxClients);
    if (values.maxFamilyClientsUnlimited)
        familyMaxUsersUnlimitedRadioButton->setChecked(true);
    else
        familyMaxUsersLimitedRadioButton->setChecked(true);
    // Comes after the other two so that it wins: with unlimited false and inherited true, the
    // limited button is checked first and then replaced by this one.
    if (values.maxFamilyClientsInherited) familyMaxUsersInheritedRadioButton->setChecked(true);
    familyMaxUsersSpinBox->setValue(values.maxFamilyClients);
    talkPowerSpinBox->setValue(values.neededTalkPower);

    // 5. Servers before protocol 6 know no per-channel encryption.
    if (serverView == nullptr || serverView->getServerProtocolVersion() < 6) {
        encryptedVoiceDataCheckBox->setEnabled(false);
        encryptedVoiceDataCheckBox->hide();
    }

    // 6. The codecs. A codec the list does not have (a server's bad value)
    // selects the fallback entry rather than no entry at all.
    codecComboBox->setModel(new CodecComBoxItemModel(codecComboBox));
    // Entries are added in codec order, so an entry's index is the codec number and
    // submitChannelData can emit currentIndex() directly.
    for (int codec = 0; codec < kCodecCount; ++codec) codecComboBox->addItem(InfoFrame::getCodecName(codec));
    // Codec 4 selects entry 4, while 6 or -1 lies outside 0 to 5 and selects entry 1.
    codecComboBox->setCurrentIndex(values.codec >= 0 && values.codec < kCodecCount ? values.codec
                                                                                   : kFallbackCodecEntry);
    codecQualitySlider->setValue(values.codecQuality);

    // 7. Presets.
    m_codecPresetGroup = new QButtonGroup(this);
    // The preset's enum value is the button's id, which idClicked later hands to
    // onCodecPresetClicked.
    m_codecPresetGroup->addButton(codecVoiceMobileRadioButton, CodecPresetVoiceMobile);
    m_codecPresetGroup->addButton(codecVoiceDesktopRadioButton, CodecPresetVoiceDesktop);
    m_codecPresetGroup->addButton(codecMusicRadioButton, CodecPresetMusic);
    m_codecPresetGroup->addButton(codecCustomRadioButton, CodecPresetCustom);

    // 8. The sibling order.
    if (values.item != nullptr)
        channelOrderComboBox->setChannelItems(m_scHandlerID, values.item->getID(),
                                              m_isEdit ? values.item->getParent() : values.item);

    // 9. The icon button and its menu.
    auto* iconMenu = new QMenu(toolButtonIcon);
    iconMenu->addAction(tr("Edit Icon"), this, &CreateChannelDialog::onIconEdit);
    iconMenu->addAction(tr("Remove Icon"), this, &CreateChannelDialog::onIconRemove);
    toolButtonIcon->setMenu(iconMenu);
    connect(toolButtonIcon, &QToolButton::clicked, this, &CreateChannelDialog::onIconEdit);
    clearIconButton();

    // 10. The channel's icon.
    if (m_isEdit) {
        uint64 icon = 0;
        if (vmxclient_getChannelVariableAsUInt64(m_scHandlerID, m_channelID, channel_icon_id, &icon) == ERROR_ok) {
            m_iconID = static_cast<quint32>(icon);
            // The icon the server is known to have. submitChannelData compares m_iconID with it
            // and passes the icon on only if they differ. If the query fails, both keep their
            // initial value.
            m_storedIconID = m_iconID;
        }
        if (m_iconID != 0) setIconButton(m_iconID);
    }
    // A downloaded icon that this dialog asked for.
    QPointer<CreateChannelDialog> self(this);
    ServerViewSeams::current().fileTransfer->onIconAvailable(
        this, [self](const QString&, quint32 iconID, uint64 tag1, int tag2, const QString& path) {
            // The tags are the channel id and the 1 that setIconButton passed to getIconPath.
            // Comparing the icon id too drops a download that finishes after the user has picked
            // another icon.
            if (self.isNull() || tag1 != self->m_channelID || tag2 != 1 || iconID != self->m_iconID) return;
            if (!path.isEmpty()) self->toolButtonIcon->setIcon(QIcon(path));
        });

    // 11. Registered under (connection, channel or parent).
    registry().insert(DialogKey(m_scHandlerID, m_channelID), this);
    descriptionTextEdit->setServerConnectionHandlerID(m_scHandlerID);

    // 12. The rules.
    onCheckPermissions();
    onCheckVoiceDataEncryptedCheckBox(false);

    // 13. A new channel starts as Voice Desktop under the user's rights.
    if (!m_isEdit) {
        // The current choice goes in and the preset's result comes back through the same
        // variables, limited by the codec mask and the highest quality the user's permissions
        // allow.
        int codec = codecComboBox->currentIndex();
        int quality = codecQualitySlider->value();
        getCodecPresetSettings(CodecPresetVoiceDesktop, &codec, &quality, getCodecPermissionMask(),
                               getMaxCodecQuality());
        codecComboBox->setCurrentIndex(codec);
        codecQualitySlider->setValue(quality);
        // Without any codec right the preset names one the user may not
        // pick either; the list keeps its usable entry then.
        checkCodecs();
    }

    // 14.
    onCodecQualityChanged();

    // 15. A new channel takes the first type the user may create.
    if (!m_isEdit && !temporaryRadioButton->isEnabled()) {
        // Reads the buttons' enabled state, so this has to stay behind the permission check of
        // step 12. Semi-permanent is tried first and permanent is what remains.
        if (semiPermanentRadioButton->isEnabled())
            semiPermanentRadioButton->setChecked(true);
        else
            permanentRadioButton->setChecked(true);
    }

    // 16. The delete delay.
    m_lastDeleteDelay = m_isEdit ? channelInt(channel_delete_delay)
                                 : serverInt(virtualserver_default_temp_channel_delete_delay);
    channelDeleteDelaySpinBox->setValue(m_lastDeleteDelay);
    // setValue clamps to the box's range. Reading the value back makes the remembered delay the
    // one shown, not the one asked for.
    m_lastDeleteDelay = channelDeleteDelaySpinBox->value();

    // 17. Connections.
    if (serverView != nullptr) {
        connect(serverView, &ServerView::clientNeededPermissionsChanged, this, &CreateChannelDialog::onCheckPermissions);
        // The slot has a second form with a bool parameter; qOverload<>() picks the one without.
        connect(serverView, &ServerView::serverVariablesUpdated, this,
                qOverload<>(&CreateChannelDialog::onCheckVoiceDataEncryptedCheckBox));
        connect(serverView, &ServerView::channelEdited, this, &CreateChannelDialog::onChannelEdited);
    }
    connect(m_codecPresetGroup, &QButtonGroup::idClicked, this, &CreateChannelDialog::onCodecPresetClicked);
    // Connected this late, the codec box and the slider did not trigger the slot while they were
    // being filled, which is why step 14 calls it once by hand.
    connect(codecComboBox, &QComboBox::currentIndexChanged, this, &CreateChannelDialog::onCodecQualityChanged);
    connect(codecQualitySlider, &QSlider::valueChanged, this, &CreateChannelDialog::onCodecQualityChanged);

    // 18. The permissions tab: the needed powers' spin boxes, then the
    // channel's permission list. A list asked for by the permission check
    // of step 12 is answered later, through the connections made here.
    for (const auto& row : powerRows()) {
        auto* box = findChild<QSpinBox*>(row.first);
        // A box missing from the form is left out of m_permissionSpinBoxes, and so out of the
        // loops that compare, reset or submit powers.
        if (box == nullptr) continue;
        // Has to be set before values arrive. With a spin box's default range of 0 to 99, a
        // received 150 would show as 99, and collectChangedPermissions would take the difference
        // for a change by the user.
        box->setRange(-kPowerLimit, kPowerLimit);
        const QString name = ServerViewSeams::current().permissions->translatePermission(row.second);
        const QString details =
            ServerViewSeams::current().permissions->translatePermission(row.second + QStringLiteral("_long"));
        // The tooltip is rich text, so both translated strings are escaped. A permission without a
        // translated name gets no tooltip.
        if (!name.isEmpty())
            box->setToolTip(QStringLiteral("<p style=\"font-weight:bold;\">") + name.toHtmlEscaped() +
                            QStringLiteral("</p><p>") + details.toHtmlEscaped() + QStringLiteral("</p>"));
        // The permission name is also the key of m_receivedPermissions and m_changedPermissions,
        // which lets the three maps be compared entry by entry.
        m_permissionSpinBoxes.insert(row.second, box);
    }

    if (m_permissionsManager != nullptr) {
        // The list arrives as one signal per permission followed by a single finished signal;
        // values are filled in by the first and settled by the second.
        connect(m_permissionsManager, &SvPermissionsManager::channelPermListReceived, this,
                &CreateChannelDialog::onChannelPermListReceived);
        connect(m_permissionsManager, &SvPermissionsManager::channelPermListReceivedFinished, this,
                &CreateChannelDialog::onChannelPermListReceivedFinished);
    }

    // 19.
    nameLineEdit->setFocus();
}

CreateChannelDialog::~CreateChannelDialog()
{
    if (m_tearOffWidget) {
        // The lent editor belongs to this dialog's form: it comes back
        // before the window goes, and nothing is shown on the way out.
        disconnect(m_tearOffWidget, nullptr, this, nullptr);
        m_tearOffWidget->releaseEditor();
        // Adding the editor to the layout makes it a child of this form again. This must happen
        // before the delete below, since a window destroys the child widgets it still has.
        descriptionLayout->addWidget(descriptionTextEdit);
        delete m_tearOffWidget.data();
    }
    const DialogKey key(m_scHandlerID, m_channelID);
    // Another dialog may have taken over the key since, for example one creating a sub-channel of
    // the channel edited here. Its entry must stay.
    if (registry().value(key) == this) registry().remove(key);
}

CreateChannelDialog* CreateChannelDialog::getOpenDialog(uint64 scHandlerID, uint64 channelID)
{
    return registry().value(DialogKey(scHandlerID, channelID), nullptr);
}

// Creating needs one right from each group: at least one channel type and at least one codec. A
// user with b_channel_create_temporary but no codec right gets false, as does a null manager.
bool CreateChannelDialog::hasCreatePermissions(const SvPermissionsManager* pm)
{
    if (pm == nullptr) return false;
    auto any = [pm](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (pm->getNeededPermission(QString::fromLatin1(name)) != 0) return true;
        return false;
    };
    return any({"b_channel_create_temporary", "b_channel_create_semi_permanent", "b_channel_create_permanent"}) &&
           any({"b_channel_create_modify_with_codec_speex8", "b_channel_create_modify_with_codec_speex16",
                "b_channel_create_modify_with_codec_speex32", "b_channel_create_modify_with_codec_celtmono48",
                "b_channel_create_modify_with_codec_opusvoice", "b_channel_create_modify_with_codec_opusmusic"});
}

// A failed query gives 0, which callers cannot tell from a stored 0.
int CreateChannelDialog::channelInt(int property) const
{
    int value = 0;
    if (vmxclient_getChannelVariableAsInt(m_scHandlerID, m_channelID, property, &value) != ERROR_ok) return 0;
    return value;
}

int CreateChannelDialog::serverInt(int property) const { return getServerVariableAsInt(m_scHandlerID, property); }

// ---- icon

void CreateChannelDialog::onIconEdit()
{
    // The picker answers through callbacks, possibly after the dialog was closed and deleted; self
    // is null by then and the answer is dropped.
    QPointer<CreateChannelDialog> self(this);
    ServerViewSeams::current().fileTransfer->pickIcon(
        m_serverView, this, m_iconID,
        [self](quint32 iconID) {
            if (self) self->onIconDoubleClicked(iconID);
        },
        [self] {
            if (self) self->onCancelled();
        });
}

void CreateChannelDialog::onIconRemove()
{
    // Nothing is sent yet. If icon 500 was stored, the next submit sees 0 against 500 and adds
    // i_icon_id with the value 0.
    m_iconID = 0;
    clearIconButton();
}

void CreateChannelDialog::onIconDoubleClicked(quint32 iconID)
{
    m_iconID = iconID;
    setIconButton(iconID);
}

void CreateChannelDialog::onCancelled() {}

void CreateChannelDialog::setIconButton(quint32 iconID)
{
    // The channel id and the 1 are the tags by which the handler set up in the constructor
    // recognises its download. With no path yet the button stays blank until that handler sets the
    // picture.
    const QString path = ServerViewSeams::current().fileTransfer->getIconPath(m_scHandlerID, iconID, m_channelID, 1, 0);
    if (path.isEmpty())
        clearIconButton();
    else
        toolButtonIcon->setIcon(QIcon(path));
}

void CreateChannelDialog::clearIconButton()
{
    // A new pixmap has undefined contents, so it must be filled. The transparent picture gives the
    // button an icon of 16 by 16 pixels even when there is none to show.
    QPixmap empty(16, 16);
    empty.fill(Qt::transparent);
    toolButtonIcon->setIcon(QIcon(empty));
}

// ---- description window

void CreateChannelDialog::on_descEditButton_clicked()
{
    // The editor's parent tells where it is. If it is not in descWidget it sits in the separate
    // window, and the button closes that window instead of opening one.
    if (descriptionTextEdit->parentWidget() != descWidget) {
        if (m_tearOffWidget) m_tearOffWidget->close();
        return;
    }
    // Pins the width so the place does not change size once the editor has left it;
    // onDescriptionEditorPutBack lifts the limits again.
    descWidget->setMinimumWidth(descWidget->width());
    descWidget->setMaximumWidth(descWidget->width());
    if (!m_tearOffWidget) {
        m_tearOffWidget = ChannelDescriptionEditTearOffWidget::getTearOffWidget(m_serverView, m_channelID, nullptr);
        m_tearOffWidget->lendEditor(descriptionTextEdit, descriptionTextEdit->toPlainText());
        descriptionTextEdit->setServerConnectionHandlerID(m_scHandlerID);
        connect(m_tearOffWidget, &ChannelDescriptionEditTearOffWidget::putBack, this,
                &CreateChannelDialog::onDescriptionEditorPutBack);
    }
    m_tearOffWidget->takeEditor(descriptionTextEdit);
    m_tearOffWidget->show();
    m_tearOffWidget->raise();
    m_tearOffWidget->activateWindow();
    // Hiding is not closing, so WA_DeleteOnClose does not take effect and the dialog's state
    // survives until the editor comes back.
    hide();
}

void CreateChannelDialog::onDescriptionEditorPutBack()
{
    descriptionLayout->addWidget(descriptionTextEdit);
    // These two are Qt's defaults for a widget without size limits.
    descWidget->setMinimumWidth(0);
    descWidget->setMaximumWidth(QWIDGETSIZE_MAX);
    // A widget is hidden when its parent changes, so it has to be shown again.
    descriptionTextEdit->show();
    if (m_tearOffWidget) {
        m_tearOffWidget->releaseEditor();
        // This slot runs from the window's own signal, so the window must not be deleted before
        // that call has returned.
        m_tearOffWidget->deleteLater();
    }
    // The deletion is still pending, so the pointer would not be null by itself yet. Clearing it
    // makes the next click fetch a new window instead of reusing this one.
    m_tearOffWidget = nullptr;
    show();
    activateWindow();
}

// ---- edits by others

void CreateChannelDialog::onChannelEdited(uint64 channelID)
{
    // In a create dialog m_channelID names the parent, whose edits do not matter here.
    if (!m_isEdit || channelID != m_channelID) return;
    // Takes over the codec and quality now on the server before onCheckPermissions runs below. The
    // user's entries in the form are not overwritten.
    m_channelCodec = channelInt(channel_codec);
    m_channelQuality = channelInt(channel_codec_quality);
    char* name = nullptr;
    if (vmxclient_getChannelVariableAsString(m_scHandlerID, m_channelID, channel_name, &name) == ERROR_ok) {
        setWindowTitle(tr("Edit Channel: %1").arg(QString::fromUtf8(name != nullptr ? name : "")));
        // The library allocated the string, so it has to be freed through the library and only
        // after a successful call.
        vmxclient_freeMemory(name);
    }
    onCheckPermissions();
}

// ---- submitting

void CreateChannelDialog::accept()
{
    // Both checks run so both fields are marked.
    QPointer<CreateChannelDialog> self(this);
    const bool nameOk = validateName();
    const bool passwordOk = checkForcedPassword();
    // A check can open a notice that runs events, during which the dialog may be deleted. self is
    // therefore tested before members are touched again.
    if (self.isNull() || !nameOk || !passwordOk) return;
    if (!submitChannelData() || self.isNull()) return;
    QDialog::accept();
}

void CreateChannelDialog::on_buttonBox_clicked(QAbstractButton* button)
{
    const QDialogButtonBox::ButtonRole role = buttonBox->buttonRole(button);
    if (role == QDialogButtonBox::ApplyRole) {
        if (validateName()) submitChannelData();
    } else if (role == QDialogButtonBox::RejectRole) {
        if (m_tearOffWidget) m_tearOffWidget->close();
    }
}

// Collects the form into one createOrEditChannelDataEntered signal and moves the icon, default and
// password markers on, so that a second Apply carries only newer changes. The powers' baseline
// moves later, in onPermissionsApplied. False means that the dialog, its view or the channel went
// away during the question.
bool CreateChannelDialog::submitChannelData()
{
    // 1.
    QPointer<CreateChannelDialog> alive(this);
    if (!checkForcedPassword()) return !alive.isNull();
    // 2.
    const bool hasPassword = channelHasPassword();
    // 3.
    if (!m_wasDefault && defaultCheckBox->isChecked()) {
        defaultCheckBox->setToolTip(tr("Make another channel default if you wish to remove default from this channel."));
        m_wasDefault = true;
    }
    // 4.
    const bool setPassword = hasPassword ? m_passwordEdited : !passwordLineEdit->text().isEmpty();
    // Reset only after the line above has read it, so the next Apply does not set the same
    // password again.
    m_passwordEdited = false;
    // 5. The default channel is open to every client.
    const bool isDefault = defaultCheckBox->isChecked();
    // The emitted limits become 0 while the spin boxes keep their numbers, which count again if
    // the channel is not submitted as default.
    const int maxClients = isDefault ? 0 : maxUsersSpinBox->value();
    const int maxFamilyClients = isDefault ? 0 : familyMaxUsersSpinBox->value();
    // 6. Only what changed since the last submit.
    m_changedPermissions.clear();
    if (m_iconID != m_storedIconID) {
        // Permission values are signed, so an id above 2147483647 turns negative: 3000000000 is
        // passed as -1294967296, which has the same 32 bits.
        m_changedPermissions.insert(QStringLiteral("i_icon_id"), static_cast<int>(m_iconID));
        m_storedIconID = m_iconID;
    }
    collectChangedPermissions();
    // 7. A sub-channel outliving an empty parent makes no sense.
    int deleteDelay = channelDeleteDelaySpinBox->value();
    if (!permanentRadioButton->isChecked() && !semiPermanentRadioButton->isChecked() && m_serverView) {
        const int lowest = m_serverView->getMinTemporaryDeleteDelay(m_channelID, m_isEdit);
        // With a lowest parent delay of 60 and 300 entered the question appears: yes submits 60,
        // no keeps 300. An entry of 60 or less passes without a question.
        if (lowest < deleteDelay) {
            SvPromptRequest question;
            question.key = QStringLiteral("parentDeleteDelay");
            question.kind = SvPromptRequest::Question;
            question.title = tr("Question");
            question.text =
                tr("<p>A parent channel has a delete delay lower than this channel (%n second(s)).</p>", nullptr,
                   lowest) +
                tr("<p>Setting a subchannel with a higher delete delay than a parent channel makes no sense.</p>"
                   "<p>Should Vocamesh automatically adjust the delete delay of this channel to be the same as "
                   "the lowest parent delay? <b>Yes is recommended.</b></p>");
            // Kept in locals because the members cannot be read if the dialog is gone after the
            // prompt, and to notice a view that has moved to another connection.
            const uint64 handler = m_scHandlerID;
            const uint64 channel = m_channelID;
            QPointer<CreateChannelDialog> self(this);
            question.modality = Qt::WindowModal;
            const bool yes = ServerViewSeams::current().prompts->ask(this, question).accepted();
            // Events ran while the question was open: the dialog, the view
            // or the channel may be gone.
            if (self.isNull()) return false;
            if (!m_serverView || m_serverView->getServerConnectionHandlerID() != handler) return false;
            // Id 0 is a new top-level channel, which has no tree item to look for. Otherwise the
            // edited channel or the parent must still exist.
            if (channel != 0 && (m_serverView->treeModel() == nullptr ||
                                 m_serverView->treeModel()->getChannelItem(channel) == nullptr))
                return false;
            if (yes) {
                deleteDelay = lowest;
                // Raised only around setValue, whose change signal runs inside that call, so the
                // program's change can be told from the user's.
                m_adjustingDeleteDelay = true;
                channelDeleteDelaySpinBox->setValue(lowest);
                m_adjustingDeleteDelay = false;
                m_lastDeleteDelay = channelDeleteDelaySpinBox->value();
            }
        }
    }
    // 8.
    emit createOrEditChannelDataEntered(
        m_channelID, nameLineEdit->text().trimmed(), topicLineEdit->text(),
        autoLinkUrls(descriptionTextEdit->toPlainText()), setPassword, passwordLineEdit->text(),
        permanentRadioButton->isChecked(), semiPermanentRadioButton->isChecked(), isDefault,
        channelOrderComboBox->getSelectedChannelID(), channelOrderComboBox->isLastSelected(),
        codecComboBox->currentIndex(), codecQualitySlider->value(), maxUsersUnlimitedRadioButton->isChecked(),
        maxClients, familyMaxUsersInheritedRadioButton->isChecked(), familyMaxUsersUnlimitedRadioButton->isChecked(),
        maxFamilyClients, talkPowerSpinBox->value(), phoneticNameLineEdit->text(), m_changedPermissions,
        !encryptedVoiceDataCheckBox->isChecked(), deleteDelay);
    return true;
}

// ---- needed powers

void CreateChannelDialog::on_tabWidget_currentChanged(int index)
{
    // The list is requested when the tab is first opened, not when the dialog is; later visits are
    // stopped by m_permListRequested.
    if (index == tabWidget->indexOf(permissionsTab)) requestChannelPermissions(false);
}

void CreateChannelDialog::requestChannelPermissions(bool force)
{
    // A new channel has no list to ask for, and one request is enough unless a refused write
    // forces a fresh one. Without the listing permission nothing is requested.
    if (!m_isEdit || (m_permListRequested && !force) || !granted("b_virtualserver_channel_permission_list")) return;
    if (!m_serverView || m_serverView->errorCallbackList() == nullptr) return;
    // The returned code travels with the request, so an error reply for it finds its way back to
    // this callback.
    const QString code = m_serverView->errorCallbackList()->add(
        [this](const ECBData& data) { onChannelPermListError(data); }, false, this);
    const unsigned int e =
        vmxclient_requestChannelPermList(m_scHandlerID, m_channelID, code.toUtf8().constData());
    // Marked only once the request has gone out, so after a failure the next visit to the tab
    // tries again. A lost connection is not logged as an error.
    if (e == ERROR_ok)
        m_permListRequested = true;
    else if (e != ERROR_not_connected)
        adminlog::error(QStringLiteral("Error requesting channel perm list in channel dialog"));
}

void CreateChannelDialog::onChannelPermListError(const ECBData& data)
{
    // An empty list is a normal answer: the boxes stay usable, and lookups in
    // m_receivedPermissions fall back to 0.
    if (data.error == ERROR_database_empty_result_set) {
        // The channel has no permissions of its own: every power is 0.
        data.errorMessage.clear();
        return;
    }
    channelPermsInfoLabel->setStyleSheet(QString::fromLatin1(kRedInfo));
    channelPermsInfoLabel->setText(tr("Failed to request channel permissions."));
    permissionsWidget->setEnabled(false);
    permissionsWidget->hide();
}

void CreateChannelDialog::onChannelPermListReceived(uint64 channelID, unsigned int permissionID, int value,
                                                    int /*negated*/, int /*skip*/)
{
    // The manager reports lists for other channels too, so anything not meant for this channel is
    // dropped.
    if (channelID != m_channelID || m_permissionsManager == nullptr) return;
    const QString name = m_permissionsManager->getPermissionName(permissionID);
    QSpinBox* box = m_permissionSpinBoxes.value(name, nullptr);
    // Permissions that have no spin box in this dialog are skipped.
    if (box == nullptr) return;
    box->setValue(value);
    // The baseline for collectChangedPermissions: a box still showing this value is not submitted.
    m_receivedPermissions.insert(name, value);
}

void CreateChannelDialog::onChannelPermListReceivedFinished(uint64 channelID)
{
    if (channelID != m_channelID) return;
    // After a refused write every changed power shows the server's value
    // again.
    for (auto it = m_permissionSpinBoxes.constBegin(); it != m_permissionSpinBoxes.constEnd(); ++it) {
        if (!m_changedPermissions.contains(it.key())) continue;
        // A power missing from the list counts as 0. If the user raised one from 0 to 75 and the
        // server refused, no entry arrives for it, and the box goes back from 75 to 0 here.
        const int received = m_receivedPermissions.value(it.key(), 0);
        if (m_changedPermissions.value(it.key()) != received) it.value()->setValue(received);
    }
    m_changedPermissions.clear();
}

void CreateChannelDialog::collectChangedPermissions()
{
    for (auto it = m_permissionSpinBoxes.constBegin(); it != m_permissionSpinBoxes.constEnd(); ++it) {
        const int value = it.value()->value();
        // A power the server never listed counts as 0, so an untouched box at 0 adds nothing while
        // 75 is added. The baseline stays as it is until the server has accepted the write.
        if (value != m_receivedPermissions.value(it.key(), 0)) m_changedPermissions.insert(it.key(), value);
    }
}

void CreateChannelDialog::onPermissionsApplied(unsigned int error)
{
    if (error != ERROR_ok) {
        // Forced, because the list was usually requested before. Its answer puts the refused boxes
        // back through onChannelPermListReceivedFinished, which needs m_changedPermissions to be
        // still filled.
        requestChannelPermissions(true);
        channelPermsInfoLabel->setStyleSheet(QString::fromLatin1(kRedInfo));
        channelPermsInfoLabel->setText(tr("Error applying permissions."));
        return;
    }
    // The server has accepted the values, so what the boxes show becomes the new baseline and the
    // next submit compares against it.
    for (auto it = m_permissionSpinBoxes.constBegin(); it != m_permissionSpinBoxes.constEnd(); ++it)
        m_receivedPermissions.insert(it.key(), it.value()->value());
    permissionsWidget->setEnabled(true);
    channelPermsInfoLabel->setStyleSheet(QString::fromLatin1(kGreyInfo));
    channelPermsInfoLabel->setText(tr("Permissions applied"));
}

// The result tells whether the dialog still exists, not what the user answered. It is also true
// when the notice is switched off and nothing was shown.
bool CreateChannelDialog::askForcedPasswordNotice()
{
    SettingsDatabase* settings = SettingsDatabase::instance();
    const QString key = QString::fromLatin1(kForcedPasswordKey);
    // Only the stored text "false" suppresses the notice; a setting that was never written reads
    // as "true".
    if (settings->getValue(QStringLiteral("Ask"), key, QStringLiteral("true")).toString() == QLatin1String("false"))
        return true;
    SvPromptRequest notice;
    notice.key = key;
    notice.kind = SvPromptRequest::Information;
    notice.title = tr("Please enter password...");
    notice.text = tr("You have been forced to enter a password.");
    notice.offerDoNotShowAgain = true;
    QPointer<CreateChannelDialog> self(this);
    const SvPromptAnswer answer = ServerViewSeams::current().prompts->ask(this, notice);
    // Uses only locals, so the choice is stored even if the dialog was deleted while the notice
    // was open.
    if (answer.doNotShowAgain) settings->setValue(QStringLiteral("Ask"), key, QStringLiteral("false"));
    return !self.isNull();
}
