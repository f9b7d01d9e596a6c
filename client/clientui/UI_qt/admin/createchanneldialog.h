#pragma once
// The one dialog in which a user creates a channel, a sub-channel or a
// spacer, or edits a channel: every control the own client's needed
// permissions allow, the channel's needed powers and its icon. The dialog
// only collects: it hands the values back in one signal and the server tab
// stages and sends them.

#include <QHash>
#include <QPair>
#include <QPointer>
#include <QStringList>

#include <vmxclient/vmxclient_types.h>

#include "serverview/seams/svchanneldialog.h"
#include "ui_createchanneldialog.h"

class QAbstractButton;
class QButtonGroup;
class QSpinBox;
class ChannelDescriptionEditTearOffWidget;
class ServerView;
class SvPermissionsManager;
struct ECBData;

class CreateChannelDialog : public SvChannelDialog, private Ui::CreateChannelDialog {
    Q_OBJECT

public:
    // `values.channelID` is the edited channel or the parent of the new one
    // (0: top level); `values.item` its tree item (the server item for a
    // top-level channel), or null for no order list.
    CreateChannelDialog(ServerView* serverView, const SvChannelDialogValues& values);
    ~CreateChannelDialog() override;

    // The dialog registered for (connection, channel), or null.
    static CreateChannelDialog* getOpenDialog(uint64 scHandlerID, uint64 channelID);
    // At least one channel type and one codec the own client may create with.
    static bool hasCreatePermissions(const SvPermissionsManager* pm);

    // One row of the enabling rules: the control is enabled exactly when
    // every permission of the row is granted.
    struct EnablingRule {
        QStringList controls;
        QStringList permissions;
    };
    static const QList<EnablingRule>& editRules();
    static const QList<EnablingRule>& createRules();
    // The ten needed powers of the permissions tab: spin box, permission.
    static const QList<QPair<QString, QString>>& powerRows();

    // How the server view's write of the permissions ended (0: applied).
    void onPermissionsApplied(unsigned int error);

    int getCodecPermissionMask() const;
    int getMaxCodecQuality() const;
    bool validateName();
    bool checkForcedPassword();
    bool channelHasPassword() const;
    static QString spacerSyntaxToolTip();

    bool isEditMode() const { return m_isEdit; }
    uint64 channelID() const { return m_channelID; }
    uint64 serverConnectionHandlerID() const { return m_scHandlerID; }
    quint32 iconID() const { return m_iconID; }

    void requestChannelPermissions(bool force);

public slots:
    void accept() override;
    void onChannelPermListReceived(uint64 channelID, unsigned int permissionID, int value, int negated, int skip);
    void onChannelPermListReceivedFinished(uint64 channelID);
    void onChannelEdited(uint64 channelID);
    void onCheckPermissions();
    void onCheckVoiceDataEncryptedCheckBox(bool keepChecked);
    void onCheckVoiceDataEncryptedCheckBox();
    void on_nameLineEdit_textEdited(const QString& text);
    void on_passwordLineEdit_textEdited(const QString& text);
    void on_buttonBox_clicked(QAbstractButton* button);
    void on_defaultCheckBox_clicked(bool checked);
    void onCodecQualityChanged();
    void onCodecPresetClicked(int preset);
    void on_descEditButton_clicked();
    void on_codecQualitySlider_valueChanged(int value);
    void onDescriptionEditorPutBack();
    void onIconEdit();
    void onIconRemove();
    void onIconDoubleClicked(quint32 iconID);
    void onCancelled();
    void on_tabWidget_currentChanged(int index);
    void onCheckNameLineEditToolTip();
    void on_temporaryRadioButton_toggled(bool checked);
    void on_channelDeleteDelaySpinBox_valueChanged(int value);

private:
    bool granted(const char* permission) const;
    void applyRules(const QList<EnablingRule>& rules);
    void checkDeleteDelayLimits();
    void checkCodecs();
    void checkPermissionsTab();
    void setIconButton(quint32 iconID);
    void clearIconButton();
    // False when the dialog was closed while a question was open.
    bool submitChannelData();
    void collectChangedPermissions();
    void onChannelPermListError(const ECBData& data);
    bool askForcedPasswordNotice();
    int channelInt(int property) const;
    int serverInt(int property) const;

    uint64 m_scHandlerID = 0;
    QPointer<ServerView> m_serverView;
    SvPermissionsManager* m_permissionsManager = nullptr;
    QButtonGroup* m_codecPresetGroup = nullptr;
    uint64 m_channelID = 0;
    bool m_isEdit = false;
    bool m_passwordEdited = false;
    bool m_permListRequested = false;
    QPointer<ChannelDescriptionEditTearOffWidget> m_tearOffWidget;
    bool m_isDefault = false;
    quint32 m_storedIconID = 0;
    quint32 m_iconID = 0;
    int m_channelCodec = -1;
    int m_channelQuality = -1;
    bool m_wasDefault = false;
    bool m_forcedPasswordHintShown = false;
    int m_lastDeleteDelay = 0;
    bool m_adjustingDeleteDelay = false;
    QHash<QString, QSpinBox*> m_permissionSpinBoxes;
    QHash<QString, int> m_receivedPermissions;
    QHash<QString, int> m_changedPermissions;
};
