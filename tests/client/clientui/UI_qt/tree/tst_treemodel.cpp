// The channel tree's items and model: the edge cases of items, order,
// insertion and removal, display data, spacers, paths, families and
// contacts, the drag records against a byte fixture, and seeded random
// sequences compared with an independent reference tree. Every model runs
// under QAbstractItemModelTester.

#include <QLineEdit>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

#include "foundation/mimeclientitem.h"
#include "foundation/uilog.h"
#include "foundation/singleton.h"
#include "foundation/settings/settingsdatabase.h"
#include "channeltreeservice.h"
#include "foundation/clienthelpers.h"
#include "foundation/textformat.h"
#include "treedelegate.h"
#include "treemodelfixture.h"
#include "treereference.h"

using namespace treetest;

namespace {

// Compares icons by a single pixel, the one at (8, 8) of the 16x16 rendering. A variant without an
// icon gives 0, the value of a fully transparent pixel, so a missing decoration shows up as a
// wrong colour in the comparison with colourOf.
QRgb iconColour(const QVariant& v) {
    const QIcon icon = qvariant_cast<QIcon>(v);
    if (icon.isNull()) return 0;
    return icon.pixmap(16, 16).toImage().pixel(8, 8);
}

// Collects log lines for as long as it lives. The constructor hands uilog two observers that hold
// this object's address, so it must stay where it was built and must not be copied. Build it after
// the setup whose lines do not matter, or clear lines by hand, because lines gather until the end
// of the test.
struct LogCatcher {
    QStringList lines;
    // Channel word and handler id of each line written through uilog::write.
    QHash<QString, QPair<QString, unsigned long long>> sources;
    LogCatcher() {
        uilog::setObserverForTesting([this](int, const QString& text, const QString&) { lines << text; });
        // The hash is keyed by the text, so a line written twice keeps the channel and handler id
        // of its last writing. Tests that need the number of writings use lines instead.
        uilog::setHandlerObserverForTesting(
            [this](int, const QString& text, const QString& channel, unsigned long long id) { sources.insert(text, {channel, id}); });
    }
    // Both observers are replaced by empty ones before the members go, since a line logged later
    // would otherwise be appended to a destroyed list. A second catcher that ends while this one
    // lives would switch this one off too, so a test holds one at a time.
    ~LogCatcher() {
        uilog::setObserverForTesting({});
        uilog::setHandlerObserverForTesting({});
    }
    // Matches a part of a line, so the caller need not know what the logger puts around the
    // message. It proves that the text was logged, not how often.
    bool has(const QString& part) const {
        for (const QString& l : lines)
            if (l.contains(part)) return true;
        return false;
    }
};

}  // namespace

// Runs the tree through QtTest, which calls the private slots in order and feeds a slot from the
// slot of the same name ending in _data. Tests build their own fixture or bare items, so tree
// state does not pass between them. The icon pack, the singletons and the settings database do
// last for the whole run, and a test that changes them changes what later tests see.
class TestTreeModel : public QObject {
    Q_OBJECT
    QTemporaryDir m_pack;

private slots:
    // Writes the icon files before the first test asks a model for a decoration. A failure here
    // makes QtTest skip the test functions, so a missing temporary folder does not appear as a
    // series of wrong colours.
    void initTestCase() {
        QVERIFY(m_pack.isValid());
        writeIconPack(m_pack.path(), iconNames());
    }
    // Runs once after the last test. The singletons go first and the settings database after them,
    // so the database still exists while they are destroyed.
    void cleanupTestCase() {
        SingletonBase::destroyAll();
        SettingsDatabase::destroy();
    }

    // ---- items
    void itemChildAndRow() {
        // appendChild puts an item into the child list but does not tell the item about its
        // parent, which is why setParent follows. Level and detaching depend on that second call.
        TreeItem root(0, Server, QStringLiteral("root"), {}, false);
        auto* server = new TreeItem(0, Server, QStringLiteral("s"), {}, false);
        root.appendChild(server, 0);
        server->setParent(&root);
        // With one child, row 0 is the valid row. One below and one above it give null instead of
        // an out-of-range access.
        QCOMPARE(root.child(-1), nullptr);
        QCOMPARE(root.child(1), nullptr);
        // An item without a parent reports row 0 and level -1. Its direct children are therefore
        // at level 0, which makes the server row the top visible level.
        QCOMPARE(root.row(), 0);
        QCOMPARE(root.level(), -1);
        QCOMPARE(server->level(), 0);
        LogCatcher log;
        auto* a = new TreeItem(1, Channel, QStringLiteral("a"), {}, false);
        auto* b = new TreeItem(2, Channel, QStringLiteral("b"), {}, false);
        // Row 0 equals the child count of the empty server, so this is a plain append at the end
        // and logs nothing.
        server->appendChild(a, 0);
        QVERIFY(log.lines.isEmpty());
        // With one child the valid rows are 0 and 1. Row 2 is logged, yet the item is not lost: it
        // goes to the end and is found at row 1 afterwards.
        server->appendChild(b, 2);  // child count + 1
        QVERIFY(log.has(QStringLiteral("Invalid item/row in appendChild: row: 2, child size: 1")));
        QCOMPARE(server->child(1), b);
        server->appendChild(nullptr, 0);
        QVERIFY(log.has(QStringLiteral("No item in appendChild")));
        // Takes the server out while it still lists a and b, which stay valid after that and are
        // freed by hand.
        root.removeChildren(0, 1);  // deletes the server; a and b are not owned by it
        delete a;
        delete b;
    }

    // A broken invariant names its expression; where it broke follows
    // "failed at" (the file and line), and the item stays as it was.
    void itemAssertions_data() {
        // The rows break one term of the check at a time on a root with one child. Row 1 and count
        // 1 give 2, more than 1. Row -1 and count 1 give 0, which passes the sum and is stopped by
        // the test on row. Row 0 and count -1 give -1, which also passes the sum and is stopped by
        // the test on count.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expression");
        QTest::newRow("past the end") << 1 << 1 << "row + count <= getChildCount() && row >= 0 && count >= 0";
        QTest::newRow("negative row") << -1 << 1 << "row + count <= getChildCount() && row >= 0 && count >= 0";
        QTest::newRow("negative count") << 0 << -1 << "row + count <= getChildCount() && row >= 0 && count >= 0";
        // Row and count are not used here. The expression itself selects the other action in the
        // test, detaching an item that has no parent.
        QTest::newRow("detached without parent") << 0 << 0 << "m_pParentItem != 0";
    }
    void itemAssertions() {
        QFETCH(int, row);
        QFETCH(int, count);
        QFETCH(QString, expression);
        TreeItem root(0, Server, QStringLiteral("root"), {}, false);
        auto* child = new TreeItem(1, Channel, QStringLiteral("a"), {}, false);
        root.appendChild(child, 0);
        LogCatcher log;
        if (expression == QStringLiteral("m_pParentItem != 0"))
            child->detachFromParent();  // never given its parent
        else
            root.removeChildren(row, count);
        // Exactly one line is expected: a failed check reports once and the call ends there,
        // without a second complaint from code further down.
        QCOMPARE(log.lines.size(), 1);
        QVERIFY2(uilog::isAssertionLineOf(log.lines.first(), expression, QStringLiteral("client/clientui/UI_qt/treeitem")),
                 qPrintable(log.lines.first()));
        // The failed call must leave the list alone, so the count and the very same pointer are
        // checked, not just an item with an equal name.
        QCOMPARE(root.getChildCount(), 1);
        QCOMPARE(root.child(0), child);
        root.removeChildren(0, 1);  // the root does not own its children
    }

    // The tree's failed checks name the item, the model and the delegate by
    // their own paths, whatever folder holds the files.
    void treeAssertionSources_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("path");
        // Of these three cases, the model one is the one that needs the channel and client built
        // by the test. The item and delegate cases bring their own objects.
        QTest::newRow("item") << "item" << "m_pParentItem != 0" << "client/clientui/UI_qt/treeitem";
        QTest::newRow("model: a channel deleted with its clients")
            << "model" << "item->getChildCount() == 0" << "client/clientui/UI_qt/treemodel";
        QTest::newRow("delegate: editor data for no row")
            << "delegate" << "index.isValid()" << "client/clientui/UI_qt/treedelegate";
    }
    void treeAssertionSources() {
        QFETCH(QString, where);
        QFETCH(QString, expression);
        QFETCH(QString, path);
        ModelFixture f;
        f.channel(1, 0, QStringLiteral("Lobby"));
        f.client(10, 1, QStringLiteral("bob"));
        LogCatcher log;
        if (where == QLatin1String("item")) {
            TreeItem detached(2, Channel, QStringLiteral("a"), {}, false);
            detached.detachFromParent();
        } else if (where == QLatin1String("model")) {
            // Channel 1 still holds client 10, so the check that a channel has no children left
            // fails. The removal goes on all the same, as the removals test shows.
            f.model->delChannel(1);
        } else {
            TreeDelegate delegate(&f.view);
            QLineEdit editor;
            // An index built by default belongs to no row and is invalid, so the delegate must
            // report it and not read through it.
            delegate.setEditorData(&editor, QModelIndex());
        }
        // Lines with another expression may appear as well and are passed over. What counts is
        // that the expected check failed once and named the right source path.
        QStringList found;
        for (const QString& l : log.lines)
            if (uilog::isAssertionLineOf(l, expression)) found << l;
        QCOMPARE(found.size(), 1);
        QVERIFY2(uilog::isAssertionLineOf(found.first(), expression, path), qPrintable(found.first()));
    }

    // Builds three levels by hand, without a model: top, mid below it, and a client below mid. As
    // top has no parent and stands at level -1, mid is at 0 and the client at 1.
    void itemQueries() {
        TreeItem top(1, Channel, QStringLiteral("top"), {}, false);
        auto* mid = new TreeItem(2, Channel, QStringLiteral("mid"), {}, false);
        auto* client = new TreeItem(3, Client, QStringLiteral("c"), QStringLiteral("u"), false);
        top.appendChild(mid, 0);
        mid->setParent(&top);
        mid->appendChild(client, 0);
        client->setParent(mid);
        // containsClients searches the whole subtree, while hasClients looks at direct children.
        // The client is two levels below top, so the two answers differ here.
        QVERIFY(top.containsClients());
        QVERIFY(!top.hasClients());
        QVERIFY(top.hasSubChannels());
        QCOMPARE(mid->getClientCount(), 1);
        QCOMPARE(client->level(), 1);
        top.setPermanent(true);
        top.setDefault(true);
        top.setPassword(true);
        // The words are joined with commas for the flags that are set. An item that is not a
        // channel gives an empty text whatever its flags.
        QCOMPARE(top.getChannelTypeText(), QStringLiteral("Permanent, Default, Password"));
        QCOMPARE(client->getChannelTypeText(), QString());
        bool first = true;
        // findItemAbove returns null in two different cases, and the flag tells them apart. Item 2
        // is the first in the list, so nothing is above it and the flag is true. Item 99 is not in
        // the list at all, and the flag becomes false.
        QCOMPARE(TreeItem::findItemAbove(top.children(), 2, &first), nullptr);
        QVERIFY(first);
        QCOMPARE(TreeItem::findItemAbove(top.children(), 99, &first), nullptr);
        QVERIFY(!first);
        // The items are freed from the bottom up and by hand, because destroying the parent on the
        // stack does not free its children.
        delete client;
        delete mid;
        // A detached item belongs to no view, so the caller owns it and must delete it.
        auto* detached = TreeItem::createDetached(5, Client, QStringLiteral("x"), QStringLiteral("u"));
        QVERIFY(!detached->isInView());
        QCOMPARE(detached->getDescriptionState(), 2);
        delete detached;
    }

    // The icons start at (100, 2) and (120, 2). A 16 pixel square from (120, 2) reaches 120 + 15 =
    // 135 and 2 + 15 = 17, so the point (135, 17) is its last pixel and must still hit. The first
    // icon ends at x 115 and cannot match.
    void itemIconAt() {
        TreeItem item(1, Client, QStringLiteral("c"), {}, false);
        item.setIconPosition({IconTalker, 100, 2, 3});
        item.setIconPosition({IconRequestTalkPower, 120, 2, 3});
        const TreeIconPosition hit = item.iconAt(QPoint(135, 17));  // edge included
        QCOMPARE(hit.kind, int(IconRequestTalkPower));
        QCOMPARE(hit.hover, 3);
        const TreeIconPosition none = item.iconAt(QPoint(50, 50));
        QCOMPARE(none, (TreeIconPosition{IconNone, 0, 0, 0}));
        // Read after both lookups. The hit returned a hover value of 3, but the entries kept in
        // the item now hold 0, so the returned copy is the place to read it from.
        const auto positions = item.getIconPositions();
        QCOMPARE(positions.size(), 2);
        for (const TreeIconPosition& p : positions) QCOMPARE(p.hover, 0);
    }

    // ---- order and structure
    void clientOrder() {
        // Clients with talk power 50 come before bob with 10, although bob was added first. In the
        // second channel the names differ by case alone and the capital form comes first, although
        // it was added last. The result thus depends on the values and not on the order of
        // arrival.
        ModelFixture f;
        f.channel(1, 0, QStringLiteral("Lobby"));
        f.client(10, 1, QStringLiteral("bob"), 10);
        f.client(11, 1, QStringLiteral("Alice"), 50, true);
        f.client(12, 1, QStringLiteral("alice"), 50);
        QCOMPARE(f.childNames(1), (QStringList{"Alice", "alice", "bob"}));
        f.channel(2, 0, QStringLiteral("Other"));
        f.client(13, 2, QStringLiteral("alice"));
        f.client(14, 2, QStringLiteral("Alice"));
        QCOMPARE(f.childNames(2), (QStringList{"Alice", "alice"}));
    }

    void channelOrder_data() {
        QTest::addColumn<bool>("clientsAfter");
        QTest::addColumn<int>("row");
        // The parent holds two clients, A and B. With clients first they take rows 0 and 1 and the
        // first channel row is 2; with clients after, the channels start at row 0.
        QTest::newRow("clients first") << false << 2;
        QTest::newRow("clients after") << true << 0;
    }
    void channelOrder() {
        QFETCH(bool, clientsAfter);
        QFETCH(int, row);
        ModelFixture f;
        // The layout is set before anything is added, so the rows below come from insertion and
        // not from a later reordering.
        f.model->resetModel(clientsAfter);
        f.channel(1, 0, QStringLiteral("Lobby"));
        f.client(10, 1, QStringLiteral("A"));
        f.client(11, 1, QStringLiteral("B"));
        TreeItem* sub = f.channel(2, 1, QStringLiteral("Sub"));
        QCOMPARE(sub->row(), row);
        // An order naming an unknown channel: first channel row.
        TreeItem* sub2 = f.channel(3, 1, QStringLiteral("Sub2"), 999);
        QCOMPARE(sub2->row(), row);
        // Sub2 has pushed Sub one row down, so Sub's row is read again here. With clients first
        // the rows are then Sub2 at 2, Sub at 3 and Sub3 at 4.
        TreeItem* sub3 = f.channel(4, 1, QStringLiteral("Sub3"), 2);
        QCOMPARE(sub3->row(), sub->row() + 1);
        // An order naming a channel under another parent (the top-level
        // channel 7 sits at row 2 there) counts as unknown too: the new
        // channel stays in its own parent's channel block, at its first row.
        f.channel(6, 0, QStringLiteral("Top2"), 1);
        f.channel(7, 0, QStringLiteral("Top3"), 6);
        QCOMPARE(f.model->getChannelItem(7)->row(), 2);
        // Channel 7 exists, but its row 2 counts the server's children. Used as a position under
        // Lobby it would put the new channel at row 3, while 2 or 0 is expected, depending on the
        // layout.
        TreeItem* stray = f.channel(8, 1, QStringLiteral("Stray"), 7);
        QVERIFY(stray);
        QCOMPARE(stray->getParent(), f.model->getChannelItem(1));
        QCOMPARE(stray->row(), row);
        // A move whose order names such a channel: the same place.
        f.lib.setInt(KChannel, 4, channel_order, 7);
        // moveTreeItem has no parameter for the order. It takes it from the library, so the
        // variable must be set before the call. The parent stays the same here and only the place
        // among its channels changes.
        f.model->moveTreeItem(4, 1, Channel);
        QCOMPARE(sub3->getParent(), f.model->getChannelItem(1));
        QCOMPARE(sub3->row(), row);
    }

    void addItemRefusals() {
        ModelFixture f;
        LogCatcher log;
        f.channel(1, 0, QStringLiteral("Lobby"));
        // The spy starts after Lobby was added, so that channel is not part of the count.
        QSignalSpy added(f.model.get(), &TreeModel::treeItemAdded);
        // addItem takes over the item it is given even when it refuses it, so the caller must not
        // delete it or use it afterwards.
        f.model->addItem(0, new TreeItem(1, Channel, QStringLiteral("dup"), {}, false));
        QVERIFY(log.has(QStringLiteral("Already in use cID in addItem, cID was: 1")));
        f.client(5, 1, QStringLiteral("c"));
        f.model->addItem(1, new TreeItem(5, Client, QStringLiteral("dup"), {}, false));
        QVERIFY(log.has(QStringLiteral("Already in use clID in addItem, clID was: 5")));
        // The id 9 is free. The refusal comes from the parent 77, which is not in the tree.
        f.model->addItem(77, new TreeItem(9, Channel, QStringLiteral("orphan"), {}, false));
        QVERIFY(log.has(QStringLiteral("Invalid channelParentID in addItem, channelParentID was: 77")));
        QCOMPARE(added.count(), 1);  // only the first client
        // The refused duplicate must not replace the entry for id 1. The count of 1 also shows
        // that the server item, reachable as channel 0, is not counted as a channel.
        QCOMPARE(f.model->getChannelItem(1)->getName(), QStringLiteral("Lobby"));
        QCOMPARE(f.model->getChannelCount(), 1);
        // The refused items were freed (LeakSanitizer checks).
    }

    // The model's lines name the connection they belong to (the fixture's
    // view has handler id 1), so a log of several tabs tells the servers apart.
    void modelLinesCarryTheirConnection() {
        ModelFixture f;
        LogCatcher log;
        f.model->delChannel(999);
        f.model->getAllClientsOfChannel(999);
        // Both checks answer false for a null item, so a caller cannot take a missing channel for
        // a subscribed one.
        QVERIFY(!f.model->checkAllSubchannelsSubscribed(nullptr));
        QVERIFY(!f.model->checkPartiallySubchannelsSubscribed(nullptr));
        const QStringList expected{QStringLiteral("Invalid cID in delChannel"),
                                   QStringLiteral("TreeModel::getAllClientsOfChannel(): Failed to get channel item"),
                                   QStringLiteral("checkAllSubchannelsSubscribed: Failed to get channel item"),
                                   QStringLiteral("checkPartiallySubchannelsSubscribed: Failed to get channel item")};
        for (const QString& text : expected) {
            // Checked first, because value() on a missing key gives an empty pair and the failure
            // would then not name the missing line.
            QVERIFY2(log.sources.contains(text), qPrintable(text));
            QCOMPARE(log.sources.value(text).first, QStringLiteral("TreeModel"));
            QCOMPARE(log.sources.value(text).second, 1ULL);
        }
    }

    void removals() {
        ModelFixture f;
        LogCatcher log;
        // An unknown client id is passed over in silence, while an unknown channel id is logged.
        // Code that removes a client twice therefore leaves no trace in the log.
        f.model->removeClient(999);
        QVERIFY(log.lines.isEmpty());
        f.model->delChannel(999);
        QVERIFY(log.has(QStringLiteral("Invalid cID in delChannel")));
        // The server item's key is no channel: the tree keeps its server row
        // and still takes channels.
        log.lines.clear();
        f.model->delChannel(0);
        QVERIFY(log.has(QStringLiteral("Invalid cID in delChannel")));
        QVERIFY(f.model->getChannelItem(0));
        QCOMPARE(f.model->rowCount(), 1);
        f.channel(1, 0, QStringLiteral("A"));
        f.channel(2, 1, QStringLiteral("B"));
        f.client(10, 2, QStringLiteral("x"));
        f.client(11, 1, QStringLiteral("y"));
        // Lists direct clients only: client 10 sits in the subchannel 2 and is missing from the
        // answer for channel 1.
        QCOMPARE(f.model->getAllClientsOfChannel(1), (QList<anyID>{11}));
        QSignalSpy deleted(f.model.get(), &TreeModel::treeItemDeleted);
        // A channel with children: its descendants leave the indexes too.
        f.model->delChannel(1);
        // The four notices are channels 1 and 2 and clients 10 and 11. Receivers hear of
        // descendants too, so they can drop pointers they keep for them.
        QCOMPARE(deleted.count(), 4);
        QCOMPARE(f.model->getChannelItem(2), nullptr);
        QCOMPARE(f.model->getClientItem(10), nullptr);
        QCOMPARE(f.model->getClientItem(11), nullptr);
        QCOMPARE(f.model->getChannelCount(), 0);
        QCOMPARE(f.model->rowCount(f.model->index(0, 0)), 0);
    }

    // A move of the server item (channel id 0, as a server may report it)
    // is announced and then refused with a log line; the tree stays as it is.
    void moveOfServerItemIsRefused() {
        ModelFixture f;
        f.channel(1, 0, QStringLiteral("A"));
        LogCatcher log;
        QSignalSpy moving(f.model.get(), &TreeModel::treeItemMoving);
        // The target is a channel below the server item. Carried out, the move would make the
        // server a child of its own child and cut both off from the root.
        f.model->moveTreeItem(0, 1, Channel);
        QCOMPARE(moving.count(), 1);
        QCOMPARE(moving.at(0).at(0).value<TreeItem*>(), f.model->getChannelItem(0));
        QVERIFY(log.has(QStringLiteral("Invalid item in resortChannel")));
        QCOMPARE(f.model->rowCount(), 1);
        // Parents are compared in both directions of the refused move: the channel still hangs
        // under the server and the server under the invisible root.
        QCOMPARE(f.model->getChannelItem(1)->getParent(), f.model->getChannelItem(0));
        QCOMPARE(f.model->getChannelItem(0)->getParent(), f.model->rootItem());
    }

    void resetModelReorders() {
        ModelFixture f;
        f.channel(1, 0, QStringLiteral("P"));
        f.client(10, 1, QStringLiteral("C1"), 20);
        f.client(11, 1, QStringLiteral("C2"), 10);
        f.channel(2, 1, QStringLiteral("S1"));
        f.channel(3, 1, QStringLiteral("S2"), 2);
        QCOMPARE(f.childNames(1), (QStringList{"C1", "C2", "S1", "S2"}));
        // The two blocks change places while the order inside them stays: C1 with talk power 20
        // before C2 with 10, and S2 after S1 as its order says. Switching back restores the first
        // list exactly.
        f.model->resetModel(true);
        QCOMPARE(f.childNames(1), (QStringList{"S1", "S2", "C1", "C2"}));
        f.model->resetModel(false);
        QCOMPARE(f.childNames(1), (QStringList{"C1", "C2", "S1", "S2"}));
    }

    void refreshWhileEditing() {
        ModelFixture f;
        f.channel(1, 0, QStringLiteral("A"));
        TreeItem* c = f.client(10, 1, QStringLiteral("x"));
        QSignalSpy changed(f.model.get(), &QAbstractItemModel::dataChanged);
        // Naming a client here holds back its refreshes while its name is being edited. A
        // dataChanged signal would make an item view load the stored text into the open editor and
        // overwrite what was typed.
        f.model->onEditing(10);
        f.model->refreshClient(c);
        QCOMPARE(changed.count(), 0);
        // Zero ends the editing state. The refresh held back earlier is dropped and not sent late,
        // as the count after the next refresh is 1 and not 2.
        f.model->onEditing(0);
        f.model->refreshClient(c);
        QCOMPARE(changed.count(), 1);
    }

    void expandStates() {
        // A fixture built with false has no server row. With nothing to expand, the signal must
        // stay away instead of carrying an empty list.
        ModelFixture empty(false);
        QSignalSpy spy(empty.model.get(), &TreeModel::expandCollapseAllChannels);
        empty.model->refreshExpandState();
        QCOMPARE(spy.count(), 0);
        ModelFixture f;
        f.channel(1, 0, QStringLiteral("A"))->setExpanded(true);
        f.model->saveExpandStates();
        // Collapsing everything after the save makes the test meaningful: the channel can be
        // expanded again only through the saved state.
        f.model->setAllChannelsExpanded(false);
        f.model->applyPendingExpandStates();
        QVERIFY(f.model->getChannelItem(1)->isExpanded());
        QSignalSpy all(f.model.get(), &TreeModel::expandCollapseAllChannels);
        f.model->refreshExpandState();
        QCOMPARE(all.count(), 1);
        // The signal carries a pointer to a list on the heap, and whoever receives it deletes it.
        // Nothing else takes it here, so the test does. The tree has the server and one channel,
        // hence two entries.
        auto* list = all.first().first().value<QList<QModelIndex>*>();
        QCOMPARE(list->size(), 2);
        delete list;
    }

    void serverAddress_data() {
        QTest::addColumn<quint16>("port");
        QTest::addColumn<QString>("expected");
        // Port 9987 is left out of the address and any other port is appended after a colon, as
        // the next row shows with 9988.
        QTest::newRow("default port") << quint16(9987) << QStringLiteral("host.example");
        QTest::newRow("other port") << quint16(9988) << QStringLiteral("host.example:9988");
    }
    void serverAddress() {
        QFETCH(quint16, port);
        QFETCH(QString, expected);
        ModelFixture f;
        f.model->setServerAddress(QStringLiteral("host.example"), port);
        QCOMPARE(f.model->serverAddress(), expected);
    }

    void clearResets() {
        ModelFixture f;
        f.channel(1, 0, QStringLiteral("A"));
        f.client(10, 1, QStringLiteral("x"));
        QSignalSpy aboutToReset(f.model.get(), &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy deleted(f.model.get(), &TreeModel::treeItemDeleted);
        // The view must hear the reset before any item is gone.
        bool itemsStillThere = false;
        // A signal spy records that a signal came but not the state of the model at that moment.
        // This slot runs during the emission and looks the channel up while the reset is being
        // announced.
        const auto c = connect(f.model.get(), &QAbstractItemModel::modelAboutToBeReset, this,
                               [&] { itemsStillThere = f.model->getChannelItem(1) != nullptr; });
        f.model->clear(true);
        // The slot writes to a local variable that is destroyed before the fixture, so the
        // connection ends as soon as the call under test is done.
        disconnect(c);
        QVERIFY(itemsStillThere);
        QCOMPARE(aboutToReset.count(), 1);
        // Two notices, for the channel and its client. The server row goes as well, as the row
        // count of 0 shows, but without a notice of its own.
        QCOMPARE(deleted.count(), 2);
        QCOMPARE(f.model->rowCount(), 0);
        f.model->addServer(QStringLiteral("again"));
        QCOMPARE(f.model->rowCount(), 1);
    }

    // ---- display data
    void channelIcon_data() {
        QTest::addColumn<int>("isPrivate");
        QTest::addColumn<int>("maxClients");
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("password");
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<int>("subscribed");
        QTest::addColumn<QString>("icon");
        // Rows set several states at once to fix which one wins. Private beats full and password
        // and has no subscribed form. A limit of 0 counts as full even when the item is not marked
        // so, while -1 sets no limit.
        QTest::newRow("private") << 1 << -1 << true << true << false << 1 << "16x16_channel_private.png";
        QTest::newRow("max 0 is red even empty") << 0 << 0 << false << false << false << 0 << "16x16_channel_red.png";
        QTest::newRow("full subscribed") << 0 << -1 << true << false << false << 1 << "16x16_channel_red_subscribed.png";
        QTest::newRow("password") << 0 << -1 << false << true << false << 0 << "16x16_channel_yellow.png";
        // A remembered password turns the yellow icon into the green one, because the user can
        // enter without being asked. The subscribed form is then chosen as for a plain channel.
        QTest::newRow("password remembered subscribed")
            << 0 << -1 << false << true << true << 1 << "16x16_channel_green_subscribed.png";
        QTest::newRow("plain") << 0 << -1 << false << false << false << 0 << "16x16_channel_green.png";
    }
    void channelIcon() {
        QFETCH(int, isPrivate);
        QFETCH(int, maxClients);
        QFETCH(bool, full);
        QFETCH(bool, password);
        QFETCH(bool, remembered);
        QFETCH(int, subscribed);
        QFETCH(QString, icon);
        ModelFixture f;
        TreeItem* c = f.channel(1, 0, QStringLiteral("A"));
        // The icon draws on two sources: these three values come from the library, and the three
        // flags below are kept in the item. Both must be set before data() is asked.
        f.lib.setInt(KChannel, 1, channel_flag_private, isPrivate);
        f.lib.setInt(KChannel, 1, channel_maxclients, maxClients);
        f.lib.setInt(KChannel, 1, channel_flag_are_subscribed, subscribed);
        c->setFull(full);
        c->setPassword(password);
        c->setPasswordRemembered(remembered);
        QCOMPARE(iconColour(f.model->data(f.model->indexOf(c), Qt::DecorationRole)), colourOf(icon));
    }

    void clientIcon_data() {
        QTest::addColumn<QList<int>>("values");  // type, is_muted, in_muted, away, out_muted, in_hw, out_hw
        QTest::addColumn<bool>("talking");
        QTest::addColumn<bool>("whispering");
        QTest::addColumn<int>("talkPower");  // against a channel needing 50
        QTest::addColumn<QString>("icon");
        using L = QList<int>;
        // Rows combine a state with weaker ones to pin the order of the checks. Being muted
        // locally hides talking, and away hides both talking and a muted input.
        QTest::newRow("query") << L{1, 0, 0, 0, 0, 1, 1} << false << false << 0 << "16x16_connect.png";
        QTest::newRow("muted locally") << L{0, 1, 0, 0, 0, 1, 1} << true << false << 0 << "16x16_input_muted_local.png";
        QTest::newRow("talking") << L{0, 0, 0, 0, 0, 1, 1} << true << false << 0 << "16x16_player_on.png";
        QTest::newRow("away and talking") << L{0, 0, 0, 1, 0, 1, 1} << true << false << 0 << "16x16_away.png";
        QTest::newRow("away talking input muted") << L{0, 0, 1, 1, 0, 1, 1} << true << false << 0 << "16x16_away.png";
        // Output states outrank input states. With the input hardware off, muted output is still
        // what shows. If the output hardware is off as well, that outranks the muted output.
        QTest::newRow("input hw off, output muted")
            << L{0, 0, 0, 0, 1, 0, 1} << false << false << 0 << "16x16_output_muted.png";
        QTest::newRow("both hw off, output muted")
            << L{0, 0, 0, 0, 1, 0, 0} << false << false << 0 << "16x16_hardware_output_muted.png";
        QTest::newRow("input hw off") << L{0, 0, 0, 0, 0, 0, 1} << false << false << 0 << "16x16_hardware_input_muted.png";
        QTest::newRow("input muted") << L{0, 0, 1, 0, 0, 1, 1} << false << false << 0 << "16x16_input_muted.png";
        // The channel needs 50. A whisperer with 50 gets the whisper icon, so equal power is
        // enough. With 10 the whisper is ignored and the icon falls back to plain talking or
        // silence.
        QTest::newRow("whisper with power") << L{0, 0, 0, 0, 0, 1, 1} << true << true << 50 << "16x16_player_whisper.png";
        QTest::newRow("whisper without power talking")
            << L{0, 0, 0, 0, 0, 1, 1} << true << true << 10 << "16x16_player_on.png";
        QTest::newRow("whisper without power silent")
            << L{0, 0, 0, 0, 0, 1, 1} << false << true << 10 << "16x16_player_off.png";
        QTest::newRow("idle") << L{0, 0, 0, 0, 0, 1, 1} << false << false << 0 << "16x16_player_off.png";
    }
    void clientIcon() {
        QFETCH(QList<int>, values);
        QFETCH(bool, talking);
        QFETCH(bool, whispering);
        QFETCH(int, talkPower);
        QFETCH(QString, icon);
        ModelFixture f;
        f.channel(1, 0, QStringLiteral("A"));
        f.lib.setInt(KChannel, 1, channel_needed_talk_power, 50);
        TreeItem* c = f.client(10, 1, QStringLiteral("x"));
        // The sequence must match the order of the numbers in the data rows, because the loop
        // pairs them by position.
        const int props[] = {client_type, client_is_muted, client_input_muted, client_away,
                             client_output_muted, client_input_hardware, client_output_hardware};
        for (int i = 0; i < 7; ++i) f.lib.setInt(KClient, 10, props[i], values.at(i));
        f.lib.setInt(KClient, 10, client_talk_power, talkPower);
        c->setTalking(talking);
        c->setWhispering(whispering);
        QCOMPARE(iconColour(f.model->data(f.model->indexOf(c), Qt::DecorationRole)), colourOf(icon));
    }

    // One switch for badge and status icon: the design options change the
    // delegate's at once, and a model built before must follow it, or a
    // commander shows both the badge and the lamp, or neither.
    void commanderLampFollowsTheDesignSwitch_data() {
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::addColumn<bool>("talking");
        QTest::addColumn<QString>("icon");
        QTest::newRow("switched off") << true << false << false << "16x16_player_off.png";
        QTest::newRow("switched off, talking") << true << false << true << "16x16_player_on.png";
        QTest::newRow("switched on") << false << true << false << "16x16_player_commander_off.png";
        QTest::newRow("switched on, talking") << false << true << true << "16x16_player_commander_on.png";
    }
    void commanderLampFollowsTheDesignSwitch() {
        QFETCH(bool, before);
        QFETCH(bool, after);
        QFETCH(bool, talking);
        QFETCH(QString, icon);
        // Stored before the fixture is built, so the model starts out with the old value and has
        // to follow the change made below.
        SettingsDatabase::instance()->setValue(QStringLiteral("Application"), QStringLiteral("CommanderIconAsLamp"), before);
        ModelFixture f;
        f.channel(1, 0, QStringLiteral("A"));
        TreeItem* c = f.client(10, 1, QStringLiteral("x"));
        // With either hardware flag off, the hardware icons from clientIcon would take the place
        // of the player icon and hide what is tested here.
        f.lib.setInt(KClient, 10, client_input_hardware, 1);
        f.lib.setInt(KClient, 10, client_output_hardware, 1);
        f.lib.setInt(KClient, 10, client_is_channel_commander, 1);
        c->setTalking(talking);
        // As the design page applies it: stored, then the trees' switch.
        SettingsDatabase::instance()->setValue(QStringLiteral("Application"), QStringLiteral("CommanderIconAsLamp"), after);
        TreeDelegate::setCommanderIconAsLamp(after);
        QCOMPARE(iconColour(f.model->data(f.model->indexOf(c), Qt::DecorationRole)), colourOf(icon));
        // The database lives until cleanupTestCase and the delegate's switch is set by a static
        // call, so neither goes away with the fixture. Tests that run later read the value left
        // here.
        SettingsDatabase::instance()->setValue(QStringLiteral("Application"), QStringLiteral("CommanderIconAsLamp"), true);
        TreeDelegate::setCommanderIconAsLamp(true);
    }

    void clientQueryErrors() {
        ModelFixture f;
        LogCatcher log;
        f.channel(1, 0, QStringLiteral("A"));
        TreeItem* c = f.client(10, 1, QStringLiteral("x"));
        // This error gives no decoration and no log line. It is tested before the other error
        // because the catcher keeps its lines, and a line from the other case would spoil the
        // negative check.
        f.lib.setError(KClient, 10, client_type, 0x0702);
        QVERIFY(!f.model->data(f.model->indexOf(c), Qt::DecorationRole).isValid());
        QVERIFY(!log.has(QStringLiteral("Error querying client data")));
        f.lib.setError(KClient, 10, client_type, 0x0001);
        QVERIFY(!f.model->data(f.model->indexOf(c), Qt::DecorationRole).isValid());
        // The error number appears in decimal after the message, and the caller still gets an
        // invalid variant and not a stale icon.
        QVERIFY(log.has(QStringLiteral("Error querying client data: 1")));
    }

    void clientText_data() {
        QTest::addColumn<QString>("awayMessage");
        QTest::addColumn<QString>("expected");
        // Up to 24 characters are shown whole. A message of 25 is cut to its first 22 characters
        // and three dots are added.
        QTest::newRow("24 whole") << QString(24, QLatin1Char('m')) << QStringLiteral("bob [%1]").arg(QString(24, QLatin1Char('m')));
        QTest::newRow("25 cut") << QString(25, QLatin1Char('m'))
                                << QStringLiteral("bob [%1...]").arg(QString(22, QLatin1Char('m')));
        QTest::newRow("empty message") << QString() << QStringLiteral("bob");
        // Characters outside the first plane take two UTF-16 units each.
        const QString smile = QString::fromUcs4(U"\U0001F600", 1);
        // The limit counts characters and not UTF-16 units: 24 emoji take 48 units and are still
        // shown whole.
        QTest::newRow("24 emoji whole") << smile.repeated(24) << QStringLiteral("bob [%1]").arg(smile.repeated(24));
        QTest::newRow("25 emoji cut") << smile.repeated(25) << QStringLiteral("bob [%1...]").arg(smile.repeated(22));
        // Here 21 letters, one emoji and 3 letters make 25 characters, and the emoji is the 22nd.
        // A cut after 22 units would split its pair of units and leave half a character; a cut by
        // characters keeps it whole.
        QTest::newRow("cut after an emoji") << QString(21, QLatin1Char('m')) + smile + QString(3, QLatin1Char('m'))
                                            << QStringLiteral("bob [%1...]").arg(QString(21, QLatin1Char('m')) + smile);
    }
    void clientText() {
        QFETCH(QString, awayMessage);
        QFETCH(QString, expected);
        ModelFixture f;
        f.channel(1, 0, QStringLiteral("A"));
        TreeItem* c = f.client(10, 1, QStringLiteral("bob"));
        f.lib.setInt(KClient, 10, client_away, 1);
        f.lib.setString(KClient, 10, client_away_message, awayMessage);
        QCOMPARE(f.model->data(f.model->indexOf(c), Qt::DisplayRole).toString(), expected);
        // The client is still away with its message. Recording takes over the whole text, so the
        // away part disappears, and the colour changes with it.
        f.lib.setInt(KClient, 10, client_is_recording, 1);
        QCOMPARE(f.model->data(f.model->indexOf(c), Qt::DisplayRole).toString(), QStringLiteral("*** bob *** [RECORDING]"));
        QCOMPARE(f.model->data(f.model->indexOf(c), Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkRed));
    }

    void clientTextContactAndGroups() {
        ModelFixture f;
        FakeGroups groups;
        // The third value decides where the tag goes: with 2 it stands behind the name, with 1 in
        // front. The fourth is the sort id, used when several tags stand together.
        groups.server.insert(5, {5, QStringLiteral("VIP"), 2, 0, 0});
        groups.server.insert(6, {6, QStringLiteral("Admin"), 1, 30, 0});
        groups.server.insert(7, {7, QStringLiteral("Mod"), 1, 20, 0});
        groups.channel.insert(8, {8, QStringLiteral("Op"), 1, 0, 0});
        f.view.groups = &groups;
        auto* bob = new Contact;
        bob->info = {{QStringLiteral("uid-r")}, QStringLiteral("Bob"), 0, 0};
        f.contacts.list << bob;
        f.channel(1, 0, QStringLiteral("A"));
        // The contact must be in the list before the client is added, as it is looked up by the
        // unique identifier at that moment. The entry is checked on the next line without any
        // refresh in between.
        TreeItem* c = f.client(10, 1, QStringLiteral("robert"), 0, false, QStringLiteral("uid-r"));
        QVERIFY(c->getContactEntry());
        // The list holds an empty part, a part that is no number and the unknown group 99. These
        // are skipped without spoiling the valid group 5.
        f.lib.setString(KClient, 10, client_servergroups, QStringLiteral("5,,x,99"));
        QCOMPARE(f.model->data(f.model->indexOf(c), Qt::DisplayRole).toString(), QStringLiteral("[Bob] robert [VIP]"));
        f.lib.setInt(KClient, 10, client_channel_group_id, 8);
        f.lib.setString(KClient, 10, client_servergroups, QStringLiteral("6,7"));
        // The channel group's tag comes first, then the server groups by sort id. Mod with 20
        // precedes Admin with 30, although the client's list names Admin first.
        QCOMPARE(f.model->data(f.model->indexOf(c), Qt::DisplayRole).toString(), QStringLiteral("[Op][Mod][Admin] [Bob] robert"));
        QCOMPARE(f.model->data(f.model->indexOf(c), Qt::ForegroundRole).value<QColor>(), QColor(Qt::darkGreen));
        // This name keeps the contact's nickname but leaves out the group tags. An id that is not
        // in the tree gives an empty text.
        QCOMPARE(f.model->getClientDisplayName(10), QStringLiteral("[Bob] robert"));
        QCOMPARE(f.model->getClientDisplayName(99), QString());
    }

    // Server group tags follow the server's group order: the sort id (the
    // group id when it is 0) compared as a signed number, then the group id.
    void serverGroupTagOrder_data() {
        QTest::addColumn<int>("sortOfSeven");
        QTest::addColumn<int>("sortOfThree");
        QTest::addColumn<QString>("expected");
        // Group 3 has sort id 0, so its key is its own id 3, and 3 comes before 20.
        QTest::newRow("sort id before group id") << 20 << 0 << QStringLiteral("[Three][Seven] bob");
        // The keys are -5 and 3. Compared as unsigned numbers, -5 would be huge and go last.
        QTest::newRow("negative sort id first") << -5 << 0 << QStringLiteral("[Seven][Three] bob");
        // Group 7 has the key 3 from its sort id and group 3 has the key 3 from its id. The tie is
        // settled by the group ids, 3 before 7.
        QTest::newRow("equal keys by group id") << 3 << 0 << QStringLiteral("[Three][Seven] bob");
        QTest::newRow("both negative") << -1 << -9 << QStringLiteral("[Three][Seven] bob");
    }
    void serverGroupTagOrder() {
        QFETCH(int, sortOfSeven);
        QFETCH(int, sortOfThree);
        QFETCH(QString, expected);
        ModelFixture f;
        FakeGroups groups;
        groups.server.insert(7, {7, QStringLiteral("Seven"), 1, sortOfSeven, 0});
        groups.server.insert(3, {3, QStringLiteral("Three"), 1, sortOfThree, 0});
        f.view.groups = &groups;
        f.channel(1, 0, QStringLiteral("A"));
        TreeItem* c = f.client(10, 1, QStringLiteral("bob"));
        // The client names group 7 first. Where the expected text starts with Three, the order
        // therefore cannot come from this list.
        f.lib.setString(KClient, 10, client_servergroups, QStringLiteral("7,3"));
        QCOMPARE(f.model->data(f.model->indexOf(c), Qt::DisplayRole).toString(), expected);
    }

    void ownClientFlagsAndFont() {
        ModelFixture f;
        f.channel(1, 0, QStringLiteral("A"));
        // Client 1 is the fixture's own client. It alone may be edited and is shown in bold, while
        // other clients can still be dragged.
        TreeItem* own = f.client(1, 1, QStringLiteral("me"));
        TreeItem* other = f.client(2, 1, QStringLiteral("you"));
        QVERIFY(f.model->flags(f.model->indexOf(own)) & Qt::ItemIsEditable);
        QVERIFY(!(f.model->flags(f.model->indexOf(other)) & Qt::ItemIsEditable));
        QVERIFY(f.model->flags(f.model->indexOf(other)) & Qt::ItemIsDragEnabled);
        QVERIFY(!(f.model->flags(f.model->index(0, 0)) & Qt::ItemIsEditable));
        QCOMPARE(f.model->data(f.model->indexOf(own), Qt::FontRole).value<QFont>().weight(), QFont::Bold);
        // An invalid variant leaves the choice to the view, which then draws the row in its own
        // font.
        QVERIFY(!f.model->data(f.model->indexOf(other), Qt::FontRole).isValid());
    }

    // The structure as item views read it: the root takes drops (and, by
    // Qt's model contract, nothing else); the root and the server row always
    // offer children, a channel only its own, a client never; every row
    // edits its name as shown, with the marks that keep right-to-left text
    // in place.
    void structureAndEditRole() {
        ModelFixture empty(false);
        QCOMPARE(empty.model->flags(QModelIndex()), Qt::ItemIsDropEnabled);
        // The root claims children even while the model has no server row.
        QVERIFY(empty.model->hasChildren(QModelIndex()));

        ModelFixture f;
        const QModelIndex server = f.model->index(0, 0);
        // Asked before the first channel is added, so the answer cannot come from counting real
        // children.
        QVERIFY(f.model->hasChildren(server));
        TreeItem* a = f.channel(1, 0, QStringLiteral("A"));
        TreeItem* b = f.channel(2, 0, QStringLiteral("B"));
        const QString hebrew = QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d");
        TreeItem* c = f.client(5, 1, hebrew);
        QVERIFY(f.model->hasChildren(f.model->indexOf(a)));
        QVERIFY(!f.model->hasChildren(f.model->indexOf(b)));
        QVERIFY(!f.model->hasChildren(f.model->indexOf(c)));
        // Makes sure that marking changes this name. Without that, the next comparison would also
        // pass for a model that returns the bare name.
        QVERIFY(markTextDirection(hebrew) != hebrew);
        QCOMPARE(f.model->data(f.model->indexOf(c), Qt::EditRole).toString(), markTextDirection(hebrew));
        QCOMPARE(f.model->data(f.model->indexOf(a), Qt::EditRole).toString(), QStringLiteral("A"));
    }

    void rename_data() {
        QTest::addColumn<bool>("channel");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("calls");
        // The expected calls are those recorded by the fake library, in order. The new name is set
        // first and then flushed, since the flush is what sends it. A name that is empty after
        // trimming, or unchanged, must cause no call at all.
        QTest::newRow("channel trimmed") << true << QStringLiteral("  New  ") << QStringList{"setChannelName 1 New", "flushChannel 1"};
        QTest::newRow("channel blanks only") << true << QStringLiteral("   ") << QStringList{};
        QTest::newRow("channel empty") << true << QString() << QStringList{};
        QTest::newRow("own nickname") << false << QStringLiteral(" neo ") << QStringList{"setOwnNickname neo", "flushOwnClient"};
        QTest::newRow("own blanks only") << false << QStringLiteral("  ") << QStringList{};
        QTest::newRow("own unchanged") << false << QStringLiteral("me") << QStringList{};
    }
    void rename() {
        QFETCH(bool, channel);
        QFETCH(QString, text);
        QFETCH(QStringList, calls);
        ModelFixture f;
        TreeItem* c = f.channel(1, 0, QStringLiteral("A"));
        TreeItem* own = f.client(1, 1, QStringLiteral("me"));
        // The old nickname is put into the library as well as the item, so the unchanged case
        // holds whichever of the two the model compares with.
        f.lib.setString(KClient, 1, client_nickname, QStringLiteral("me"));
        f.lib.calls.clear();
        // The result is false even when a request was sent, because the model's own data has not
        // changed at this point. In Qt's contract, true would go together with a dataChanged
        // signal.
        QVERIFY(!f.model->setData(f.model->indexOf(channel ? c : own), text, Qt::EditRole));
        QCOMPARE(f.lib.calls, calls);
        QCOMPARE(c->getName(), QStringLiteral("A"));  // the server reports the change
    }

    void renameOtherClientIgnored() {
        ModelFixture f;
        f.channel(1, 0, QStringLiteral("A"));
        TreeItem* other = f.client(2, 1, QStringLiteral("you"));
        f.lib.calls.clear();
        // The missing editable flag stops a view from opening an editor, but setData can be called
        // without one. It therefore has to refuse foreign clients itself.
        QVERIFY(!f.model->setData(f.model->indexOf(other), QStringLiteral("hijack"), Qt::EditRole));
        QVERIFY(f.lib.calls.isEmpty());
    }

    void mimeDataFixture() {
        ModelFixture f;
        TreeItem* c = f.channel(5, 0, QStringLiteral("Lobby"));
        TreeItem* cl = f.client(7, 5, QStringLiteral("Bob"), 0, false, QStringLiteral("abc="));
        // mimeData hands over a new object that the caller owns, so the pointer goes straight into
        // a smart pointer.
        std::unique_ptr<QMimeData> mime(f.model->mimeData({f.model->indexOf(c), f.model->indexOf(cl)}));
        const QByteArray expected = QByteArray::fromHex(
            "0000000000000005" "0000000a" "004c006f00620062" "0079" "ffffffff"
            "0000000000000007" "00000006" "0042006f0062" "00000008" "0061006200630" "03d");
        // The record is pinned byte for byte, and compared as hex so that a failure prints both
        // sides readably. The round trip below would still pass if writer and reader changed
        // together; this line would not.
        QCOMPARE(mime->data(QStringLiteral("vmx/treeitem")).toHex(), expected.toHex());
        // A drop target can tell from these two formats what is inside without decoding the
        // record. The mixed selection carries both, and the server row further down carries
        // neither.
        QVERIFY(mime->hasFormat(QStringLiteral("vmx/treeitem_client")));
        QVERIFY(mime->hasFormat(QStringLiteral("vmx/treeitem_channel")));
        const QList<ClientMimeItem> back = decodeClientMimeData(mime.get());
        // The decoder returns the channel as well as the client, in the order of the selection.
        // That is why Bob is at index 1.
        QCOMPARE(back.size(), 2);
        QCOMPARE(back.at(1), (ClientMimeItem{7, QStringLiteral("Bob"), QStringLiteral("abc=")}));
        std::unique_ptr<QMimeData> server(f.model->mimeData({f.model->index(0, 0)}));
        QVERIFY(!server->hasFormat(QStringLiteral("vmx/treeitem_client")));
        QVERIFY(!server->hasFormat(QStringLiteral("vmx/treeitem_channel")));
        QCOMPARE(f.model->mimeData({}), nullptr);
    }

    // ---- spacers, paths, families
    void spacers_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("permanent");
        QTest::addColumn<bool>("spacer");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QString>("text");
        // The letter before the word spacer selects the alignment: c gives 1, r gives 2, a star
        // gives 3 and no letter gives 0. The text is what follows the closing bracket. Characters
        // between the word and the bracket, like the 0 in the next row, are accepted and do not
        // show.
        QTest::newRow("centred") << "[cspacer]Lobby" << true << true << 1 << "Lobby";
        QTest::newRow("repeat") << "[*spacer0]-" << true << true << 3 << "-";
        QTest::newRow("right") << "[rspacer]x" << true << true << 2 << "x";
        QTest::newRow("plain empty") << "[spacer]" << true << true << 0 << "";
        // The word is matched with its case, must follow an opening bracket, and counts only for a
        // permanent channel. This row and the two after it break one of these conditions each.
        QTest::newRow("capital S") << "[Spacer]x" << true << false << 0 << "";
        QTest::newRow("no bracket") << "spacer]x" << true << false << 0 << "";
        QTest::newRow("not permanent") << "[cspacer]Lobby" << false << false << 0 << "";
    }
    void spacers() {
        QFETCH(QString, name);
        QFETCH(bool, permanent);
        QFETCH(bool, spacer);
        QFETCH(int, alignment);
        QFETCH(QString, text);
        ModelFixture f;
        TreeItem* c = f.channel(1, 0, name, 0, permanent);
        QCOMPARE(c->isSpacer(), spacer);
        // For a channel that is no spacer, the alignment and text in the data rows are mere
        // fillers and are not compared.
        if (spacer) {
            QCOMPARE(c->getSpacerAlignment(), alignment);
            QCOMPARE(c->getSpacerText(), text);
        }
        // The same name once more, this time permanent in each case, so nothing but the depth can
        // be the reason for the refusal.
        TreeItem* sub = f.channel(2, 1, name, 0, true);
        QVERIFY(!sub->isSpacer());  // only top-level channels
    }

    void spacerStopsOnRename() {
        ModelFixture f;
        TreeItem* c = f.channel(1, 0, QStringLiteral("[cspacer]A"), 0, true);
        QVERIFY(c->isSpacer());
        c->setName(QStringLiteral("B"));
        // setName alone changes the text of the item. The refresh is where the model works out
        // again whether the channel is a spacer, and the old spacer text has to go with the state.
        f.model->refreshChannel(c);
        QVERIFY(!c->isSpacer());
        QCOMPARE(c->getSpacerText(), QString());
    }

    void paths() {
        ModelFixture f;
        f.channel(1, 0, QStringLiteral("Games"));
        TreeItem* half = f.channel(2, 1, QStringLiteral("Half/Life"));
        f.channel(3, 0, QStringLiteral("[spacer]---"), 1, true);
        f.channel(4, 3, QStringLiteral("under spacer"));
        QCOMPARE(f.model->getChannelPath(f.model->getChannelItem(1)), QStringLiteral("Games"));
        // The slash separates the levels of a path, so one inside a name is escaped with a
        // backslash. Otherwise Half/Life would read as a channel Life below Half.
        QCOMPARE(f.model->getChannelPath(half), QStringLiteral("Games/Half\\/Life"));
        QCOMPARE(f.model->getChannelPath(uint64(99)), QString());
        // The cast picks the overload for items; the call above picks the one for ids. Both give
        // an empty path when there is no channel.
        QCOMPARE(f.model->getChannelPath(static_cast<TreeItem*>(nullptr)), QString());
        // With true, a spacer is left out together with what lies below it: two of the four
        // channels remain. With false all four are listed.
        QCOMPARE(f.model->collectChannelNames(nullptr, QString(), true), (QStringList{"Games", "Games/Half\\/Life"}));
        QCOMPARE(f.model->collectChannelNames(nullptr, QString(), false).size(), 4);
        QList<uint64> ids;
        f.model->collectSubChannels(f.model->getChannelItem(0), ids);
        // The walk goes depth first, so channel 2 follows its parent 1 before 3 is reached. The
        // start item is not part of the result.
        QCOMPARE(ids, (QList<uint64>{1, 2, 3, 4}));
    }

    void subscriptions() {
        ModelFixture f;
        LogCatcher log;
        TreeItem* top = f.channel(1, 0, QStringLiteral("top"));
        f.channel(2, 1, QStringLiteral("mid"));
        f.channel(3, 2, QStringLiteral("deep"));
        f.lib.setInt(KChannel, 3, channel_flag_are_subscribed, 1);
        // Only the deepest channel is subscribed, two levels down, so the search must cover the
        // whole subtree.
        QVERIFY(f.model->checkPartiallySubchannelsSubscribed(top));
        QVERIFY(!f.model->checkAllSubchannelsSubscribed(top));
        f.lib.setInt(KChannel, 2, channel_flag_are_subscribed, 1);
        // The channel asked about is itself not subscribed. Its own flag does not matter, only the
        // flags below it do.
        QVERIFY(f.model->checkAllSubchannelsSubscribed(top));
        f.lib.setInt(KChannel, 3, channel_flag_are_subscribed, 0);
        QVERIFY(!f.model->checkAllSubchannelsSubscribed(top));
        TreeItem* onlyClients = f.channel(4, 0, QStringLiteral("clients"));
        f.client(10, 4, QStringLiteral("c"));
        // Without subchannels, nothing contradicts "all subscribed" and nothing supports "some
        // subscribed", so the answers are true and false. The client in the channel must not be
        // counted as a subchannel.
        QVERIFY(f.model->checkAllSubchannelsSubscribed(onlyClients));
        QVERIFY(!f.model->checkPartiallySubchannelsSubscribed(onlyClients));
        QVERIFY(!f.model->checkAllSubchannelsSubscribed(nullptr));
        QVERIFY(log.has(QStringLiteral("checkAllSubchannelsSubscribed: Failed to get channel item")));
        // A value that cannot be read counts as not subscribed and is logged, so an error cannot
        // make the subtree look complete.
        f.lib.setError(KChannel, 2, channel_flag_are_subscribed, 0x1);
        QVERIFY(!f.model->checkAllSubchannelsSubscribed(top));
        QVERIFY(log.has(QStringLiteral("Error querying channel variable in checking subchannel subscription")));
        QCOMPARE(f.model->countChannelsWithFlag(1), 0);
    }

    void families() {
        ModelFixture f;
        TreeItem* parent = f.channel(1, 0, QStringLiteral("p"));
        TreeItem* child = f.channel(2, 1, QStringLiteral("c"));
        f.lib.setInt(KChannel, 2, channel_flag_maxfamilyclients_inherited, 1);
        f.lib.setInt(KChannel, 1, channel_flag_maxfamilyclients_unlimited, 1);
        TreeItem* family = nullptr;
        // The child inherits its limit, so the search climbs to the parent, which is unlimited.
        // Unlimited is returned as 0 together with the channel that decided it.
        QCOMPARE(f.model->getInheritedChannelValue(child, &family), 0);
        QCOMPARE(family, parent);
        f.lib.setInt(KChannel, 1, channel_flag_maxfamilyclients_unlimited, 0);
        f.lib.setInt(KChannel, 1, channel_maxfamilyclients, 5);
        QCOMPARE(f.model->getInheritedChannelValue(child, &family), 5);
        // Climbing to the server item fails the read: no family.
        f.lib.setInt(KChannel, 1, channel_flag_maxfamilyclients_inherited, 1);
        // The value is 0 again, as in the unlimited case, so the pointer is what separates the
        // two. It still holds the parent from the call before and has to be set back to null.
        QCOMPARE(f.model->getInheritedChannelValue(child, &family), 0);
        QCOMPARE(family, nullptr);
        f.client(10, 2, QStringLiteral("a"));
        f.client(11, 2, QStringLiteral("b"));
        QCOMPARE(f.model->countFamilyClients(child), 2);
        f.model->refreshChannelTree(parent, true);
        QVERIFY(parent->isFull());
        QVERIFY(child->isFull());
    }

    // ---- contacts
    void contactAttachAndMute() {
        ModelFixture f;
        auto* friendly = new Contact;
        friendly->info = {{QStringLiteral("u1"), QStringLiteral("u1b")}, QStringLiteral("Pal"), 0, 2, true};
        f.contacts.list << friendly;
        f.channel(1, 0, QStringLiteral("A"));
        f.lib.calls.clear();
        // The contact lists two identifiers, and matching the first is enough to attach it. Adding
        // the client also starts a use of the entry, which has to be ended when the client leaves.
        TreeItem* c = f.client(10, 1, QStringLiteral("x"), 0, false, QStringLiteral("u1"));
        QVERIFY(c->getContactEntry());
        QCOMPARE(friendly->seen.value(10)->openUses, 1);
        QVERIFY(f.contacts.calls.contains(QStringLiteral("watch Pal")));
        // Automute off with the client not muted: nothing requested, no refresh.
        friendly->info.automute = false;
        QSignalSpy changed(f.model.get(), &QAbstractItemModel::dataChanged);
        f.lib.calls.clear();
        f.model->onFriendFoePropertyChanged(2, FakeContacts::ptr(friendly));
        QVERIFY(f.lib.calls.isEmpty());
        QCOMPARE(changed.count(), 0);
        // The same call with automute on now sends one mute request for the client, which shows
        // that the silence before came from the setting and not from a missing match.
        friendly->info.automute = true;
        f.model->onFriendFoePropertyChanged(2, FakeContacts::ptr(friendly));
        QCOMPARE(f.lib.calls, QStringList{QStringLiteral("mute 10")});
        // One status change, two identifiers: two notices.
        f.client(11, 1, QStringLiteral("y"), 0, false, QStringLiteral("u1b"));
        QSignalSpy info(f.model.get(), &TreeModel::updateInfoForClient);
        f.model->onFriendFoePropertyChanged(0, FakeContacts::ptr(friendly));
        // Both clients match the one contact through different identifiers, so each of them gets
        // its information refreshed.
        QCOMPARE(info.count(), 2);
        // Leaving ends the entry's use.
        f.model->removeClient(10);
        QCOMPARE(friendly->seen.value(10)->openUses, 0);
        f.model->onFriendFoeRemoved(FakeContacts::ptr(friendly));
        // The contact is going away, so the client still in the tree must drop its pointer to it.
        // The volume goes back to 0, as the modifier came from the contact.
        QCOMPARE(f.model->getClientItem(11)->getContactEntry(), nullptr);
        QVERIFY(f.lib.calls.contains(QStringLiteral("volume 11 0")));
    }

    void contactOwnClientNotMuted() {
        ModelFixture f;
        auto* me = new Contact;
        // This contact has both automute and a volume modifier, which would lead to requests for
        // another client. For the own client neither may be sent.
        me->info = {{QStringLiteral("own")}, QStringLiteral("Me"), 0, 2, true};
        me->info.haveVolumeModifier = true;
        me->info.volumeModifier = 5;
        f.contacts.list << me;
        f.channel(1, 0, QStringLiteral("A"));
        f.lib.calls.clear();
        f.client(1, 1, QStringLiteral("me"), 0, false, QStringLiteral("own"));
        QVERIFY(f.lib.calls.isEmpty());
    }

    void volumeLimit() {
        ModelFixture f;
        auto* loud = new Contact;
        loud->info = {{QStringLiteral("a")}, QStringLiteral("Loud"), 2, 2};
        loud->info.haveVolumeModifier = true;
        loud->info.volumeModifier = 18;
        auto* fine = new Contact;
        fine->info = {{QStringLiteral("b")}, QStringLiteral("Fine"), 2, 2};
        fine->info.haveVolumeModifier = true;
        fine->info.volumeModifier = 15;
        f.contacts.list << loud << fine;
        f.channel(1, 0, QStringLiteral("A"));
        f.client(10, 1, QStringLiteral("x"), 0, false, QStringLiteral("a"));
        f.client(11, 1, QStringLiteral("y"), 0, false, QStringLiteral("b"));
        // Adding the clients may already have sent volume requests. Clearing the record leaves
        // just those caused by the changed limit.
        f.lib.calls.clear();
        f.model->setClientVolumeModifier(5.0f);
        // The modifier 18 is brought down to 15. The other one is 15 already, which is within the
        // limit, so it stays and no request is sent for client 11.
        QCOMPARE(loud->info.volumeModifier, 15.0f);
        QCOMPARE(fine->info.volumeModifier, 15.0f);
        QCOMPARE(f.lib.calls, QStringList{QStringLiteral("volume 10 15")});
    }

    void foundationSeam() {
        ModelFixture f;
        f.channel(1, 0, QStringLiteral("A/B"));
        f.channel(2, 1, QStringLiteral("C"));
        f.client(10, 1, QStringLiteral("x"));
        // The service is given a function and not a model, so it asks for the current tree at the
        // time of each call.
        ChannelTreeService service([&] { return f.model.get(); });
        foundationseams::setChannelTree(&service);
        QList<ChannelPathEntry> paths;
        collectChannelPaths(paths, f.model->getChannelItem(0), QString());
        // The seam keeps a pointer to a local object. It is taken back before the first
        // comparison, because a failing QCOMPARE returns at once and would leave the pointer
        // behind.
        foundationseams::setChannelTree(nullptr);
        QCOMPARE(paths.size(), 2);
        QCOMPARE(paths.at(1).channelId, quint64(2));
        // The service reports a client as no item, since it deals in channels only.
        QCOMPARE(service.itemType(f.model->getClientItem(10)), int(ChannelTreeSeam::NoItem));
        QCOMPARE(service.currentViewChannelPath(2), QStringLiteral("A\\/B/C"));
        QCOMPARE(service.currentViewChannelPath(99), QString());
        // A service built without a function has no tree to ask and must answer with an empty
        // path.
        QCOMPARE(ChannelTreeService().currentViewChannelPath(2), QString());
    }

    // ---- random sequences against a reference tree
    void randomSequences_data() {
        QTest::addColumn<quint32>("seed");
        // The seeds are fixed numbers, so a failing row names the sequence that repeats it.
        for (quint32 seed = 1; seed <= 24; ++seed) QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void randomSequences();
};

// Applies random operations to the model and to a simple reference, and compares the two trees
// after a step that changed something. The random numbers are drawn in one sequence, so adding,
// removing or moving a draw changes what the seeds stand for from there on.
void TestTreeModel::randomSequences() {
    QFETCH(quint32, seed);
    QRandomGenerator rng(seed);
    ModelFixture f;
    Reference ref;
    const QStringList words{"alice", "Alice", "ALICE", "bob", "Bob", "carol", "dave", "Dave", "eve"};
    uint64 nextChannel = 1;
    // Starts at 2 because client 1 is the fixture's own. Channels start at 1, as 0 is the server.
    // Neither counter is set back, so an id is not used twice within a run.
    anyID nextClient = 2;
    // Picks a known channel, with the server as an extra choice on request. It returns 0 when
    // there is nothing to pick from.
    auto anyChannel = [&](bool withServer) -> uint64 {
        QList<uint64> ids;
        if (withServer) ids << 0;
        for (const auto& [id, p] : ref.channelParent) ids << id;
        return ids.isEmpty() ? 0 : ids.at(rng.bounded(static_cast<int>(ids.size())));
    };
    // Nine words with six digits give 54 names, and the loop draws until it finds a free one, so
    // it needs fewer than 54 clients. Names stay unique, yet alice1 and Alice1 may meet, which
    // tests the order of names that differ by case alone.
    auto uniqueName = [&]() {
        for (;;) {
            const QString n = words.at(rng.bounded(static_cast<int>(words.size()))) + QString::number(rng.bounded(6));
            bool used = false;
            for (const auto& [id, c] : ref.clients) used |= c.name == n;
            if (!used) return n;
        }
    };
    // Climbs from the candidate to the server and counts the candidate itself as below. The
    // server, id 0, is below nothing, so it remains a valid target for a move.
    auto isBelow = [&](uint64 candidate, uint64 ancestor) {
        for (uint64 p = candidate; p != 0; p = ref.channelParent[p])
            if (p == ancestor) return true;
        return false;
    };
    // Draws one more than the siblings plus one. With three siblings, 0 to 2 name a sibling, 3
    // gives order 0 and 4 gives 9999. That id cannot exist, since a run of 160 steps adds at most
    // 160 channels.
    auto orderFor = [&](uint64 parent) -> uint64 {
        const QList<uint64>& sib = ref.channelChildren[parent];
        const int pick = rng.bounded(static_cast<int>(sib.size()) + 2);
        if (pick < sib.size()) return sib.at(pick);
        return pick == sib.size() ? 0 : 9999;  // first place, or unknown
    };
    for (int step = 0; step < 160; ++step) {
        // The limits below share out the hundred values, for instance 18 for a new channel and 27
        // for a new client. While there are no clients, the client operations fall through: a 50
        // then moves a channel.
        const int op = rng.bounded(100);
        QString what;
        if (op < 18 || ref.channelParent.empty()) {
            const uint64 parent = anyChannel(true);
            const uint64 order = orderFor(parent);
            const uint64 id = nextChannel++;
            f.channel(id, parent, QStringLiteral("ch%1").arg(id), order);
            // The reference knows no unknown orders, so 9999 is given to it as 0, the place the
            // model must choose in that case.
            ref.placeChannel(id, parent, order == 9999 ? 0 : order);
            what = QStringLiteral("add channel %1").arg(id);
        } else if (op < 45) {
            const uint64 ch = anyChannel(false);
            // Members in a braced list are evaluated from left to right, so the draws keep a fixed
            // order. Three powers, 0, 25 and 50, make ties frequent.
            const RefClient c{ch, static_cast<int>(rng.bounded(3)) * 25, rng.bounded(3) == 0, uniqueName()};
            const anyID id = nextClient++;
            f.client(id, ch, c.name, c.talkPower, c.talker);
            ref.clients[id] = c;
            what = QStringLiteral("add client %1").arg(id);
        } else if (op < 58 && !ref.clients.empty()) {
            auto it = std::next(ref.clients.begin(), rng.bounded(static_cast<int>(ref.clients.size())));
            // The reference notes just the channel. It stores no row for a client, whose place
            // follows from its values. The new channel may equal the old one, so a move to the
            // same parent is covered as well.
            it->second.channel = anyChannel(false);
            f.model->moveTreeItem(it->first, it->second.channel, Client);
            what = QStringLiteral("move client %1").arg(it->first);
        } else if (op < 70 && !ref.clients.empty()) {
            auto it = std::next(ref.clients.begin(), rng.bounded(static_cast<int>(ref.clients.size())));
            TreeItem* item = f.model->getClientItem(it->first);
            it->second.talkPower = static_cast<int>(rng.bounded(3)) * 25;
            it->second.talker = rng.bounded(2) == 0;
            if (rng.bounded(2)) it->second.name = uniqueName();
            item->setTalkPower(it->second.talkPower);
            item->setTalker(it->second.talker);
            item->setName(it->second.name);
            // The setters change values and not the place in the list, so the item has to be
            // sorted in again before the comparison.
            f.model->resortItem(item, item->getParent());
            what = QStringLiteral("edit client %1").arg(it->first);
        } else if (op < 78 && !ref.clients.empty()) {
            auto it = std::next(ref.clients.begin(), rng.bounded(static_cast<int>(ref.clients.size())));
            f.model->removeClient(it->first);
            // The text is built before the entry is erased, as the iterator is invalid afterwards.
            what = QStringLiteral("client %1 leaves").arg(it->first);
            ref.clients.erase(it);
        } else if (op < 86) {
            const uint64 ch = anyChannel(false);
            const uint64 parent = anyChannel(true);
            // A channel cannot move below itself or into its own subtree, which would form a loop.
            // Nothing has changed at this point, so the step ends without a comparison.
            if (ch == 0 || isBelow(parent, ch)) continue;
            const uint64 order = orderFor(parent);
            f.lib.setInt(KChannel, ch, channel_order, static_cast<qint64>(order));
            f.model->moveTreeItem(ch, parent, Channel);
            // Taken out of the old list before it is placed, or a move within the same parent
            // would list the channel twice.
            ref.channelChildren[ref.channelParent[ch]].removeAll(ch);
            // When the parent stays the same, the drawn order may be the channel itself. Like an
            // unknown order, it means the first place.
            ref.placeChannel(ch, parent, order == ch || order == 9999 ? 0 : order);
            what = QStringLiteral("move channel %1 to %2 after %3").arg(ch).arg(parent).arg(order);
        } else if (op < 93) {
            const uint64 ch = anyChannel(false);
            if (ch == 0) continue;
            // Usually emptied first as the server view does; sometimes not.
            if (rng.bounded(3)) {
                // Empties the subtree from the bottom up, so that the channels below are deleted
                // without children. The reference is left unchanged until the end, which keeps its
                // lists valid during the walk. The starting channel is left for the shared
                // delChannel call.
                std::function<void(uint64)> empty = [&](uint64 c) {
                    for (uint64 sub : QList<uint64>(ref.channelChildren[c])) empty(sub);
                    f.model->removeClientsOfChannel(c);
                    if (c != ch) f.model->delChannel(c);
                };
                empty(ch);
            }
            // In about one case of three the channel still has its content here, and the model
            // must remove the descendants by itself. The expected tree is the same on both ways.
            f.model->delChannel(ch);
            ref.removeChannelTree(ch);
            what = QStringLiteral("delete channel %1").arg(ch);
        } else if (op < 97) {
            ref.clientsAfter = !ref.clientsAfter;
            f.model->resetModel(ref.clientsAfter);
            what = QStringLiteral("reset model %1").arg(ref.clientsAfter);
        } else {
            f.model->clear(true);
            f.model->addServer(QStringLiteral("Server"));
            // The layout survives a clear in the model, so the reference keeps its flag while
            // everything else starts empty.
            ref = Reference{{}, {}, {}, ref.clientsAfter};
            what = QStringLiteral("clear");
        }
        const QString diff = compareTrees(*f.model, ref);
        // Step and operation are part of the message, because the seed alone does not show where
        // the trees parted. The last two texts go into one arg call, so a percent sign in the
        // first is not taken for a place marker.
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("seed %1 step %2 (%3): %4").arg(seed).arg(step).arg(what, diff)));
    }
}

// Supplies main with the application object that the views, pixmaps and the line edit need. The
// moc file is included below because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestTreeModel)
#include "tst_treemodel.moc"
