#pragma once
// The permission tree's cell editors and painting: integer cells take only
// decimal integers of at most nine digits, and "i_group_show_name_in_tree"
// is edited and shown as one of three named choices. "i_icon_id" keeps the
// validated line edit while this program has no icon viewer.

#include <QStyledItemDelegate>

class PermissionsManager;

class PermissionsTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PermissionsTreeDelegate(QObject* parent = nullptr);
    ~PermissionsTreeDelegate() override;

    void setPermissionsManager(const PermissionsManager* manager) { m_permissionsManager = manager; }

    // A single 0, or an optional minus, a digit 1 to 9 and at most eight
    // more digits.
    static const char* valuePattern();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    // The row's permission ID, 0 when column 0 holds none.
    static unsigned int permissionIdOfRow(const QModelIndex& index);
    // A cell under a category, outside the Grant column, of that permission.
    bool isSpecial(const QModelIndex& index, const char* name) const;
    static QString choiceText(int value);

    const PermissionsManager* m_permissionsManager = nullptr;
};
