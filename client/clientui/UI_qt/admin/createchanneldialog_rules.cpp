// The channel dialog's enabling rules: which needed permission enables which
// control, the limits of codec, quality and delete delay, and the checks of
// name and password before anything is sent.
#include <QButtonGroup>
#include <QSpinBox>
#include <QStandardItemModel>

#include <vmxclient/vmxclient.h>

#include "admin/adminhost.h"
#include "admin/adminlog.h"
#include "admin/codecpresets.h"
#include "admin/createchanneldialog.h"
#include "foundation/textformat.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/serverview.h"

namespace {

// Set by validateName and checkForcedPassword on the field that failed. The mark belongs to the
// field's own style sheet, so an empty style sheet takes it off again.
constexpr char kRedMark[] = "background:red;";
constexpr char kGreyInfo[] = "font-weight:bold;color:rgb(160, 160, 160);";
constexpr char kForcePassword[] = "b_channel_create_modify_with_force_password";
constexpr char kListPermission[] = "b_virtualserver_channel_permission_list";
// Bounds the loop in checkCodecs and sizes kCodecPermissions. The array index is also the row in
// codecComboBox, so the order of the entries must match the rows.
constexpr int kCodecCount = 6;

// The right that makes each codec entry (0..5) usable.
constexpr const char* kCodecPermissions[kCodecCount] = {
    "b_channel_create_modify_with_codec_speex8",      "b_channel_create_modify_with_codec_speex16",
    "b_channel_create_modify_with_codec_speex32",     "b_channel_create_modify_with_codec_celtmono48",
    "b_channel_create_modify_with_codec_opusvoice",   "b_channel_create_modify_with_codec_opusmusic",
};

// Returned by value, so editRules can append its spin box with << and createRules still gets the
// plain list.
QStringList maxUsersControls()
{
    return {"maxUsersUnlimitedRadioButton", "maxUsersLimitedRadioButton"};
}
QStringList familyControls()
{
    return {"familyMaxUsersInheritedRadioButton", "familyMaxUsersUnlimitedRadioButton",
            "familyMaxUsersLimitedRadioButton"};
}

}  // namespace

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The rows are applied by control name, and a control that no row names keeps the state it
// had.
const QList<CreateChannelDialog::EnablingRule>& CreateChannelDialog::editRules()
{
    // The default box has a rule of its own (see onCheckPermissions).
    static const QList<EnablingRule> rules = {
        {{"nameLineEdit", "phoneticNameLineEdit"}, {"b_channel_modify_name"}},
        {{"passwordLineEdit"}, {"b_channel_modify_password"}},
        {{"topicLineEdit"}, {"b_channel_modify_topic"}},
        {{"descriptionTextEdit"}, {"b_channel_modify_description"}},
        {{"codecComboBox"}, {"b_channel_modify_codec"}},
        {{"codecQualitySlider"}, {"b_channel_modify_codec_quality"}},
        {{"temporaryRadioButton"}, {"b_channel_modify_make_temporary"}},
        {{"semiPermanentRadioButton"}, {"b_channel_modify_make_semi_permanent"}},
        {{"permanentRadioButton"}, {"b_channel_modify_make_permanent"}},
        {{"talkPowerSpinBox"}, {"b_channel_modify_needed_talk_power"}},
        {{"channelOrderComboBox"}, {"b_channel_modify_sortorder"}},
        {maxUsersControls() << "maxUsersSpinBox", {"b_channel_modify_maxclients"}},
        {familyControls() << "familyMaxUsersSpinBox", {"b_channel_modify_maxfamilyclients"}},
    };
    return rules;
}

// Differs from editRules in more than the permission names: the name field, the codec controls and
// the two maximum-user spin boxes have no row here, so applyRules leaves them alone. The default
// box needs three rights at once, the one for a permanent channel among them, because a default
// channel has to be permanent.
const QList<CreateChannelDialog::EnablingRule>& CreateChannelDialog::createRules()
{
    static const QList<EnablingRule> rules = {
        {{"passwordLineEdit"}, {"b_channel_create_with_password"}},
        {{"topicLineEdit"}, {"b_channel_create_with_topic"}},
        {{"descriptionTextEdit"}, {"b_channel_create_with_description"}},
        {{"temporaryRadioButton"}, {"b_channel_create_temporary"}},
        {{"semiPermanentRadioButton"}, {"b_channel_create_semi_permanent"}},
        {{"permanentRadioButton"}, {"b_channel_create_permanent"}},
        {{"defaultCheckBox"},
         {"b_channel_create_with_default", "b_channel_modify_make_default", "b_channel_create_permanent"}},
        {{"talkPowerSpinBox"}, {"b_channel_create_with_needed_talk_power"}},
        {{"channelOrderComboBox"}, {"b_channel_create_with_sortorder"}},
        {maxUsersControls(), {"b_channel_create_with_maxclients"}},
        {familyControls(), {"b_channel_create_with_maxfamilyclients"}},
    };
    return rules;
}

// Any value other than 0 counts as granted. Without a permissions manager nothing is granted, so
// applyRules then disables every control it finds.
bool CreateChannelDialog::granted(const char* permission) const
{
    return m_permissionsManager != nullptr &&
           m_permissionsManager->getNeededPermission(QString::fromLatin1(permission)) != 0;
}

// Finds each control by its Qt object name. A name that matches no child is skipped without a
// message, so renaming a widget in the form quietly takes it out of its rule.
void CreateChannelDialog::applyRules(const QList<EnablingRule>& rules)
{
    for (const EnablingRule& rule : rules) {
        // Starts as true and the first missing right turns it off, so a row with several
        // permissions needs them all and a row with none would enable its controls.
        bool on = true;
        for (const QString& permission : rule.permissions)
            if (!granted(permission.toLatin1().constData())) {
                on = false;
                break;
            }
        for (const QString& control : rule.controls)
            if (QWidget* widget = findChild<QWidget*>(control)) widget->setEnabled(on);
    }
}

// Packs the codec rights into one bit mask. Both preset calls, the one that applies a preset and
// the one that recognises it, receive this mask and the same quality limit.
int CreateChannelDialog::getCodecPermissionMask() const
{
    int mask = 0;
    if (granted("b_channel_create_modify_with_codec_opusmusic")) mask |= CodecPermOpusMusic;
    if (granted("b_channel_create_modify_with_codec_opusvoice")) mask |= CodecPermOpusVoice;
    if (granted("b_channel_create_modify_with_codec_speex32")) mask |= CodecPermSpeex32;
    if (granted("b_channel_create_modify_with_codec_speex16")) mask |= CodecPermSpeex16;
    if (granted("b_channel_create_modify_with_codec_speex8")) mask |= CodecPermSpeex8;
    return mask;
}

// Returns 0 without a permissions manager, which makes on_codecQualitySlider_valueChanged pull the
// slider down unless it stands at the channel's own quality.
int CreateChannelDialog::getMaxCodecQuality() const
{
    if (m_permissionsManager == nullptr) return 0;
    return m_permissionsManager->getNeededPermission(QStringLiteral("i_channel_create_modify_with_codec_maxquality"));
}

// Recomputes the state of the controls from the present rights. The general rules run first and
// the numbered steps then narrow or correct them, so the rules must not be applied again after
// step 5, or the controls locked for a default channel would open up.
void CreateChannelDialog::onCheckPermissions()
{
    if (m_isEdit) {
        applyRules(editRules());
        // Clicking the default box also selects the permanent type, so the box is only offered if
        // the channel is permanent already or the client may make it so.
        defaultCheckBox->setEnabled(granted("b_channel_modify_make_default") &&
                                    (permanentRadioButton->isChecked() || granted("b_channel_modify_make_permanent")));
    } else {
        applyRules(createRules());
    }
    // 1.
    passwordLineEdit->setStyleSheet(QString());
    // 2.
    onCheckVoiceDataEncryptedCheckBox(false);
    // 3.
    checkDeleteDelayLimits();
    // 4.
    checkCodecs();
    // 5. The default channel is permanent, open to all and without password.
    if (m_isDefault) {
        // Comes after the rules because they may just have enabled some of these controls.
        for (QWidget* w : std::initializer_list<QWidget*>{temporaryRadioButton, semiPermanentRadioButton,
                                                          permanentRadioButton, maxUsersGroupBox,
                                                          familiyMaxUsersGroupBox, passwordLineEdit})
            w->setEnabled(false);
    }
    // 6.
    checkPermissionsTab();
    // 7.
    toolButtonIcon->setEnabled(granted("b_icon_manage"));
}

// Sets the upper limit of the delete delay. When editing, the limit is the larger of the permitted
// and the present delay: with 300 permitted and 3600 stored it is 3600, so the stored value still
// fits. When creating, the permitted value counts, or the server's default if the permission is
// not known.
void CreateChannelDialog::checkDeleteDelayLimits()
{
    bool known = false;
    int p = -1;
    if (m_permissionsManager != nullptr)
        p = m_permissionsManager->getNeededPermission(QStringLiteral("i_channel_create_modify_temp_delete_delay"),
                                                      &known);
    // From here on -1 means that the permission is unknown. It also keeps the spin box disabled
    // below, while a known 0 leaves it enabled for a temporary channel.
    if (!known) p = -1;
    int maximum = 0;
    if (m_isEdit)
        maximum = qMax(p, channelInt(channel_delete_delay));
    else
        maximum = p == -1 ? serverInt(virtualserver_default_temp_channel_delete_delay) : p;
    // Lowering the maximum can clamp the value and emit valueChanged. The flag keeps
    // on_channelDeleteDelaySpinBox_valueChanged from treating that as a step by the user.
    m_adjustingDeleteDelay = true;
    channelDeleteDelaySpinBox->setMaximum(qMax(0, maximum));
    m_adjustingDeleteDelay = false;
    channelDeleteDelaySpinBox->setEnabled(p >= 0 && temporaryRadioButton->isChecked());
}

// Marks each codec row as usable or not, moves the selection off an unusable row, then brings the
// quality, its labels and the preset buttons into line.
void CreateChannelDialog::checkCodecs()
{
    // The cast is unchecked, so codecComboBox must keep a model derived from QStandardItemModel.
    auto* model = static_cast<QStandardItemModel*>(codecComboBox->model());
    int lastUsable = -1;
    for (int codec = 0; codec < kCodecCount && codec < model->rowCount(); ++codec) {
        // The channel's own codec stays usable without the right to it, so opening the dialog does
        // not switch the codec of an existing channel.
        const bool usable = granted(kCodecPermissions[codec]) || codec == m_channelCodec;
        model->setData(model->index(codec, 0), usable, CodecComBoxItemModel::CodecUsableRole);
        if (usable) lastUsable = codec;
    }
    const QModelIndex current = model->index(codecComboBox->currentIndex(), 0);
    // Falls back to the highest usable row. With only rows 0 and 1 usable and row 4 selected, the
    // selection moves to row 1; with no usable row it moves to row 0.
    if (!current.isValid() || !current.data(CodecComBoxItemModel::CodecUsableRole).toBool())
        codecComboBox->setCurrentIndex(lastUsable >= 0 ? lastUsable : 0);

    // Called directly because the permitted maximum may have changed while the slider stood still,
    // in which case no signal would apply the new limit.
    on_codecQualitySlider_valueChanged(codecQualitySlider->value());
    onCodecQualityChanged();

    // The voice presets need at least one of the codecs in rows 0, 1, 2 or 4, the music preset one
    // of rows 3 or 5.
    const bool voice = granted(kCodecPermissions[0]) || granted(kCodecPermissions[1]) ||
                       granted(kCodecPermissions[2]) || granted(kCodecPermissions[4]);
    const bool music = granted(kCodecPermissions[3]) || granted(kCodecPermissions[5]);
    // A preset sets codec and quality together, so editing needs the rights to both. The custom
    // button needs just one of them, as either control can then be changed alone.
    bool both = true;
    if (m_isEdit) {
        const bool codec = granted("b_channel_modify_codec");
        const bool quality = granted("b_channel_modify_codec_quality");
        both = codec && quality;
        codecCustomRadioButton->setEnabled(codec || quality);
    }
    codecVoiceMobileRadioButton->setEnabled(voice && both);
    codecVoiceDesktopRadioButton->setEnabled(voice && both);
    codecMusicRadioButton->setEnabled(music && both);
}

void CreateChannelDialog::checkPermissionsTab()
{
    // Tests isHidden and not isVisible, because a widget on a tab that is not in front is
    // invisible without having been hidden itself.
    const bool wasVisible = !permissionsWidget->isHidden();
    const bool canList = granted(kListPermission);
    if (canList) {
        channelPermsInfoLabel->setStyleSheet(QString());
        channelPermsInfoLabel->setText(QString());
    } else {
        channelPermsInfoLabel->setStyleSheet(QString::fromLatin1(kGreyInfo));
        channelPermsInfoLabel->setText(tr("No permission to view channel permissions."));
    }
    permissionsWidget->setEnabled(canList);
    permissionsWidget->setVisible(canList);
    // Requests the list only when the right has just appeared and the user is looking at this tab.
    // A refresh with the widget already shown asks for nothing.
    if (!wasVisible && canList && tabWidget->currentWidget() == permissionsTab) requestChannelPermissions(false);
}

// Pulls the slider back to the permitted maximum, but lets the channel's own quality stand. With a
// maximum of 6 and a stored quality of 9, a move to 8 becomes 6 while 9 stays. The nested signal
// from setValue ends there, since 6 is not above the maximum.
void CreateChannelDialog::on_codecQualitySlider_valueChanged(int value)
{
    const int maximum = getMaxCodecQuality();
    if (value > maximum && value != m_channelQuality) codecQualitySlider->setValue(maximum);
}

// Passes the present codec and quality in as starting values for the preset to overwrite, then
// writes both back to the controls. The custom entry stands for no fixed pair and so changes
// nothing.
void CreateChannelDialog::onCodecPresetClicked(int preset)
{
    if (preset == CodecPresetCustom) return;
    int codec = codecComboBox->currentIndex();
    int quality = codecQualitySlider->value();
    getCodecPresetSettings(preset, &codec, &quality, getCodecPermissionMask(), getMaxCodecQuality());
    codecComboBox->setCurrentIndex(codec);
    codecQualitySlider->setValue(quality);
}

// Derives the labels and the checked preset button from the present codec and quality, so it must
// run after either changes. The bit rate is divided by 8 to show bytes: 48000 bits per second are
// 6000 bytes per second.
void CreateChannelDialog::onCodecQualityChanged()
{
    const int codec = codecComboBox->currentIndex();
    const int quality = codecQualitySlider->value();
    if (codec < 0) return;
    bandwidthLabel->setText(
        formatByteSize(static_cast<quint64>(getCodecBitrateWithOverhead(codec, quality) / 8), true) +
        QStringLiteral("/s"));
    codecQualityDisplayLabel->setText(QString::number(quality));
    const int preset = findCodecPreset(codec, quality, getCodecPermissionMask(), getMaxCodecQuality());
    // findCodecPreset may return an id for which the group has no button; the checked button then
    // stays as it was.
    if (QAbstractButton* button = m_codecPresetGroup != nullptr ? m_codecPresetGroup->button(preset) : nullptr)
        button->setChecked(true);
}

// Chooses the delay to show for the new type. A channel that is already temporary, with both type
// flags 0, gets its stored delay back; one that is turned temporary gets the server's default; any
// other type gets 0.
void CreateChannelDialog::on_temporaryRadioButton_toggled(bool checked)
{
    int delay = 0;
    if (checked) {
        const bool temporaryNow = m_isEdit && channelInt(channel_flag_permanent) == 0 &&
                                  channelInt(channel_flag_semi_permanent) == 0;
        delay = temporaryNow ? channelInt(channel_delete_delay)
                             : serverInt(virtualserver_default_temp_channel_delete_delay);
    }
    channelDeleteDelaySpinBox->setValue(delay);
    channelDeleteDelaySpinBox->setEnabled(checked);
}

// Makes the spin box jump over the values that are not permitted. With 300 permitted and 3600
// stored, a step up from 300 to 301 lands on 3600, and a step down from 3600 to 3599 lands on 300.
void CreateChannelDialog::on_channelDeleteDelaySpinBox_valueChanged(int value)
{
    if (!m_isEdit || m_adjustingDeleteDelay) return;
    const int current = channelInt(channel_delete_delay);
    const int permitted = m_permissionsManager != nullptr
                              ? m_permissionsManager->getNeededPermission(
                                    QStringLiteral("i_channel_create_modify_temp_delete_delay"))
                              : 0;
    // Without the right the channel may keep its present delay or step
    // down to the permitted maximum, nothing in between.
    if (value > permitted && value != current) {
        m_adjustingDeleteDelay = true;
        // The last accepted value tells the direction of the step: a higher value was a step up
        // and goes to the stored delay, a lower one goes to the permitted maximum.
        channelDeleteDelaySpinBox->setValue(value > m_lastDeleteDelay ? current : permitted);
        m_adjustingDeleteDelay = false;
    }
    // Read back from the spin box, not taken from the argument, because the value may just have
    // been corrected.
    m_lastDeleteDelay = channelDeleteDelaySpinBox->value();
}

// Keeps m_isDefault in step with the box; onCheckPermissions and checkForcedPassword both go by
// that field. A channel that was default before editing cannot be unticked here.
void CreateChannelDialog::on_defaultCheckBox_clicked(bool checked)
{
    // A default channel stays default until another one is made default.
    if (m_wasDefault) {
        AdminHost::current().beep();
        // The click has already flipped the box, so it is set back. setChecked does not emit
        // clicked, so this slot is not entered again.
        defaultCheckBox->setChecked(m_isDefault);
        return;
    }
    passwordLineEdit->setStyleSheet(QString());
    m_isDefault = checked;
    permanentRadioButton->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{temporaryRadioButton, semiPermanentRadioButton,
                                                      permanentRadioButton, maxUsersGroupBox,
                                                      familiyMaxUsersGroupBox, passwordLineEdit})
        w->setEnabled(!checked);
    // Clearing from code emits textChanged but not textEdited, so m_passwordEdited keeps its
    // value.
    passwordLineEdit->clear();
}

// A name of blanks alone counts as empty. The red mark stays until on_nameLineEdit_textEdited sees
// some other character.
bool CreateChannelDialog::validateName()
{
    if (!nameLineEdit->text().trimmed().isEmpty()) return true;
    nameLineEdit->setStyleSheet(QString::fromLatin1(kRedMark));
    nameLineEdit->setFocus();
    return false;
}

void CreateChannelDialog::on_nameLineEdit_textEdited(const QString& text)
{
    if (!text.trimmed().isEmpty()) nameLineEdit->setStyleSheet(QString());
}

// The tool tip depends on the channel type as well as on the name, so it has to be worked out
// again when either one changes.
void CreateChannelDialog::onCheckNameLineEditToolTip()
{
    if (permanentRadioButton->isChecked() && nameLineEdit->text().contains(QLatin1String("[spacer")))
        nameLineEdit->setToolTip(spacerSyntaxToolTip());
    else
        nameLineEdit->setToolTip(tr("Name of this channel displayed in the tree."));
}

QString CreateChannelDialog::spacerSyntaxToolTip()
{
    // Turns each hyphen of the translated text into an entity, so "---" becomes three &minus;
    // entities. Only text may go through it: a style attribute such as white-space would be
    // broken.
    auto minus = [](QString text) { return text.replace(QLatin1Char('-'), QStringLiteral("&minus;")); };
    // The first place takes extra attributes of the cell, the second its content. Both are filled
    // by one arg call, so a percent sign in a translation is not taken for a place of its own.
    const QString cell = QStringLiteral("<tr><td style=\"white-space:nowrap;\"%1>%2</td></tr>");
    QString html = QStringLiteral("<table>");
    html += cell.arg(QString(), minus(tr("Syntax: \"<strong>[?Spacer#]Text</strong>\"")));
    html += cell.arg(QString(), minus(tr("Where \"?\" stands for an alignment (r=right, c=center, l=left),")));
    html += cell.arg(QString(), minus(tr("\"*\" will repeat the text to fill the whole line.")));
    html += cell.arg(QString(), minus(tr("Change \"#\" to get a unique channel name.")));
    html += cell.arg(QString(), minus(tr("Use one of the three-character-blocks as text for a special spacer: "
                                         "\"---\", \"...\", \"-.-\", \"___\", \"-..\"")));
    html += cell.arg(QString(), QStringLiteral("<u>") + minus(tr("Example:")) + QStringLiteral("</u>"));
    html += cell.arg(QStringLiteral(" align=\"left\""), minus(tr("[lSpacer0] a left aligned text")));
    html += cell.arg(QStringLiteral(" align=\"center\""), minus(tr("[cSpacer1] a centered text")));
    html += cell.arg(QStringLiteral(" align=\"right\""), minus(tr("[rSpacer2] a right aligned text")));
    html += QStringLiteral("</table>");
    return html;
}

void CreateChannelDialog::on_passwordLineEdit_textEdited(const QString& /*text*/)
{
    passwordLineEdit->setStyleSheet(QString());
    passwordLineEdit->setToolTip(granted(kForcePassword) ? tr("Password for this channel.")
                                                         : tr("Optional password for this channel."));
    // textEdited is emitted for the user's input only, so this flag tells a typed password from
    // text set by code.
    m_passwordEdited = true;
}

// Fails only if a password is forced, the field is empty, the channel is not the default one, and
// it is either new or has a password now. Editing a channel without a password therefore passes.
bool CreateChannelDialog::checkForcedPassword()
{
    if (m_isDefault || !granted(kForcePassword) || !passwordLineEdit->text().isEmpty() ||
        (m_isEdit && !channelHasPassword()))
        return true;
    passwordLineEdit->setStyleSheet(QString::fromLatin1(kRedMark));
    passwordLineEdit->setToolTip(tr("You have been forced to enter a password."));
    // The notice appears at the first refusal only; later ones just mark the field. The flag is
    // set before the notice opens, so a check made meanwhile does not open a second one.
    if (!m_forcedPasswordHintShown) {
        m_forcedPasswordHintShown = true;
        askForcedPasswordNotice();
    }
    return false;
}

bool CreateChannelDialog::channelHasPassword() const
{
    // For a new channel m_channelID names the parent, whose password flag would be the wrong
    // answer.
    if (!m_isEdit) return false;
    int flag = 0;
    const unsigned int e = vmxclient_getChannelVariableAsInt(m_scHandlerID, m_channelID, channel_flag_password, &flag);
    // A channel the client library no longer knows is reported as having no password, without a
    // log entry; other errors are logged and give the same answer.
    if (e == ERROR_invalid_channelid) return false;
    if (e != ERROR_ok) {
        adminlog::error(QStringLiteral("Error getting password flag"));
        return false;
    }
    return flag != 0;
}

// With keepChecked the user's tick survives and only the enabling is worked out again. Otherwise
// the box returns to the channel's stored state, or to unticked for a new channel.
void CreateChannelDialog::onCheckVoiceDataEncryptedCheckBox(bool keepChecked)
{
    // Up to protocol version 5, or once the server view is gone, the box is left exactly as it is.
    if (!m_serverView || m_serverView->getServerProtocolVersion() <= 5) return;
    if (!keepChecked)
        encryptedVoiceDataCheckBox->setChecked(m_isEdit && channelInt(channel_codec_is_unencrypted) == 0);
    encryptedVoiceDataCheckBox->setEnabled(serverInt(virtualserver_codec_encryption_mode) == 0 &&
                                           granted("b_channel_modify_make_codec_encrypted"));
}

void CreateChannelDialog::onCheckVoiceDataEncryptedCheckBox() { onCheckVoiceDataEncryptedCheckBox(false); }
