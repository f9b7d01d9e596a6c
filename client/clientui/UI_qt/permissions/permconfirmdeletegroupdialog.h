#pragma once
// The question before a group is deleted: a red warning for a template
// group, otherwise a plain question with the choice to delete a group that
// still has members. It only emits the answer; one dialog per tab and group.

#include <QDialog>
#include <QHash>
#include <QPair>

#include <vmxclient/vmxclient_types.h>

class QCheckBox;
class QLabel;

class PermConfirmDeleteGroupDialog : public QDialog {
    Q_OBJECT
public:
    PermConfirmDeleteGroupDialog(QWidget* parent, bool isTemplateGroup, uint64 groupID, const QString& groupName);
    ~PermConfirmDeleteGroupDialog() override;

    static PermConfirmDeleteGroupDialog* showDialog(QWidget* parent, bool isTemplateGroup, uint64 groupID,
                                                    const QString& groupName);
    static PermConfirmDeleteGroupDialog* dialogOf(QWidget* parent, uint64 groupID) {
        return registry().value({parent, groupID}, nullptr);
    }

    QCheckBox* forceCheckBox() const { return m_forceCheckBox; }
    QLabel* label() const { return m_label; }

signals:
    void permConfirmDeleteGroupAccepeted(uint64 groupID, bool force);

public slots:
    void onAccepted();

private:
    using Key = QPair<QWidget*, uint64>;
    static QHash<Key, PermConfirmDeleteGroupDialog*>& registry();

    QCheckBox* m_forceCheckBox = nullptr;
    QLabel* m_label = nullptr;
    uint64 m_groupID = 0;
    Key m_key{nullptr, 0};
};
