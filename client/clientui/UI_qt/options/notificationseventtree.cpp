/*
 * Turns one flat table of parent, id and label into the event tree, and edits where an event's
 * text is printed. The places form a bit set: 1 is Server, 2 is Channel, 4 is Client. The delegate
 * builds a combo box holding the places the event's category allows, loads the stored bits into
 * it, and writes bits and summary text back to the model. Places are recognised by their
 * translated names, so the delegate and the combo box must translate them in the same context.
 */
#include "notificationseventtree.h"

#include <QCoreApplication>
#include <QStandardItemModel>
#include <QStylePainter>

namespace {

// One row of the table below. The label points to the untranslated source text, a string literal,
// so it needs no owner; build translates it.
struct Node {
    // Id of the row it hangs under, or 0 for a top-level group.
    quint32 parent;
    quint32 id;
    const char* label;
};

// Parent, id and label of every row, children in display order.
const Node kNodes[] = {
    {0, 0x1000, QT_TRANSLATE_NOOP("NotificationsSetup", "Connection")},
    {0x1000, 0x1001, QT_TRANSLATE_NOOP("NotificationsSetup", "Connected to server")},
    {0x1000, 0x1002, QT_TRANSLATE_NOOP("NotificationsSetup", "Disconnected from server")},
    {0x1000, 0x1003, QT_TRANSLATE_NOOP("NotificationsSetup", "Lost connection to server")},
    {0, 0x2000, QT_TRANSLATE_NOOP("NotificationsSetup", "Channel")},
    {0x2000, 0x2100, QT_TRANSLATE_NOOP("NotificationsSetup", "Created")},
    {0x2100, 0x2101, QT_TRANSLATE_NOOP("NotificationsSetup", "By you")},
    {0x2100, 0x2102, QT_TRANSLATE_NOOP("NotificationsSetup", "By other client")},
    {0x2000, 0x2200, QT_TRANSLATE_NOOP("NotificationsSetup", "Deleted")},
    {0x2200, 0x2201, QT_TRANSLATE_NOOP("NotificationsSetup", "By you")},
    {0x2200, 0x2202, QT_TRANSLATE_NOOP("NotificationsSetup", "By other client")},
    {0x2200, 0x2203, QT_TRANSLATE_NOOP("NotificationsSetup", "By the server")},
    {0x2000, 0x2300, QT_TRANSLATE_NOOP("NotificationsSetup", "Edited")},
    {0x2300, 0x2310, QT_TRANSLATE_NOOP("NotificationsSetup", "Current Channel")},
    {0x2310, 0x2311, QT_TRANSLATE_NOOP("NotificationsSetup", "By you")},
    {0x2310, 0x2312, QT_TRANSLATE_NOOP("NotificationsSetup", "By other client")},
    {0x2300, 0x2320, QT_TRANSLATE_NOOP("NotificationsSetup", "Other Channel")},
    {0x2320, 0x2321, QT_TRANSLATE_NOOP("NotificationsSetup", "By you")},
    {0x2320, 0x2322, QT_TRANSLATE_NOOP("NotificationsSetup", "By other client")},
    {0x2320, 0x2323, QT_TRANSLATE_NOOP("NotificationsSetup", "By the server")},
    {0x2000, 0x2400, QT_TRANSLATE_NOOP("NotificationsSetup", "Moved")},
    {0x2400, 0x2401, QT_TRANSLATE_NOOP("NotificationsSetup", "By you")},
    {0x2400, 0x2402, QT_TRANSLATE_NOOP("NotificationsSetup", "By other client")},
    {0, 0x3000, QT_TRANSLATE_NOOP("NotificationsSetup", "Server")},
    {0x3000, 0x3100, QT_TRANSLATE_NOOP("NotificationsSetup", "Edited")},
    {0x3100, 0x3101, QT_TRANSLATE_NOOP("NotificationsSetup", "By you")},
    {0x3100, 0x3102, QT_TRANSLATE_NOOP("NotificationsSetup", "By other")},
    {0x3000, 0x3001, QT_TRANSLATE_NOOP("NotificationsSetup", "Error")},
    {0x3000, 0x3002, QT_TRANSLATE_NOOP("NotificationsSetup", "Insufficient permissions")},
    {0, 0x4000, QT_TRANSLATE_NOOP("NotificationsSetup", "Client")},
    {0x4000, 0x4100, QT_TRANSLATE_NOOP("NotificationsSetup", "Connection")},
    {0x4100, 0x4110, QT_TRANSLATE_NOOP("NotificationsSetup", "Connected")},
    {0x4110, 0x4111, QT_TRANSLATE_NOOP("NotificationsSetup", "Server")},
    {0x4110, 0x4112, QT_TRANSLATE_NOOP("NotificationsSetup", "Current channel")},
    {0x4100, 0x4120, QT_TRANSLATE_NOOP("NotificationsSetup", "Disconnected")},
    {0x4120, 0x4121, QT_TRANSLATE_NOOP("NotificationsSetup", "Server")},
    {0x4120, 0x4122, QT_TRANSLATE_NOOP("NotificationsSetup", "Current channel")},
    {0x4100, 0x4130, QT_TRANSLATE_NOOP("NotificationsSetup", "Lost Connection")},
    {0x4130, 0x4131, QT_TRANSLATE_NOOP("NotificationsSetup", "Server")},
    {0x4130, 0x4132, QT_TRANSLATE_NOOP("NotificationsSetup", "Current channel")},
    {0x4000, 0x4200, QT_TRANSLATE_NOOP("NotificationsSetup", "Switched")},
    {0x4200, 0x4210, QT_TRANSLATE_NOOP("NotificationsSetup", "To Current Channel")},
    {0x4210, 0x4211, QT_TRANSLATE_NOOP("NotificationsSetup", "And appears")},
    {0x4210, 0x4212, QT_TRANSLATE_NOOP("NotificationsSetup", "And stays in view")},
    {0x4200, 0x4220, QT_TRANSLATE_NOOP("NotificationsSetup", "Away from Current Channel")},
    {0x4220, 0x4221, QT_TRANSLATE_NOOP("NotificationsSetup", "And disappears")},
    {0x4220, 0x4222, QT_TRANSLATE_NOOP("NotificationsSetup", "And stays in view")},
    {0x4200, 0x4230, QT_TRANSLATE_NOOP("NotificationsSetup", "To Different Channel")},
    {0x4230, 0x4231, QT_TRANSLATE_NOOP("NotificationsSetup", "And appears")},
    {0x4230, 0x4232, QT_TRANSLATE_NOOP("NotificationsSetup", "And disappears")},
    {0x4230, 0x4233, QT_TRANSLATE_NOOP("NotificationsSetup", "And stays in view")},
    {0x4000, 0x4300, QT_TRANSLATE_NOOP("NotificationsSetup", "Moved")},
    {0x4300, 0x4310, QT_TRANSLATE_NOOP("NotificationsSetup", "To Current Channel")},
    {0x4310, 0x4311, QT_TRANSLATE_NOOP("NotificationsSetup", "And appears")},
    {0x4310, 0x4312, QT_TRANSLATE_NOOP("NotificationsSetup", "And stays in view")},
    {0x4300, 0x4320, QT_TRANSLATE_NOOP("NotificationsSetup", "Away from Current Channel")},
    {0x4320, 0x4321, QT_TRANSLATE_NOOP("NotificationsSetup", "And disappears")},
    {0x4320, 0x4322, QT_TRANSLATE_NOOP("NotificationsSetup", "And stays in view")},
    {0x4300, 0x4330, QT_TRANSLATE_NOOP("NotificationsSetup", "To Different Channel")},
    {0x4330, 0x4331, QT_TRANSLATE_NOOP("NotificationsSetup", "And appears")},
    {0x4330, 0x4332, QT_TRANSLATE_NOOP("NotificationsSetup", "And disappears")},
    {0x4330, 0x4333, QT_TRANSLATE_NOOP("NotificationsSetup", "And stays in view")},
    {0x4000, 0x4350, QT_TRANSLATE_NOOP("NotificationsSetup", "Renamed")},
    {0x4350, 0x4351, QT_TRANSLATE_NOOP("NotificationsSetup", "You have been renamed")},
    {0x4350, 0x4352, QT_TRANSLATE_NOOP("NotificationsSetup", "Other has been renamed")},
    {0x4000, 0x4400, QT_TRANSLATE_NOOP("NotificationsSetup", "Was Kicked")},
    {0x4400, 0x4410, QT_TRANSLATE_NOOP("NotificationsSetup", "From Channel")},
    {0x4410, 0x4420, QT_TRANSLATE_NOOP("NotificationsSetup", "To Current Channel")},
    {0x4420, 0x4421, QT_TRANSLATE_NOOP("NotificationsSetup", "And appears")},
    {0x4420, 0x4422, QT_TRANSLATE_NOOP("NotificationsSetup", "And stays in view")},
    {0x4410, 0x4430, QT_TRANSLATE_NOOP("NotificationsSetup", "Away From Current Channel")},
    {0x4430, 0x4431, QT_TRANSLATE_NOOP("NotificationsSetup", "And disappears")},
    {0x4430, 0x4432, QT_TRANSLATE_NOOP("NotificationsSetup", "And stays in view")},
    {0x4410, 0x4440, QT_TRANSLATE_NOOP("NotificationsSetup", "To Different Channel")},
    {0x4440, 0x4441, QT_TRANSLATE_NOOP("NotificationsSetup", "And appears")},
    {0x4440, 0x4442, QT_TRANSLATE_NOOP("NotificationsSetup", "And disappears")},
    {0x4440, 0x4443, QT_TRANSLATE_NOOP("NotificationsSetup", "And stays in view")},
    {0x4400, 0x4480, QT_TRANSLATE_NOOP("NotificationsSetup", "From Server")},
    {0x4480, 0x4481, QT_TRANSLATE_NOOP("NotificationsSetup", "Server")},
    {0x4480, 0x4482, QT_TRANSLATE_NOOP("NotificationsSetup", "Current Channel")},
    {0x4000, 0x4500, QT_TRANSLATE_NOOP("NotificationsSetup", "Was Banned")},
    {0x4500, 0x4501, QT_TRANSLATE_NOOP("NotificationsSetup", "Server")},
    {0x4500, 0x4502, QT_TRANSLATE_NOOP("NotificationsSetup", "Current channel")},
    {0x4000, 0x4600, QT_TRANSLATE_NOOP("NotificationsSetup", "Was Assigned a Group")},
    {0x4600, 0x4610, QT_TRANSLATE_NOOP("NotificationsSetup", "Server Group")},
    {0x4610, 0x4611, QT_TRANSLATE_NOOP("NotificationsSetup", "Added by the server")},
    {0x4610, 0x4612, QT_TRANSLATE_NOOP("NotificationsSetup", "Added by a user")},
    {0x4610, 0x4613, QT_TRANSLATE_NOOP("NotificationsSetup", "Removed by the server")},
    {0x4610, 0x4614, QT_TRANSLATE_NOOP("NotificationsSetup", "Removed by a user")},
    {0x4600, 0x4620, QT_TRANSLATE_NOOP("NotificationsSetup", "Channel Group")},
    {0x4620, 0x4621, QT_TRANSLATE_NOOP("NotificationsSetup", "Changed by the server")},
    {0x4620, 0x4622, QT_TRANSLATE_NOOP("NotificationsSetup", "Changed by a user")},
    {0x4000, 0x4700, QT_TRANSLATE_NOOP("NotificationsSetup", "Recording")},
    {0x4700, 0x4701, QT_TRANSLATE_NOOP("NotificationsSetup", "Starts recording")},
    {0x4700, 0x4702, QT_TRANSLATE_NOOP("NotificationsSetup", "Stops recording")},
    {0x4700, 0x4703, QT_TRANSLATE_NOOP("NotificationsSetup", "Is already recording")},
    {0x4000, 0x4001, QT_TRANSLATE_NOOP("NotificationsSetup", "Requests Talk Power")},
    {0, 0x5000, QT_TRANSLATE_NOOP("NotificationsSetup", "You")},
    {0x5000, 0x5001, QT_TRANSLATE_NOOP("NotificationsSetup", "Switched channel")},
    {0x5000, 0x5002, QT_TRANSLATE_NOOP("NotificationsSetup", "Were moved to different channel")},
    {0x5000, 0x5100, QT_TRANSLATE_NOOP("NotificationsSetup", "Were Kicked")},
    {0x5100, 0x5101, QT_TRANSLATE_NOOP("NotificationsSetup", "From the server")},
    {0x5100, 0x5102, QT_TRANSLATE_NOOP("NotificationsSetup", "From the channel")},
    {0x5000, 0x5003, QT_TRANSLATE_NOOP("NotificationsSetup", "Were banned")},
    {0x5000, 0x5004, QT_TRANSLATE_NOOP("NotificationsSetup", "Talk Power was granted")},
    {0x5000, 0x5005, QT_TRANSLATE_NOOP("NotificationsSetup", "Talk Power was revoked")},
    {0x5000, 0x5200, QT_TRANSLATE_NOOP("NotificationsSetup", "Were Assigned a Group")},
    {0x5200, 0x5210, QT_TRANSLATE_NOOP("NotificationsSetup", "Server Group")},
    {0x5210, 0x5211, QT_TRANSLATE_NOOP("NotificationsSetup", "Added by the server")},
    {0x5210, 0x5212, QT_TRANSLATE_NOOP("NotificationsSetup", "Added by a user")},
    {0x5210, 0x5213, QT_TRANSLATE_NOOP("NotificationsSetup", "Removed by the server")},
    {0x5210, 0x5214, QT_TRANSLATE_NOOP("NotificationsSetup", "Removed by a user")},
    {0x5200, 0x5220, QT_TRANSLATE_NOOP("NotificationsSetup", "Channel Group")},
    {0x5220, 0x5221, QT_TRANSLATE_NOOP("NotificationsSetup", "Changed by the server")},
    {0x5220, 0x5222, QT_TRANSLATE_NOOP("NotificationsSetup", "Changed by a user")},
    {0, 0x6000, QT_TRANSLATE_NOOP("NotificationsSetup", "Chat")},
    {0x6000, 0x6003, QT_TRANSLATE_NOOP("NotificationsSetup", "You sent a client message")},
    {0x6000, 0x6004, QT_TRANSLATE_NOOP("NotificationsSetup", "You received a client message")},
    {0x6000, 0x6005, QT_TRANSLATE_NOOP("NotificationsSetup", "You sent a channel message")},
    {0x6000, 0x6006, QT_TRANSLATE_NOOP("NotificationsSetup", "You received a channel message")},
    {0x6000, 0x6007, QT_TRANSLATE_NOOP("NotificationsSetup", "You sent a server message")},
    {0x6000, 0x6008, QT_TRANSLATE_NOOP("NotificationsSetup", "You received a server message")},
    {0, 0x7000, QT_TRANSLATE_NOOP("NotificationsSetup", "Sound capture")},
    {0x7000, 0x7001, QT_TRANSLATE_NOOP("NotificationsSetup", "Muted")},
    {0x7000, 0x7002, QT_TRANSLATE_NOOP("NotificationsSetup", "Unmuted")},
    {0, 0x8000, QT_TRANSLATE_NOOP("NotificationsSetup", "Sound playback")},
    {0x8000, 0x8001, QT_TRANSLATE_NOOP("NotificationsSetup", "Muted")},
    {0x8000, 0x8002, QT_TRANSLATE_NOOP("NotificationsSetup", "Unmuted")},
    {0, 0x9000, QT_TRANSLATE_NOOP("NotificationsSetup", "Status")},
    {0x9000, 0x9001, QT_TRANSLATE_NOOP("NotificationsSetup", "Set to away")},
    {0x9000, 0x9002, QT_TRANSLATE_NOOP("NotificationsSetup", "Set to present")},
    {0, 0xA000, QT_TRANSLATE_NOOP("NotificationsSetup", "Other")},
    {0xA000, 0xA001, QT_TRANSLATE_NOOP("NotificationsSetup", "Received poke")},
    {0xA000, 0xA007, QT_TRANSLATE_NOOP("NotificationsSetup", "Sent poke")},
    {0xA000, 0xA002, QT_TRANSLATE_NOOP("NotificationsSetup", "File transfer complete")},
    {0xA000, 0xA006, QT_TRANSLATE_NOOP("NotificationsSetup", "File transfer failed")},
    {0xA000, 0xA003, QT_TRANSLATE_NOOP("NotificationsSetup", "Whisper list empty")},
    {0xA000, 0xA004, QT_TRANSLATE_NOOP("NotificationsSetup", "No whisper target found")},
    {0xA000, 0xA005, QT_TRANSLATE_NOOP("NotificationsSetup", "Too many whisper targets")},
    {0, 0xB000, QT_TRANSLATE_NOOP("NotificationsSetup", "Special")},
    {0xB000, 0xB001, QT_TRANSLATE_NOOP("NotificationsSetup", "Incoming whisper")},
    {0xB000, 0xB002, QT_TRANSLATE_NOOP("NotificationsSetup", "Mic clicks other off")},
    {0xB000, 0xB003, QT_TRANSLATE_NOOP("NotificationsSetup", "Mic clicks other on")},
    {0xB000, 0xB004, QT_TRANSLATE_NOOP("NotificationsSetup", "Mic click self off")},
    {0xB000, 0xB005, QT_TRANSLATE_NOOP("NotificationsSetup", "Mic click self on")},
    {0xB000, 0xB006, QT_TRANSLATE_NOOP("NotificationsSetup", "3D test sound")},
    {0xB000, 0xB007, QT_TRANSLATE_NOOP("NotificationsSetup", "Playback test sound")},
    {0xB000, 0xB008, QT_TRANSLATE_NOOP("NotificationsSetup", "Talking while muted")},
};

// The location column's editor: column 2 of the page's model.
constexpr int kLocationColumn = 2;
// The two pokes keep all three places, although their category 0xA000 is in both lists that take
// places away from the editor.
constexpr quint32 kReceivedPoke = 0xA001;
constexpr quint32 kSentPoke = 0xA007;

}  // namespace

namespace notificationtree {

// Groups the table by parent id in one pass, so a parent needn't stand before its children. An id
// that is itself a key is a group, such as 0x2100; an id that is no key, such as 0x2101, is an
// event. Labels are translated here, so a tree built earlier keeps the language it was built in.
EventTree build() {
    EventTree tree;
    // append keeps the table's order, not the order of the ids: 0x4001 comes last under 0x4000,
    // after 0x4700, because its line does.
    for (const Node& n : kNodes)
        tree[n.parent].append(EventTreeEntry{n.id, QCoreApplication::translate("NotificationsSetup", n.label)});
    return tree;
}

// 0xB001 masked with 0xB000 gives 0xB000, so it is special; 0xA001 gives 0xA000 and 0x9001 gives
// 0x9000, so they aren't. The mask ignores bit 0x4000, so an id from 0xF000 up would pass too; the
// table has none.
bool isSpecial(quint32 id) {
    return (id & 0xB000u) == 0xB000u;
}

// Compares the bits from 12 up, so an entry stands for its whole category: 0x2000 matches 0x2312,
// since both shift to 2. An empty list matches nothing.
bool categoryIn(const QList<quint32>& categories, quint32 id) {
    for (quint32 c : categories)
        if ((c >> 12) == (id >> 12)) return true;
    return false;
}

// Connection, Channel, Server, You and Other: the editor offers no Client place for these, the two
// pokes aside. The list is built on first use and lives until the program ends, so the returned
// reference stays valid.
const QList<quint32>& categoriesWithoutClientLocation() {
    static const QList<quint32> list{0x1000, 0x2000, 0x3000, 0x5000, 0xA000};
    return list;
}

// Connection and Other lose the Channel place too. Both are also in the list above, so only Server
// is left for their events, again except the pokes.
const QList<quint32>& categoriesWithoutChannelLocation() {
    static const QList<quint32> list{0x1000, 0xA000};
    return list;
}

// Chat, the two sound categories and Status. The page leaves the location cell of their events
// empty and not editable, so the view opens no location editor for them.
const QList<quint32>& categoriesWithoutTextLocation() {
    static const QList<quint32> list{0x6000, 0x7000, 0x8000, 0x9000};
    return list;
}

}  // namespace notificationtree

// activated also fires when the user picks the item that is already current, which
// currentIndexChanged does not; each pick has to toggle a mark.
NotificationsSetupComboBox::NotificationsSetupComboBox(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::activated, this, &NotificationsSetupComboBox::onActivated);
}

// Joins the names in a fixed order, whatever was checked first: 5 gives "Server, Client" and 0
// gives "None". Bits above 4 add no name, so 8 alone gives "None" as well.
QString NotificationsSetupComboBox::textLocationToString(int flags) {
    QStringList names;
    if (flags & 1) names.append(tr("Server"));
    if (flags & 2) names.append(tr("Channel"));
    if (flags & 4) names.append(tr("Client"));
    return names.isEmpty() ? tr("None") : names.join(QStringLiteral(", "));
}

// Maps the item's translated text back to its bit, so the answer doesn't depend on which places
// were left out or on their order. A text that is none of the three gives 0 and so adds nothing to
// the flags.
int NotificationsSetupComboBox::locationFlagOf(int item) const {
    const QString text = itemText(item);
    if (text == tr("Server")) return 1;
    if (text == tr("Channel")) return 2;
    if (text == tr("Client")) return 4;
    return 0;
}

// Loads the stored bits into the box. They are kept as given, even a bit whose place has no item
// here; onActivated counts the items alone, so such a bit lasts until the user toggles something.
void NotificationsSetupComboBox::setTextLocation(int flags) {
    m_locationText = textLocationToString(flags);
    m_locationFlags = flags;
    for (int i = 0; i < count(); ++i)
        setItemData(i, (locationFlagOf(i) & flags) ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

// Toggles the picked item, then derives flags and summary from the marks, so that the three can't
// drift apart. With Server checked, picking Client gives 1 | 4 = 5 and the text "Server, Client".
void NotificationsSetupComboBox::onActivated(int item) {
    const bool wasChecked = itemData(item, Qt::CheckStateRole).toInt() == Qt::Checked;
    setItemData(item, wasChecked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    // Starts from zero, not from the old flags, so an unchecked place loses its bit.
    int flags = 0;
    for (int i = 0; i < count(); ++i)
        if (itemData(i, Qt::CheckStateRole).toInt() == Qt::Checked) flags |= locationFlagOf(i);
    m_locationFlags = flags;
    m_locationText = textLocationToString(flags);
}

void NotificationsSetupComboBox::paintEvent(QPaintEvent*) {
    // The closed box always shows the summary of the checked places, never
    // the text of the item activated last.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    // Fills the option from the box's state, including the current item's text, which is why the
    // summary has to be set after it.
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = m_locationText;
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// Offers only the places the event's category allows, with the marks off; setEditorData checks the
// stored ones afterwards. A Client event such as 0x4001 gets all three places, a Channel event
// such as 0x2101 gets Server and Channel, and a Connection event such as 0x1001 gets Server alone.
QWidget* NotificationsSetupDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                  const QModelIndex& index) const {
    if (index.column() != kLocationColumn) return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new NotificationsSetupComboBox(parent);
    // Translated through the combo box class, because locationFlagOf compares the item texts with
    // that class's translations; another context could yield a text that maps to 0.
    QStringList names{NotificationsSetupComboBox::tr("Server"), NotificationsSetupComboBox::tr("Channel"),
                      NotificationsSetupComboBox::tr("Client")};
    // The location cell carries the event's id itself, next to the one in column 0. With no id the
    // value is 0, which falls in no listed category and leaves all three places.
    const quint32 id = index.data(notificationroles::IdRole).toUInt();
    if (id != kReceivedPoke && id != kSentPoke) {
        if (notificationtree::categoryIn(notificationtree::categoriesWithoutClientLocation(), id))
            names.removeAll(NotificationsSetupComboBox::tr("Client"));
        if (notificationtree::categoryIn(notificationtree::categoriesWithoutChannelLocation(), id))
            names.removeAll(NotificationsSetupComboBox::tr("Channel"));
    }
    for (const QString& name : names) combo->addItem(name);
    // A check box is drawn only for an item whose check state role holds a value, so the role is
    // set even for "off".
    for (int i = 0; i < combo->count(); ++i) combo->setItemData(i, Qt::Unchecked, Qt::CheckStateRole);
    return combo;
}

// The flags come from the cell's own role, not from its text, so nothing has to be parsed out of
// the translated summary.
void NotificationsSetupDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (index.column() == kLocationColumn) {
        if (auto* combo = qobject_cast<NotificationsSetupComboBox*>(editor))
            combo->setTextLocation(index.data(notificationroles::TextLocationRole).toInt());
        // Returns even when the cast failed: the base class would try to write the cell's text
        // into the editor.
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void NotificationsSetupDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                              const QModelIndex& index) const {
    if (index.column() == kLocationColumn) {
        if (auto* combo = qobject_cast<NotificationsSetupComboBox*>(editor)) {
            // The bits must go first: the page's onItemChanged reads TextLocationRole at each
            // reported change. With the text first, the first report would still hand the old
            // location to the service.
            model->setData(index, combo->locationFlags(), notificationroles::TextLocationRole);
            // This is also what the closed cell displays, as QStandardItem keeps one value for the
            // edit and display roles.
            model->setData(index, combo->locationText(), Qt::EditRole);
        }
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}
