#pragma once
// Copies a server or channel group into a new group of a chosen name and
// type, or over an existing group. It only emits the result; one dialog per
// owner and source group.

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QPair>

#include <vmxclient/vmxclient_types.h>

class QComboBox;
class QLabel;
class QLineEdit;

struct PermGroupCopyDialogResult {
    QString name;  // empty: nothing to do
    uint64 sourceGroupID = 0;
    uint64 targetGroupID = 0;  // 0: a new group
    int type = 0;
};

class PermGroupCopyDialog : public QDialog {
    Q_OBJECT
public:
    using GroupMap = QMap<uint64, QPair<QString, int>>;

    PermGroupCopyDialog(bool serverGroups, uint64 sourceGroupID, const GroupMap& groups, QWidget* parent);
    ~PermGroupCopyDialog() override;

    static PermGroupCopyDialog* showDialog(bool serverGroups, uint64 sourceGroupID, const GroupMap& groups,
                                           QObject* owner);

    QString sourceGroupName() const;
    QString defaultCopyName() const;

    QLabel* copyFromLabel() const { return m_copyFromLabel; }
    QLineEdit* groupNameLineEdit() const { return m_groupNameLineEdit; }
    QComboBox* targetGroupComboBox() const { return m_targetGroupComboBox; }
    QComboBox* targetTypeComboBox() const { return m_targetTypeComboBox; }

signals:
    void permGroupCopyDialogAccepted(PermGroupCopyDialogResult* result);

public slots:
    void on_targetGroupComboBox_currentIndexChanged(int index);
    void onAccepted();

private:
    using Key = QPair<QWidget*, uint64>;
    static QHash<Key, PermGroupCopyDialog*>& registry();

    bool m_serverGroups = true;
    uint64 m_sourceGroupID = 0;
    GroupMap m_groups;
    Key m_key{nullptr, 0};
    QLabel* m_copyFromLabel = nullptr;
    QLineEdit* m_groupNameLineEdit = nullptr;
    QComboBox* m_targetGroupComboBox = nullptr;
    QComboBox* m_targetTypeComboBox = nullptr;
    QLabel* m_targetGroupLabel = nullptr;
    QLabel* m_targetTypeLabel = nullptr;
};
