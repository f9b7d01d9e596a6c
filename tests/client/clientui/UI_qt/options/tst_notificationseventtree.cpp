// The notification event tree (its shape, ids and labels), the category
// rules, and the text-location editor: the choices per category, the flag
// texts, checking and unchecking, committing into the model, and what the
// closed combo box paints.

#include <QAbstractItemModelTester>
#include <QImage>
#include <QSet>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QtTest>

#include "options/notificationseventtree.h"

using namespace notificationroles;

namespace {
// Checks the event tree, the category lookups by event id, and the combo box that edits an event's
// text location. The tree maps a parent id to its ordered child entries, with 0 as the key of the
// top level. A location is a set of bits, 1 for Server, 2 for Channel and 4 for Client, and the
// combo box rows follow that order. Flags go from the model cell through setEditorData into the
// combo box, are toggled by onActivated, and return through setModelData together with their text.
QStringList itemsOf(QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i) out.append(combo->itemText(i));
    return out;
}
// An item without any check state also reads as 0, the value of Qt::Unchecked, so this cannot tell
// the two apart.
QList<int> checksOf(QComboBox* combo) {
    QList<int> out;
    for (int i = 0; i < combo->count(); ++i) out.append(combo->itemData(i, Qt::CheckStateRole).toInt());
    return out;
}
}  // namespace

// Has no data members: trees, models, delegates and combo boxes are local to each slot, so no slot
// depends on another having run.
class TestNotificationsEventTree : public QObject {
    Q_OBJECT

private slots:
    void treeShape() {
        const EventTree tree = notificationtree::build();
        int nodes = 0, groups = 0, events = 0;
        QSet<quint32> ids;
        // Every child list hangs directly in the map under its parent's id, so a flat walk reaches
        // all entries without recursion and in any key order.
        for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
            for (const EventTreeEntry& e : it.value()) {
                ++nodes;
                // Ids must be unique over the whole tree, not just within a group, because an id
                // is also the key to a group's children: two groups with one id would share them.
                QVERIFY2(!ids.contains(e.id), qPrintable(QString::number(e.id, 16)));
                ids.insert(e.id);
                // An entry is a group when its id is itself a key of the map. The two counts below
                // must add up to all nodes: 46 + 102 = 148.
                if (tree.contains(e.id)) ++groups; else ++events;
                QVERIFY(!e.label.isEmpty());
            }
        }
        QCOMPARE(nodes, 148);
        QCOMPARE(tree.value(0).size(), 11);
        QCOMPARE(groups, 46);
        QCOMPARE(events, 102);
        QVERIFY(!ids.contains(0x6001));
        QVERIFY(!ids.contains(0x6002));
        QStringList top;
        for (const EventTreeEntry& e : tree.value(0)) top.append(e.label);
        QCOMPARE(top, (QStringList{"Connection", "Channel", "Server", "Client", "You", "Chat", "Sound capture",
                                   "Sound playback", "Status", "Other", "Special"}));
        // Order inside a group is the display order.
        const QList<EventTreeEntry> other = tree.value(0xA000);
        QCOMPARE(other.at(0).id, 0xA001u);
        // 0xA007 stands between 0xA001 and 0xA002, so sorting the entries by id would break the
        // display order.
        QCOMPARE(other.at(1).id, 0xA007u);
        QCOMPARE(other.at(2).id, 0xA002u);
        QCOMPARE(tree.value(0x4400).at(1).label, QString("From Server"));
        QCOMPARE(tree.value(0x4480).at(0).label, QString("Server"));
    }

    // True in the last three columns means that the category is in the matching "without" list.
    void categories_data() {
        QTest::addColumn<quint32>("id");
        QTest::addColumn<bool>("special");
        QTest::addColumn<bool>("noClient");
        QTest::addColumn<bool>("noChannel");
        QTest::addColumn<bool>("noText");
        QTest::newRow("connection") << 0x1001u << false << true << true << false;
        QTest::newRow("channel") << 0x2311u << false << true << false << false;
        QTest::newRow("client") << 0x4421u << false << false << false << false;
        // A category with no text location at all is not repeated in the client and channel lists,
        // so those two lists alone do not tell that it has none.
        QTest::newRow("chat") << 0x6004u << false << false << false << true;
        QTest::newRow("playback") << 0x8001u << false << false << false << true;
        QTest::newRow("status") << 0x9001u << false << false << false << true;
        QTest::newRow("other") << 0xA002u << false << true << true << false;
        // Special is a separate question: this id is in none of the three lists.
        QTest::newRow("special") << 0xB007u << true << false << false << false;
    }
    void categories() {
        QFETCH(quint32, id);
        QTEST(notificationtree::isSpecial(id), "special");
        QTEST(notificationtree::categoryIn(notificationtree::categoriesWithoutClientLocation(), id), "noClient");
        QTEST(notificationtree::categoryIn(notificationtree::categoriesWithoutChannelLocation(), id), "noChannel");
        QTEST(notificationtree::categoryIn(notificationtree::categoriesWithoutTextLocation(), id), "noText");
    }

    void flagTexts_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "None";
        QTest::newRow("1") << 1 << "Server";
        QTest::newRow("2") << 2 << "Channel";
        QTest::newRow("3") << 3 << "Server, Channel";
        QTest::newRow("4") << 4 << "Client";
        QTest::newRow("5") << 5 << "Server, Client";
        QTest::newRow("6") << 6 << "Channel, Client";
        QTest::newRow("7") << 7 << "Server, Channel, Client";
        // Only the lowest three bits count: 8 has none of them set and reads as "None", while 9 is
        // 8 + 1 and reads as "Server".
        QTest::newRow("8 alone") << 8 << "None";
        QTest::newRow("9: other bits ignored") << 9 << "Server";
        // -1 has every bit set, so its lowest three give the same text as 7.
        QTest::newRow("all bits") << -1 << "Server, Channel, Client";
    }
    void flagTexts() {
        QFETCH(int, flags);
        QTEST(NotificationsSetupComboBox::textLocationToString(flags), "text");
    }

    void choices_data() {
        QTest::addColumn<quint32>("id");
        QTest::addColumn<int>("location");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QList<int>>("checks");
        const int on = Qt::Checked, off = Qt::Unchecked;
        // 5 is 1 + 4, so the first and third rows are checked. The two pokes offer all three
        // places, unlike 0xA002 below, although their ids begin with the same digit.
        QTest::newRow("received poke") << 0xA001u << 5 << QStringList{"Server", "Channel", "Client"} << QList<int>{on, off, on};
        QTest::newRow("sent poke") << 0xA007u << 2 << QStringList{"Server", "Channel", "Client"} << QList<int>{off, on, off};
        // The flags hold the Client bit (4), but there is no row for it, so only Server can show a
        // mark.
        QTest::newRow("file transfer complete") << 0xA002u << 5 << QStringList{"Server"} << QList<int>{on};
        QTest::newRow("connection") << 0x1002u << 0 << QStringList{"Server"} << QList<int>{off};
        QTest::newRow("channel") << 0x2101u << 5 << QStringList{"Server", "Channel"} << QList<int>{on, off};
        QTest::newRow("server") << 0x3001u << 3 << QStringList{"Server", "Channel"} << QList<int>{on, on};
        QTest::newRow("you") << 0x5003u << 2 << QStringList{"Server", "Channel"} << QList<int>{off, on};
        QTest::newRow("client") << 0x4111u << 5 << QStringList{"Server", "Channel", "Client"} << QList<int>{on, off, on};
    }
    void choices() {
        QFETCH(quint32, id);
        QFETCH(int, location);
        QStandardItemModel model(1, 3);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setItem(0, 0, new QStandardItem("label"));
        auto* cell = new QStandardItem(NotificationsSetupComboBox::textLocationToString(location));
        // The id must be in the cell before createEditor runs, since it decides which rows the
        // combo box gets.
        cell->setData(id, IdRole);
        cell->setData(location, TextLocationRole);
        model.setItem(0, 2, cell);
        NotificationsSetupDelegate delegate;
        QWidget parent;
        const QModelIndex index = model.index(0, 2);
        QWidget* editor = delegate.createEditor(&parent, QStyleOptionViewItem(), index);
        auto* combo = qobject_cast<NotificationsSetupComboBox*>(editor);
        QVERIFY(combo);
        QTEST(itemsOf(combo), "items");
        // createEditor only builds the rows; the marks come with setEditorData, so the flags mean
        // nothing before that call.
        for (int c : checksOf(combo)) QCOMPARE(c, int(Qt::Unchecked));
        delegate.setEditorData(combo, index);
        QTEST(checksOf(combo), "checks");
        // The text follows the whole flag value and not just the rows on offer: for 0xA002 with 5
        // it is still "Server, Client", though Server is the only row.
        QCOMPARE(combo->locationText(), NotificationsSetupComboBox::textLocationToString(location));
        // Other columns get the base's editor.
        QWidget* other = delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 1));
        QVERIFY(!qobject_cast<NotificationsSetupComboBox*>(other));
    }

    void toggleAndCommit() {
        QStandardItemModel model(1, 3);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto* cell = new QStandardItem("Server, Client");
        cell->setData(0x4111u, IdRole);
        cell->setData(5, TextLocationRole);
        model.setItem(0, 2, cell);
        int writes = 0;
        // Connected after the cell is in place, so setting it up is not counted.
        connect(&model, &QStandardItemModel::itemChanged, this, [&writes](QStandardItem*) { ++writes; });
        NotificationsSetupDelegate delegate;
        QWidget parent;
        const QModelIndex index = model.index(0, 2);
        auto* combo = qobject_cast<NotificationsSetupComboBox*>(delegate.createEditor(&parent, {}, index));
        delegate.setEditorData(combo, index);
        // Activating the same item twice gives the previous flags back.
        combo->onActivated(1);
        // Row 1 stands for bit 2, so 5 becomes 7, and the second activation takes it back to 5.
        QCOMPARE(combo->locationFlags(), 7);
        QCOMPARE(combo->locationText(), QString("Server, Channel, Client"));
        combo->onActivated(1);
        QCOMPARE(combo->locationFlags(), 5);
        // Clearing every mark: 0 and "None", committed to both roles.
        combo->onActivated(0);
        combo->onActivated(2);
        // Row 0 removes bit 1 and row 2 removes bit 4: 5, then 4, then 0.
        QCOMPARE(combo->locationFlags(), 0);
        QCOMPARE(combo->locationText(), QString("None"));
        delegate.setModelData(combo, &model, index);
        QCOMPARE(index.data(TextLocationRole).toInt(), 0);
        QCOMPARE(index.data().toString(), QString("None"));
        // One write for the flags and one for the text. The four activations before the commit
        // wrote nothing to the model.
        QCOMPARE(writes, 2);
        QCOMPARE(combo->locationFlagOf(0), 1);
        QCOMPARE(combo->locationFlagOf(2), 4);
        // A row beyond the last one has no bit, so it can never change the flags.
        QCOMPARE(combo->locationFlagOf(9), 0);
    }

    // The closed box paints the summary, never the activated item's text.
    void paintsSummary() {
        NotificationsSetupComboBox combo;
        combo.addItem("Server");
        combo.addItem("Channel");
        combo.addItem("Client");
        combo.resize(300, 30);
        combo.setTextLocation(6);
        // Makes "Server" the current item while the flags say Channel and Client (2 + 4), so
        // painting the current text would give a different picture.
        combo.setCurrentIndex(0);
        QImage withSummary(combo.size(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels; without the fill, any spot left unpainted could
        // make equal boxes compare as different.
        withSummary.fill(Qt::white);
        combo.render(&withSummary);

        // The reference is an ordinary combo box whose only item is the summary text. Size and
        // image format must match, as QImage equality covers both.
        QComboBox plain;
        plain.addItem("Channel, Client");
        plain.resize(300, 30);
        QImage expected(plain.size(), QImage::Format_ARGB32);
        expected.fill(Qt::white);
        plain.render(&expected);

        // Shows what painting the current item would look like. That it differs also proves the
        // text really shows up in the rendered images.
        QComboBox wrong;
        wrong.addItem("Server");
        wrong.resize(300, 30);
        QImage notExpected(wrong.size(), QImage::Format_ARGB32);
        notExpected.fill(Qt::white);
        wrong.render(&notExpected);

        QCOMPARE(withSummary, expected);
        QVERIFY(withSummary != notExpected);
    }
};

QTEST_MAIN(TestNotificationsEventTree)
#include "tst_notificationseventtree.moc"
