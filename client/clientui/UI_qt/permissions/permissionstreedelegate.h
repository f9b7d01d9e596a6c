#pragma once
// The permission tree's cell editors and painting: integer cells take only
// decimal integers of at most nine digits, "i_group_show_name_in_tree" is
// edited and shown as one of three named choices, and "i_icon_id" is shown
// as the icon's image and chosen in the connection's icon picker (with the
// right to manage icons and a picker present; otherwise it keeps the
// validated line edit).

#include <QPair>
#include <QPersistentModelIndex>
#include <QSet>
#include <QStyledItemDelegate>

#include <vmxclient/vmxclient_types.h>

class PermissionsManager;
class PermissionsTree;

class PermissionsTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PermissionsTreeDelegate(QObject* parent = nullptr);
    ~PermissionsTreeDelegate() override;

    void setPermissionsManager(const PermissionsManager* manager) { m_permissionsManager = manager; }
    // The connection's server view, which the icon picker opens for.
    void setServerView(QWidget* view) { m_serverView = view; }
    // Icons painted before their file was there, awaited.
    const QSet<quint32>& pendingIcons() const { return m_pendingIcons; }
    bool iconChoiceOpen() const { return m_iconIndex.isValid(); }

    // A single 0, or an optional minus, a digit 1 to 9 and at most eight
    // more digits.
    static const char* valuePattern();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

public slots:
    void onIconDoubleClicked(quint32 iconID);
    void onIconCancelled();
    void onIconAvailable(const QString& serverUID, quint32 iconID, uint64 ownerID, int ownerType, const QString& path);

private:
    // The answers of one choice (numbered when it was opened).
    void onIconDoubleClicked(quint64 choice, quint32 iconID);
    void onIconCancelled(quint64 choice);
    bool canPickIcon() const;
    // The row's permission ID, 0 when column 0 holds none.
    static unsigned int permissionIdOfRow(const QModelIndex& index);
    // A cell under a category, outside the Grant column, of that permission.
    bool isSpecial(const QModelIndex& index, const char* name) const;
    static QString choiceText(int value);

    PermissionsTree* m_tree = nullptr;
    const PermissionsManager* m_permissionsManager = nullptr;
    QWidget* m_serverView = nullptr;
    // The cell whose icon is being chosen (of the view's model); invalid
    // while no choice is open. Painting and editing are const, so these are
    // mutable.
    mutable QPersistentModelIndex m_iconIndex;
    // The target(s) the tree showed when the choice was opened: the viewer
    // is not modal, and a choice made after the group changed would be
    // sent for the group shown by then.
    mutable QPair<uint64, uint64> m_iconTargets;
    // Numbers each choice; an answer for an earlier one is ignored.
    mutable quint64 m_iconChoice = 0;
    mutable QSet<quint32> m_pendingIcons;
};
