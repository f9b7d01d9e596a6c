#pragma once
// What the Notifications page shows and how its "Text Location" column is
// edited: the fixed tree of notification events (groups are ids of the
// page's own; events are notification ids, whose high nibble is the
// category), the item data roles of the page's model, the category rules
// for where an event's text may be printed, and the location editor, a
// combo box of check marks that shows the summary when closed.

#include <QComboBox>
#include <QHash>
#include <QList>
#include <QString>
#include <QStyledItemDelegate>

namespace notificationroles {
enum Role {
    IdRole = Qt::UserRole,
    ScriptRole = Qt::UserRole + 1,
    TextLocationRole = Qt::UserRole + 2,
    SpecialRole = Qt::UserRole + 3,
};
}  // namespace notificationroles

struct EventTreeEntry {
    quint32 id = 0;
    QString label;
};

using EventTree = QHash<quint32, QList<EventTreeEntry>>;

namespace notificationtree {
// The whole tree, labels translated now; key 0 holds the top-level groups.
EventTree build();
// An id is special when all bits of 0xB000 are set (the Special category).
bool isSpecial(quint32 id);
// Whether the id's category (high nibble) is in the list.
bool categoryIn(const QList<quint32>& categories, quint32 id);
const QList<quint32>& categoriesWithoutClientLocation();
const QList<quint32>& categoriesWithoutChannelLocation();
const QList<quint32>& categoriesWithoutTextLocation();
}  // namespace notificationtree

class NotificationsSetupComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit NotificationsSetupComboBox(QWidget* parent = nullptr);

    void setTextLocation(int flags);
    QString locationText() const { return m_locationText; }
    int locationFlags() const { return m_locationFlags; }
    static QString textLocationToString(int flags);
    int locationFlagOf(int item) const;

public slots:
    void onActivated(int item);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_locationText;
    int m_locationFlags = 0;
};

class NotificationsSetupDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};
