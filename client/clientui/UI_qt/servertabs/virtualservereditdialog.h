#pragma once
// "Manage Virtual Server": the settings of the virtual server of one
// connection. Every value comes from the library's copy of the server's
// variables and is remembered; a field that differs from what is
// remembered marks the window changed, and applying stages only those
// fields and sends them in one edit. Each field is enabled only while the
// own client holds its modify permission. One dialog per connection.

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <vmxclient/vmxclient_types.h>

#include "ui_virtualservereditdialog.h"

class QCloseEvent;
class QComboBox;
class QPushButton;
class ServerView;
class SvPermissionsManager;

class VirtualServerEditDialog : public QDialog, private Ui::VirtualServerEditDialog {
    Q_OBJECT

public:
    explicit VirtualServerEditDialog(ServerView* view);
    ~VirtualServerEditDialog() override;

    // Raises the open dialog of the view's connection (reloading nothing),
    // else makes, shows and raises a new one.
    static void showInstance(ServerView* view);
    static VirtualServerEditDialog* instance(uint64 scHandlerID) { return m_instances.value(scHandlerID); }

    bool isChanged() const { return m_changed; }
    uint64 virtualServerID() const { return m_virtualServerID; }
    uint64 currentIconID() const { return m_currentIconID; }
    // The form as the tests and the screenshots reach it.
    Ui::VirtualServerEditDialog& form() { return *this; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* applyButton() const { return m_applyButton; }

    // Escapes "&", "<", ">", then turns a typed "\n" and line feeds into breaks.
    static QString escapeHtml(const QString& text);
    // The tooltip text of the host message preview.
    QString hostMessagePreview() const;

public slots:
    void onCheckPermissions();
    void onAccept();
    void reject() override;
    void onApply();
    void onHostBannerGfxImageDropped(const QString& link);
    bool onCheckChanges();
    bool onApplyChangedOnly();
    void onRetrieveDefaultGroups();
    void onServerVariablesUpdated();
    void onDefaultServerGroupChanged(int index);
    void onDefaultChannelGroupChanged(int index);
    void onHostMessageModeChanged(int index);
    void onIconEdit();
    void onIconRemove();
    void onIconDoubleClicked(quint32 iconID);
    void onCancelled();
    void onMoreLessClicked(bool checked);
    void on_previewButton_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Value { Text, UInt64, Int };
    enum class Widget { Line, Welcome, Spin, Check, Transfer, HostMode, IndexCombo, GroupCombo, Icon };
    struct Field {
        QWidget* widget;
        Widget kind;
        int property;
        Value loadAs;
        Value writeAs;
        const char* permission;
        const char* failure;
    };

    void buildFields();
    // The widget's value as compared and written.
    QVariant currentValue(const Field& field) const;
    bool differs(const Field& field) const;
    void showValue(const Field& field, const QVariant& value);
    bool readValue(const Field& field, QVariant* value) const;
    void connectChange(const Field& field);
    bool encryptionApplies() const;
    unsigned int stage(const Field& field, const QVariant& value);
    // 0 confirmed (or empty), 1 cancelled or left empty, 2 mismatch.
    // The password and banner image fields of the later subsystems in
    // place of the form's plain ones.
    void placeImprovedFields();
    int confirmPassword();
    void revertPassword();
    void warnIfPermanentGroup(QComboBox* comboBox, int index);
    void showIcon(uint64 iconID);
    void setNoIcon();
    // A server icon file announced once it can be shown.
    void onIconAvailable(const QString& serverUID, quint32 iconID);
    SvPermissionsManager* permissions() const;

    uint64 m_scHandlerID = 0;
    uint64 m_virtualServerID = 0;
    bool m_changed = false;
    ServerView* m_serverView = nullptr;
    QList<Field> m_fields;
    // By property; the form's defaults until the load (a failed typed read
    // keeps them, so an untouched field never counts as changed).
    QHash<int, QVariant> m_remembered;
    QString m_rememberedPassword;
    // The password field's text when it last got the focus; a refused
    // confirmation puts it back.
    QString m_passwordFocusText;
    uint64 m_currentIconID = 0;
    uint64 m_rememberedIconID = 0;
    // An icon picked or removed before the server's values came: it stays
    // the choice when they come (else the load would undo it unseen).
    bool m_iconChosenBeforeLoad = false;
    bool m_loaded = false;
    // While the default-group lists are filled from the server's values:
    // selecting the server's own default is no choice of the user's, so it
    // does not warn about a permanent group.
    bool m_fillingDefaultGroups = false;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_applyButton = nullptr;

    static QHash<uint64, VirtualServerEditDialog*> m_instances;
};
