#pragma once
// The basic permission page of one server group or channel group: the group
// shown as one of a fixed set of templates, with check boxes, option boxes
// and foldable sections in plain words. Apply turns the page into deletions
// and additions of the group's permissions, which the owning group tab
// sends; the tab's answers and the reloaded list come back here.

#include <QHash>
#include <QList>
#include <QPointer>

#include "permissiontemplates.h"
#include "permissionsmanager.h"
#include "permseams.h"
#include "ui_EasyPermissionsWidget.h"

// The widgets are the form's members, named as the templates name them.
class EasyPermissionsWidget : public PermTemplatePage, private Ui_EasyPermissionsWidget {
    Q_OBJECT
public:
    enum State { STATE_NONE = 0, STATE_REMOVE = 1, STATE_ADD = 2, STATE_ICON_SET = 3, STATE_ICON_REMOVE = 4 };

    explicit EasyPermissionsWidget(QWidget* parent = nullptr);
    ~EasyPermissionsWidget() override;

    void setup(bool isServerGroup, PermissionsManager* permissionsManager, QObject* serverView,
               uint64* currentID) override;
    void setNewGroupTemplate(int templateIndex) override;
    void setCanViewPermissions(bool canView) override;
    bool isApplying() const override { return m_busy; }

    // Read by tests and the benches.
    int state() const { return m_state; }
    quint32 iconID() const { return m_iconID; }
    int skipState() const { return m_skipState; }
    int detectedTemplateIndex() const { return m_detectedTemplateIndex; }
    const QList<Template*>& templates() const { return m_templates; }
    int matchPermDefs(const QList<PermDef>& defs, QString* optionText) const;
    bool isModified();
    void updateFromGroupPermissions();
    // What Apply would set now, resolved (name, integer value).
    QList<QPair<QString, int>> collectedDefinitions();

public slots:
    void onReceiveGroupPermList(uint64 groupID, uint permissionID, int value, int negated, int skip) override;
    void onReceiveGroupPermListFinished(uint64 groupID) override;
    void onGroupChanged(uint64 groupID) override;
    void onPermissionsAddedInTree(uint64 groupID, unsigned int* ids, int* values, int* negated, int* skips,
                                  int count) override;
    void onPermissionsRemovedInTree(uint64 groupID, unsigned int* ids, int count) override;
    void onPermEditDone(uint64 groupID, bool hadError) override;
    void onSwitchBasicAdvanced(int index) override;
    void on_applyButton_clicked();
    void on_discardButton_clicked();
    void on_templateComboBox_currentIndexChanged(int index);
    void onModified();
    void onIconEdit();
    void onIconRemove();
    void onIconDoubleClicked(quint32 iconID);
    void onCancelled() {}
    // A check box was clicked, a combo box option chosen (the sender).
    void onCheckBoxStateChanged();
    void onComboBoxStateChanged();

private:
    void drawFoldedSectionsWithoutFrame();

    uint64 currentGroupID() const { return m_currentID != nullptr ? *m_currentID : 0; }
    Template* currentTemplate() const;
    static QGroupBox* enclosingGroupBox(QWidget* control);
    void clearWidgets();
    void showTemplate(Template* templ);
    Template* detectTemplate() const;
    Template* templateByAutoUpdateType() const;
    void updateCheckBoxesFromGroup(Template* templ);
    void updateComboBoxesFromGroup(Template* templ);
    void collectPermDefsToApply();
    void applyPermissions();
    void addPermissionsStep();
    void finishApply();
    void revertPermissions();
    void setBusy(bool busy);
    void setInfo(const QString& text, const char* colour);
    void clearGroupPermissions();
    bool ownClientIsMember(uint64 groupID) const;
    void showIcon();
    // A server icon file announced once it can be shown.
    void onIconAvailable(const QString& serverUID, quint32 iconID);
    uint permissionID(const QString& name) const;
    QString grantName(uint id) const;
    quint32 grantFlag() const;

    int m_state = STATE_NONE;
    QObject* m_serverView = nullptr;
    uint64* m_currentID = nullptr;
    PermissionsManager* m_permissionsManager = nullptr;
    bool m_isServerGroup = true;
    bool m_listComplete = false;
    bool m_settingUp = false;
    bool m_canView = false;
    bool m_applyOnNextList = false;
    bool m_busy = false;
    // A deletion of this apply failed; the end then says so.
    bool m_removeFailed = false;
    int m_skipState = 0;
    int m_detectedTemplateIndex = 0;
    quint32 m_iconID = 0;
    QList<Template*> m_templates;
    QHash<uint, PermissionValue*> m_groupPermissions;
    QList<PermDef> m_permDefsToApply;
};
