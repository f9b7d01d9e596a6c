// The channel tree view: keys and mouse, the inline editor and its
// validator, the drop decision table and synthetic drag and drop events,
// type-ahead and search-bar walks, the top visible row, scrolling during a
// drag, and a screenshot of a populated tree.

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest>

#include "foundation/mimeclientitem.h"
#include "foundation/singleton.h"
#include "foundation/uilog.h"
#include "namevalidator.h"
#include "foundation/settings/settingsdatabase.h"
#include "treedelegate.h"
#include "treedropdecision.h"
#include "treemodelfixture.h"
#include "treeview.h"

using namespace treetest;

namespace {

// One top-level row showing the given item, whatever its type.
class OneRowModel : public QAbstractItemModel {
public:
    // The item's pointer travels inside the index that index() creates, which is how a tree view
    // reaches the item behind a row. The model does not own it, so the item must outlive the
    // model.
    explicit OneRowModel(TreeItem* item) : m_item(item) {}
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        // A column or row other than 0, or a valid parent, gives an invalid index, in step with
        // rowCount() and columnCount(). The row therefore has no children, and a view walking the
        // model stops after it.
        return !parent.isValid() && row == 0 && column == 0 ? createIndex(0, 0, m_item) : QModelIndex();
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex&, int = Qt::DisplayRole) const override { return {}; }

private:
    TreeItem* m_item;
};

// Every request the view emits, as text.
struct Recorder {
    QStringList lines;
    // The slots copy add, and add holds this pointer, so a Recorder must stay where it was built
    // and must still exist whenever the view emits. Tests create it after they have set the
    // current row, which keeps signals from the setup out of lines.
    explicit Recorder(TreeView* v) {
        auto add = [this](const QString& s) { lines << s; };
        // A null item is written out as "null" instead of being dereferenced, so a signal sent
        // without an item shows up as a failed comparison and not as a crash.
        auto name = [](TreeItem* i) { return i ? QString::number(i->getID()) : QStringLiteral("null"); };
        QObject::connect(v, &TreeView::moveClient, [=](anyID c, uint64 ch) { add(QStringLiteral("moveClient %1 %2").arg(c).arg(ch)); });
        QObject::connect(v, &TreeView::moveChannel, [=](uint64 c, uint64 p, uint64 o) {
            add(QStringLiteral("moveChannel %1 %2 %3").arg(c).arg(p).arg(o));
        });
        QObject::connect(v, &TreeView::setChannelOrder, [=](uint64 c, uint64 o) { add(QStringLiteral("setChannelOrder %1 %2").arg(c).arg(o)); });
        QObject::connect(v, &TreeView::serverMiddleClicked, [=] { add(QStringLiteral("serverMiddleClicked")); });
        QObject::connect(v, &TreeView::clientDoubleClicked, [=](TreeItem* i) { add("clientDoubleClicked " + name(i)); });
        QObject::connect(v, &TreeView::clientMiddleClicked, [=](TreeItem* i) { add("clientMiddleClicked " + name(i)); });
        QObject::connect(v, &TreeView::channelDoubleClicked, [=](TreeItem* i) { add("channelDoubleClicked " + name(i)); });
        QObject::connect(v, &TreeView::channelMiddleClicked, [=](TreeItem* i) { add("channelMiddleClicked " + name(i)); });
        QObject::connect(v, &TreeView::channelShiftMiddleClicked, [=](TreeItem* i) { add("channelShiftMiddleClicked " + name(i)); });
        // The flag is written as a number: deleting channel 1 with the flag unset gives
        // "channelDelete 1 0", and "channelDelete 1 1" with it set.
        QObject::connect(v, &TreeView::channelDelete, [=](TreeItem* i, bool b) { add(QStringLiteral("channelDelete %1 %2").arg(name(i)).arg(b)); });
        QObject::connect(v, &TreeView::clientKickFromChannel, [=](TreeItem* i, bool b) {
            add(QStringLiteral("clientKickFromChannel %1 %2").arg(name(i)).arg(b));
        });
        QObject::connect(v, &TreeView::clientKickFromServer, [=](TreeItem* i, bool b) {
            add(QStringLiteral("clientKickFromServer %1 %2").arg(name(i)).arg(b));
        });
        QObject::connect(v, &TreeView::switchChannelRequest, [=] { add(QStringLiteral("switchChannelRequest")); });
    }
};

// The drag and drop handlers called as the widget's event dispatch would.
class TestableTreeView : public TreeView {
public:
    using TreeView::TreeView;
    using TreeView::dragEnterEvent;
    using TreeView::dragMoveEvent;
    using TreeView::dropEvent;
};

// The common tree, from the top: the server row, Alpha (1) with Anna (10), Ben (11), Bravo (2)
// holding bob (12) and Bobby (13), then Charlie (3), and last Delta (4) at the top level.
// Searches, drops and scroll tests depend on this order and on these initials. The base is
// constructed first and destroyed last, so the model and the host view exist for the whole life of
// the tree.
struct ViewFixture : ModelFixture {
    TestableTreeView tree;
    ViewFixture() : tree(model.get(), &view) {
        // File drags depend on this status: fileDrops() sets it to 0 to see them refused and back
        // to 4 to see them accepted.
        view.m_connectStatus = 4;
        // The model learns which row is being edited through this connection. Without it the model
        // would not hold back updates of that row, which renameChannelKeepsRowWhileEditing()
        // checks.
        QObject::connect(&tree, &TreeView::editing, model.get(), &TreeModel::onEditing);
        channel(1, 0, QStringLiteral("Alpha"));
        client(10, 1, QStringLiteral("Anna"));
        client(11, 1, QStringLiteral("Ben"));
        channel(2, 1, QStringLiteral("Bravo"));
        // The last argument is the channel this one is sorted after: Charlie follows Bravo (2)
        // and, below, Delta follows Alpha (1). With 0 a channel comes first under its parent.
        channel(3, 1, QStringLiteral("Charlie"), 2);
        client(12, 2, QStringLiteral("bob"));
        client(13, 2, QStringLiteral("Bobby"));
        channel(4, 0, QStringLiteral("Delta"), 1);
        // The size matters to tests that use fixed points: the nine rows leave y = 290 empty for
        // the drop in recordDrops(), while thirty more clients are enough to overflow the
        // viewport.
        tree.resize(400, 300);
        // Expanding has to come after the rows are added. A row inside a collapsed channel has no
        // visual rectangle, and centre() would not give a point on it.
        tree.expandAll();
        tree.show();
    }
    // The index is looked up at the time of the call and not stored, so it is still right after
    // rows have been added, moved or removed.
    QModelIndex idx(uint64 channelId) const { return model->indexOf(model->getChannelItem(channelId)); }
    QModelIndex cidx(anyID clientId) const { return model->indexOf(model->getClientItem(clientId)); }
    // visualRect() is in viewport coordinates, which is why the mouse events built from this point
    // go to viewport() and not to the tree itself.
    QPoint centre(const QModelIndex& i) const { return tree.visualRect(i).center(); }
};

// Builds a drag payload of client records under the given format, so that the same records can be
// tried as a client list and as a contact. The records differ in their uid alone: id 0 and the
// name "n" are the same throughout. The caller owns the returned object.
QMimeData* recordsMime(const char* format, const QStringList& uids) {
    QList<ClientMimeItem> items;
    for (const QString& uid : uids) items.append({0, QStringLiteral("n"), uid});
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(format), ClientMimeItem::encode(items));
    return mime;
}

}  // namespace

// QtTest calls the private slots one by one and feeds a slot the rows of the slot with the same
// name plus "_data". Tests build their own ViewFixture, but the settings database and m_pack are
// shared by the whole run, so a test that changes a setting has to put it back.
class TestTreeView : public QObject {
    Q_OBJECT
    QTemporaryDir m_pack;

private slots:
    void initTestCase() {
        QVERIFY(m_pack.isValid());
        QVERIFY(QDir().mkpath(m_pack.filePath(QStringLiteral("config"))));
        // The variable has to be set before the first call of SettingsDatabase::instance() on the
        // next line, so that the test's settings go to the temporary folder. encodeName() turns
        // the path into the bytes the file system expects.
        qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_pack.filePath(QStringLiteral("config"))));
        QVERIFY(SettingsDatabase::instance()->database().isOpen());
        writeIconPack(m_pack.path(), iconNames());
    }
    void cleanupTestCase() {
        // The singletons go first, while the database still exists, so one that touches the
        // settings as it is destroyed does not meet a closed database.
        SingletonBase::destroyAll();
        SettingsDatabase::destroy();
    }

    // A row whose item has none of the three types is a fault of the
    // tree's own code: the CRITICAL line ends the process (run in a child
    // process of this test, which would otherwise report a failure and
    // its totals).
    void invalidItemTypeEndsTheProcess() {
        // The same test function plays both parts. The parent starts this program again with the
        // variable set, and the child then takes this branch. Without the variable the child would
        // start a child of its own, and so on without end.
        if (qEnvironmentVariableIsSet("VMX_TREE_INVALID_TYPE_CHILD")) {
            // The cast makes an item whose type is outside the enumeration's known values. The
            // view is declared after the item and the model, so it is destroyed before the things
            // it points to.
            TreeItem odd(5, static_cast<ItemType>(7), QStringLiteral("odd"), QString(), false);
            OneRowModel model(&odd);
            TreeView view(nullptr, nullptr);
            view.setModel(&model);
            // Making the row current is what forces the view to look at the item's type. The
            // process is expected to end inside this call.
            view.setCurrentIndex(model.index(0, 0));
            // Reached when the process survived. It prints "FAIL!", which the parent looks for in
            // the output.
            QFAIL("the process went on after the line");
        }
        QProcess child;
        // The child gets the parent's environment with one addition, so settings such as the
        // platform plugin still apply to it.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VMX_TREE_INVALID_TYPE_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        // A function name on the command line makes QtTest run that test, with initTestCase()
        // before it. The child is a new process and so has a temporary folder and a database of
        // its own.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("invalidItemTypeEndsTheProcess")});
        // False if the child could not be started or is still running after two minutes. The exit
        // code means something after this has succeeded.
        QVERIFY(child.waitForFinished(120000));
        const QString output = QString::fromLocal8Bit(child.readAllStandardOutput());
        // Ended by the line: neither the test's own failure nor its totals
        // were reached.
        QVERIFY(child.exitCode() != 0);
        // The exit code alone does not prove the point, because a QtTest program also returns a
        // nonzero code when a check has failed. The missing "FAIL!" rules out that the child went
        // past the line, and the missing "Totals:" that it finished its run in the normal way.
        QVERIFY2(!output.contains(QLatin1String("FAIL!")), qPrintable(output));
        QVERIFY2(!output.contains(QLatin1String("Totals:")), qPrintable(output));
    }

    void construction() {
        ViewFixture f;
        QCOMPARE(f.tree.objectName(), QStringLiteral("ServerTreeView"));
        // With the edit key as the sole trigger, a double click or a second click on a row does
        // not open the editor. The double click stays free for the tree's own signals, and for the
        // same reason it must not expand the row.
        QCOMPARE(f.tree.editTriggers(), QAbstractItemView::EditKeyPressed);
        QVERIFY(!f.tree.expandsOnDoubleClick());
        QVERIFY(f.tree.isHeaderHidden());
        QCOMPARE(f.tree.contextMenuPolicy(), Qt::CustomContextMenu);
        // Without mouse tracking Qt sends move events to a widget while a button is down, and the
        // icon hover marks could not follow the bare pointer.
        QVERIFY(f.tree.hasMouseTracking());
    }

    void keys_data() {
        QTest::addColumn<int>("row");  // 0 server, 1 channel 1, 2 client 10
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<QStringList>("expected");
        // The second number in the expected text is the signal's flag. On a channel Shift sets it.
        QTest::newRow("delete channel") << 1 << int(Qt::Key_Delete) << 0 << false << QStringList{"channelDelete 1 0"};
        QTest::newRow("shift delete channel") << 1 << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << false
                                              << QStringList{"channelDelete 1 1"};
        // On a client Ctrl sets the flag, where Shift does so on a channel. Shift and Ctrl
        // together change the request itself, from a kick out of the channel to a kick from the
        // server.
        QTest::newRow("delete client") << 2 << int(Qt::Key_Delete) << 0 << false << QStringList{"clientKickFromChannel 10 0"};
        QTest::newRow("ctrl delete client") << 2 << int(Qt::Key_Delete) << int(Qt::ControlModifier) << false
                                            << QStringList{"clientKickFromChannel 10 1"};
        QTest::newRow("shift ctrl delete client") << 2 << int(Qt::Key_Delete) << int(Qt::ShiftModifier | Qt::ControlModifier)
                                                  << false << QStringList{"clientKickFromServer 10 1"};
        QTest::newRow("delete server") << 0 << int(Qt::Key_Delete) << 0 << false << QStringList{};
        // A key held down sends repeats. They must not produce further requests, otherwise one
        // long press could delete or kick several times over.
        QTest::newRow("delete held down") << 1 << int(Qt::Key_Delete) << 0 << true << QStringList{};
        QTest::newRow("return on channel") << 1 << int(Qt::Key_Return) << 0 << false << QStringList{"switchChannelRequest"};
        QTest::newRow("enter on channel") << 1 << int(Qt::Key_Enter) << 0 << false << QStringList{"switchChannelRequest"};
        // Return on a client emits nothing, yet keys() still expects the event to be accepted: the
        // tree takes the key and does not pass it on to its parent.
        QTest::newRow("return on client") << 2 << int(Qt::Key_Return) << 0 << false << QStringList{};
        QTest::newRow("return repeat") << 1 << int(Qt::Key_Return) << 0 << true << QStringList{};
    }
    void keys() {
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(QStringList, expected);
        ViewFixture f;
        // The current row is set before the Recorder is connected and the key is sent, since the
        // keys act on the current row.
        f.tree.setCurrentIndex(row == 0 ? f.model->index(0, 0) : row == 1 ? f.idx(1) : f.cidx(10));
        Recorder rec(&f.tree);
        // The event is built by hand because QTest::keyClick() has no way to mark a press as an
        // automatic repeat.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);
        QApplication::sendEvent(&f.tree, &press);
        // A repeated Return goes to the standard handling, which leaves it.
        if (!(key == Qt::Key_Return && autoRepeat)) QVERIFY(press.isAccepted());
        QCOMPARE(rec.lines, expected);
    }

    // Only a plain F2 opens the editor; with a modifier the key belongs to
    // the window (Ctrl+F2 is a permissions shortcut) and the tree leaves it.
    void editKey_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("edits");
        QTest::newRow("F2") << int(Qt::Key_F2) << 0 << true;
        // The keypad flag says where a key sits and is not a modifier the user holds, so the press
        // still counts as a plain F2.
        QTest::newRow("keypad F2") << int(Qt::Key_F2) << int(Qt::KeypadModifier) << true;
        QTest::newRow("ctrl F2") << int(Qt::Key_F2) << int(Qt::ControlModifier) << false;
        QTest::newRow("shift F2") << int(Qt::Key_F2) << int(Qt::ShiftModifier) << false;
        QTest::newRow("alt F2") << int(Qt::Key_F2) << int(Qt::AltModifier) << false;
        QTest::newRow("ctrl shift F2") << int(Qt::Key_F2) << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::newRow("ctrl F3") << int(Qt::Key_F3) << int(Qt::ControlModifier) << false;
        QTest::newRow("ctrl F5") << int(Qt::Key_F5) << int(Qt::ControlModifier) << false;
    }
    void editKey() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, edits);
        ViewFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree));
        // Delta is a channel whose name can be edited, so a missing editor in the rows with a
        // modifier is due to the key and not to the row.
        f.tree.setCurrentIndex(f.idx(4));
        Recorder rec(&f.tree);
        f.lib.calls.clear();
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QApplication::sendEvent(&f.tree, &press);
        QCOMPARE(f.tree.isEditing(), edits);
        // Item views create their editors as children of the viewport. The real widget and
        // isEditing() have to agree, in both directions.
        QCOMPARE(f.tree.viewport()->findChild<QLineEdit*>() != nullptr, edits);
        // An ignored key event travels on to the parent widget. Were it accepted here, the window
        // would not see its own shortcut while the tree has the focus.
        if (!edits) QVERIFY(!press.isAccepted());
        QVERIFY(rec.lines.isEmpty());
        // Opening the editor must not send anything by itself; a rename reaches the library when
        // the edit is committed.
        QVERIFY(f.lib.calls.isEmpty());
    }

    // Setting the current row emits the one signal that fits the row's type. The step from channel
    // 2 to client 12 inside it leaves the channel count at 1, so selecting a client does not
    // report its channel a second time.
    void currentRowSignals() {
        ViewFixture f;
        QSignalSpy server(&f.tree, &TreeView::serverSelect);
        QSignalSpy channel(&f.tree, &TreeView::channelSelect);
        QSignalSpy client(&f.tree, &TreeView::clientSelect);
        f.tree.setCurrentIndex(f.idx(2));
        f.tree.setCurrentIndex(f.cidx(12));
        f.tree.setCurrentIndex(f.model->index(0, 0));
        QCOMPARE(channel.count(), 1);
        QCOMPARE(channel.first().first().toULongLong(), 2ull);
        QCOMPARE(client.first().first().value<anyID>(), anyID(12));
        QCOMPARE(server.count(), 1);
    }

    void middleClicks_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("shortcuts");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("server") << 0 << 0 << true << QStringList{"serverMiddleClicked"};
        QTest::newRow("channel") << 1 << 0 << true << QStringList{"channelMiddleClicked 1"};
        QTest::newRow("shift channel") << 1 << int(Qt::ShiftModifier) << true << QStringList{"channelShiftMiddleClicked 1"};
        // Shift makes a difference on channels alone; a client row gives the same signal with it
        // and without it.
        QTest::newRow("shift client") << 2 << int(Qt::ShiftModifier) << true << QStringList{"clientMiddleClicked 10"};
        QTest::newRow("shortcuts off") << 1 << 0 << false << QStringList{};
    }
    void middleClicks() {
        QFETCH(int, row);
        QFETCH(int, modifiers);
        QFETCH(bool, shortcuts);
        QFETCH(QStringList, expected);
        // Written before the fixture is built, so the value is in place both while the view is
        // constructed and when the click arrives.
        QVERIFY(SettingsDatabase::instance()->setValue(QStringLiteral("Application"), QStringLiteral("UseMiddleMouseShortcuts"), shortcuts));
        ViewFixture f;
        const QModelIndex i = row == 0 ? f.model->index(0, 0) : row == 1 ? f.idx(1) : f.cidx(10);
        Recorder rec(&f.tree);
        QTest::mouseClick(f.tree.viewport(), Qt::MiddleButton, Qt::KeyboardModifiers(modifiers), f.centre(i));
        // Put back before the result is checked: a failing QVERIFY2 returns from the function at
        // once, and the tests that follow would run with the shortcuts off.
        SettingsDatabase::instance()->setValue(QStringLiteral("Application"), QStringLiteral("UseMiddleMouseShortcuts"), true);
        QVERIFY2(rec.lines == expected, qPrintable(rec.lines.join(',')));
        if (!shortcuts) QCOMPARE(f.tree.currentIndex(), i);  // only selected
    }

    void doubleClicks_data() {
        QTest::addColumn<anyID>("client");
        QTest::addColumn<bool>("permission");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<QStringList>("calls");
        // Client 1 is the user's own. A double click on the own request icon withdraws the
        // request, needs no permission and emits nothing.
        QTest::newRow("own request cancels") << anyID(1) << false << QStringList{} << QStringList{"requestTalkPower 0"};
        // The click on the icon is used up by granting, so clientDoubleClicked must not come as
        // well. In the next row the permission is missing and the same click counts as an ordinary
        // double click on the client.
        QTest::newRow("grant with permission") << anyID(10) << true << QStringList{} << QStringList{"grant 10"};
        QTest::newRow("no permission") << anyID(10) << false << QStringList{"clientDoubleClicked 10"} << QStringList{};
    }
    void doubleClicks() {
        QFETCH(anyID, client);
        QFETCH(bool, permission);
        QFETCH(QStringList, emitted);
        QFETCH(QStringList, calls);
        ViewFixture f;
        f.client(1, 4, QStringLiteral("me"));
        // Delta had no children when the fixture expanded the tree, so it has to be expanded again
        // for the new client to be visible.
        f.tree.expandAll();
        f.view.talkerPermission = permission;
        f.lib.setInt(KClient, client, client_talk_request, 1);
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree));
        const QModelIndex i = f.cidx(client);
        f.tree.setCurrentIndex(i);
        TreeItem* item = f.model->getClientItem(client);
        // The icon's position is not known as soon as the request is set. The check runs the event
        // loop until the row has recorded it, and the value is read after that.
        QTRY_VERIFY(item->getIconPositions().contains(IconRequestTalkPower));
        const TreeIconPosition icon = item->getIconPositions().value(IconRequestTalkPower);
        Recorder rec(&f.tree);
        // The stored position is the icon's corner; 8 pixels in both directions put the pointer
        // inside it.
        QTest::mouseDClick(f.tree.viewport(), Qt::LeftButton, {}, QPoint(icon.x + 8, icon.y + 8));
        QCOMPARE(rec.lines, emitted);
        QCOMPARE(f.view.calls, calls);
        // Emptied so that the second double click, on a channel row, is judged on its own.
        rec.lines.clear();
        f.tree.setCurrentIndex(f.idx(2));
        QTest::mouseDClick(f.tree.viewport(), Qt::LeftButton, {}, f.centre(f.idx(2)));
        QCOMPARE(rec.lines, QStringList{"channelDoubleClicked 2"});
    }

    // The pointer over a clickable status icon stores hover mark 3 in the
    // item and repaints the row once; leaving the row clears the mark.
    void hoverTracking_data() {
        QTest::addColumn<anyID>("client");
        QTest::addColumn<bool>("permission");
        QTest::addColumn<bool>("hovered");
        QTest::newRow("other client, may grant") << anyID(10) << true << true;
        QTest::newRow("other client, may not grant") << anyID(10) << false << false;
        // The own request can be withdrawn without the permission, so its icon reacts to the
        // pointer even though permission is false.
        QTest::newRow("own client") << anyID(1) << false << true;
    }
    void hoverTracking() {
        QFETCH(anyID, client);
        QFETCH(bool, permission);
        QFETCH(bool, hovered);
        ViewFixture f;
        f.client(1, 4, QStringLiteral("me"));
        f.tree.expandAll();
        f.view.talkerPermission = permission;
        f.lib.setInt(KClient, client, client_talk_request, 1);
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree));
        TreeItem* item = f.model->getClientItem(client);
        QTRY_VERIFY(item->getIconPositions().contains(IconRequestTalkPower));
        const TreeIconPosition icon = item->getIconPositions().value(IconRequestTalkPower);
        const QModelIndex row = f.cidx(client);
        // Created after the icon has appeared, so the updates that brought it up are not counted
        // as repaints caused by hovering.
        QSignalSpy changed(f.model.get(), &QAbstractItemModel::dataChanged);
        const auto repaints = [&] {
            int n = 0;
            // The comparison adds 1 for a signal whose first index is the client's row and 0
            // otherwise, so updates of other rows do not disturb the count.
            for (const QList<QVariant>& args : changed) n += args.at(0).toModelIndex() == row;
            return n;
        };
        const auto move = [&](const QPoint& at) {
            // Both button fields are empty, as for a pointer that just passes over. The event is
            // handled before sendEvent() returns, so the hover mark can be read on the next line
            // without waiting.
            QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(f.tree.viewport()->mapToGlobal(at)), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(f.tree.viewport(), &event);
        };
        const int mark = hovered ? 3 : 0;
        move(QPoint(icon.x + 8, icon.y + 8));
        QCOMPARE(item->getIconPositions().value(IconRequestTalkPower).hover, mark);
        QCOMPARE(repaints(), hovered ? 1 : 0);
        move(QPoint(icon.x + 9, icon.y + 8));  // still the same icon
        QCOMPARE(repaints(), hovered ? 1 : 0);
        // Leaving the icon inside the row is a change of its own and costs a repaint, and so does
        // coming back. With the first entry and the final move to another row that makes 4.
        move(QPoint(icon.x - 30, icon.y + 8));  // the same row, off the icon
        move(QPoint(icon.x + 8, icon.y + 8));
        move(f.centre(f.idx(4)));  // another row
        QCOMPARE(item->getIconPositions().value(IconRequestTalkPower).hover, 0);
        QVERIFY(f.tree.currentIndex() != f.idx(4));  // moves without a button select nothing
        // Hovered: on, off the icon, on again, cleared.
        QCOMPARE(repaints(), hovered ? 4 : 0);
    }

    // An item view selects along the way when the pointer moves with the left button down. With
    // mouse tracking on, the tree also gets moves without a button, and these must leave the
    // current row alone.
    void moveWithoutButtonKeepsSelection() {
        ViewFixture f;
        f.tree.setCurrentIndex(f.idx(1));
        QTest::mouseMove(f.tree.viewport(), f.centre(f.cidx(12)));
        // Sent straight to the viewport, so the tree has certainly handled a move over Delta by
        // the time the current row is compared.
        QMouseEvent move(QEvent::MouseMove, QPointF(f.centre(f.idx(4))), QPointF(f.tree.viewport()->mapToGlobal(f.centre(f.idx(4)))),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(f.tree.viewport(), &move);
        QCOMPARE(f.tree.currentIndex(), f.idx(1));
    }

    void columnFitting() {
        ViewFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree));
        f.tree.onMaxColumnWidth(900);
        QCOMPARE(f.tree.columnWidth(0), 900);
        // A smaller width is ignored: after 900, a request for 100 leaves the column at 900. The
        // column grows through this slot and shrinks when it is fitted.
        f.tree.onMaxColumnWidth(100);
        QCOMPARE(f.tree.columnWidth(0), 900);
        // Collapsing a channel collapses it, keeps the flag and fits the column.
        f.tree.collapse(f.idx(1));
        QVERIFY(!f.tree.isExpanded(f.idx(1)));
        QVERIFY(!f.model->getChannelItem(1)->isExpanded());
        // The fit follows the collapse through the event loop, so the width is polled. The 900 set
        // above is far wider than the names, which makes the shrinking visible.
        QTRY_VERIFY(f.tree.columnWidth(0) < 900);
        // Re-applying stored states does not fit the column each time.
        f.tree.onMaxColumnWidth(900);
        // The stored flags are set against what the view shows: channel 1 is collapsed there but
        // flagged as expanded, and channel 2 the other way round. The slot has to change both to
        // pass.
        f.model->getChannelItem(1)->setExpanded(true);
        f.model->getChannelItem(2)->setExpanded(false);
        // The list is created on the heap and handed over with the call. The test neither uses nor
        // deletes it afterwards.
        auto* list = new QList<QModelIndex>{f.idx(1), f.idx(2), f.idx(4)};
        f.tree.onExpandCollapseAllChannels(list);
        QVERIFY(f.tree.isExpanded(f.idx(1)));
        QVERIFY(!f.tree.isExpanded(f.idx(2)));
        // Gives a fit that had been queued the chance to run. Without this the width would still
        // read 900 even if the slot had asked for one.
        QCoreApplication::processEvents();
        QCOMPARE(f.tree.columnWidth(0), 900);
        // The server's reset fits it to the contents; a lost connection
        // returns it to the default (stretched to the viewport).
        f.tree.onTreeColumnWidthReset();
        // Read at once and without polling: the reset has to fit the column before it returns.
        QVERIFY(f.tree.columnWidth(0) < 900);
        // Widened again, otherwise the narrow column from the reset would hide whether the change
        // of status did anything.
        f.tree.onMaxColumnWidth(900);
        f.tree.onStatusChanged(1, 0);
        QVERIFY(f.tree.columnWidth(0) < 900);
    }

    // ---- editor
    void nameValidator_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("cleaned");
        QTest::addColumn<int>("state");
        // With limits of 3 and 30, a text that is too short is Intermediate, so the user can go on
        // typing, and one that is too long is Invalid, which makes a line edit refuse the
        // keystroke.
        QTest::newRow("2 chars") << "ab" << "ab" << int(QValidator::Intermediate);
        QTest::newRow("3 chars") << "abc" << "abc" << int(QValidator::Acceptable);
        QTest::newRow("30 chars") << QString(30, 'x') << QString(30, 'x') << int(QValidator::Acceptable);
        QTest::newRow("31 chars") << QString(31, 'x') << QString(31, 'x') << int(QValidator::Invalid);
        // The length is judged after the breaks are taken out: 7 characters come in, 4 are left,
        // and 4 is within the limits.
        QTest::newRow("pasted breaks") << "ab\r\ncd\n" << "abcd" << int(QValidator::Acceptable);
        // Four characters would be enough, but none is left after cleaning, so the result is
        // Intermediate and not Acceptable.
        QTest::newRow("breaks only") << "\n\n\n\n" << "" << int(QValidator::Intermediate);
        // A lone surrogate made the old regular expression refuse the whole
        // text, so its breaks stayed.
        QTest::newRow("lone surrogate") << QString(QChar(0xDDDD)) + QStringLiteral("ab\ncd\u2028")
                                        << QString(QChar(0xDDDD)) + QStringLiteral("abcd") << int(QValidator::Acceptable);
    }
    void nameValidator() {
        QFETCH(QString, input);
        QFETCH(QString, cleaned);
        QFETCH(int, state);
        NameValidator v(3, 30);
        // validate() takes the text by reference and rewrites it, so the original text and cursor
        // are kept for the comparisons and for the line edit below.
        const QString typed = input;
        const int typedAt = static_cast<int>(input.size());
        int pos = typedAt;
        QCOMPARE(int(v.validate(input, pos)), state);
        QCOMPARE(input, cleaned);
        // The validator changes the text, never the cursor.
        QCOMPARE(pos, typedAt);
        // A line edit given such a cursor ends it at the cleaned text.
        if (state != int(QValidator::Invalid)) {
            // A line edit refuses text its validator calls Invalid, so the 31 character row is
            // left out here. The edit does not own the validator; v is declared earlier and
            // outlives it.
            QLineEdit edit;
            edit.setValidator(&v);
            edit.insert(typed);
            QCOMPARE(edit.text(), cleaned);
            // The cursor starts behind the raw text, beyond the end of the shorter cleaned one.
            // For "ab\r\ncd\n" it is 7 before and has to be 4 in the edit.
            QCOMPARE(edit.cursorPosition(), int(cleaned.size()));
        }
    }

    void renameOwnNickname() {
        ViewFixture f;
        f.client(1, 4, QStringLiteral("me"));
        // The nickname is set in the library as well as in the tree, so both agree on the name
        // before the rename.
        f.lib.setString(KClient, 1, client_nickname, QStringLiteral("me"));
        f.tree.expandAll();
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree));
        const QModelIndex i = f.cidx(1);
        f.tree.setCurrentIndex(i);
        QSignalSpy editing(&f.tree, &TreeView::editing);
        f.tree.edit(i);
        auto* editor = f.tree.viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QVERIFY(f.tree.isEditing());
        // The signal carries the id of the edited item, here client 1, and 0 once the edit is
        // over. The model uses it to know which row to leave alone.
        QCOMPARE(editing.first().first().toULongLong(), 1ull);
        editor->clear();
        QTest::keyClicks(editor, QStringLiteral("ab"));
        // Two characters are Intermediate: they may stand in the editor but cannot be committed.
        QVERIFY(!editor->hasAcceptableInput());
        Recorder rec(&f.tree);
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(f.tree.isEditing());  // 2 characters do not commit
        // The "ab" is still there, since Return was refused, so 28 more characters make exactly
        // the permitted 30.
        QTest::keyClicks(editor, QString(28, QLatin1Char('c')));
        QCOMPARE(editor->text().size(), 30);
        QTest::keyClick(editor, Qt::Key_X);
        QCOMPARE(editor->text().size(), 30);  // the 31st is refused
        // Cleared just before the commit, so the comparison below sees the calls of the rename and
        // nothing from earlier.
        f.lib.calls.clear();
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(!f.tree.isEditing());
        QVERIFY(rec.lines.isEmpty());  // Return belonged to the editor
        QCOMPARE(editing.last().first().toULongLong(), 0ull);
        // The order counts: the new nickname is set first and the flush then sends it. The refused
        // x is not part of it.
        QCOMPARE(f.lib.calls, (QStringList{"setOwnNickname ab" + QString(28, 'c'), "flushOwnClient"}));
    }

    void renameChannelKeepsRowWhileEditing() {
        ViewFixture f;
        TreeItem* c = f.model->getChannelItem(4);
        // A name of 45 characters is longer than a channel name may be in the editor, which has to
        // open with the first 40.
        c->setName(QString(45, QLatin1Char('n')));
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree));
        f.tree.setCurrentIndex(f.idx(4));
        f.tree.edit(f.idx(4));
        auto* editor = f.tree.viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QString(40, QLatin1Char('n')));
        QSignalSpy changed(f.model.get(), &QAbstractItemModel::dataChanged);
        f.model->refreshChannel(c);
        // refreshChannel() normally announces a changed row. For the row being edited it must stay
        // silent, so that the view does not touch the editor while the user types.
        QCOMPARE(changed.count(), 0);
        // The spaces around the name are removed on commit, so "Echo" is what reaches the library.
        // Enter on the keypad commits as Return does.
        editor->setText(QStringLiteral("  Echo  "));
        f.lib.calls.clear();
        QTest::keyClick(editor, Qt::Key_Enter);
        QTRY_VERIFY(!f.tree.isEditing());
        QCOMPARE(f.lib.calls, (QStringList{"setChannelName 4 Echo", "flushChannel 4"}));
        f.model->refreshChannel(c);
        // The refresh after the edit is announced again. A total of 1 also shows that no change of
        // the row was announced between the start of the edit and this point.
        QCOMPARE(changed.count(), 1);
    }

    // The server takes the row away while it is being renamed, or the tree
    // is emptied (disconnect): the edit ends for the view and the model too,
    // so Return switches channels again and no row stays frozen.
    void editedRowRemovedEndsTheEdit_data() {
        QTest::addColumn<int>("removal");
        QTest::newRow("channel deleted") << 0;
        QTest::newRow("tree cleared") << 1;
        QTest::newRow("model reset") << 2;
        QTest::newRow("own client moved") << 3;
    }
    void editedRowRemovedEndsTheEdit() {
        QFETCH(int, removal);
        ViewFixture f;
        f.client(1, 4, QStringLiteral("me"));
        f.lib.setString(KClient, 1, client_nickname, QStringLiteral("me"));
        f.tree.expandAll();
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree));
        // The last case needs a row that can change its parent, so the own client is renamed
        // there; the other cases rename Delta.
        const QModelIndex edited = removal == 3 ? f.cidx(1) : f.idx(4);
        f.tree.setCurrentIndex(edited);
        QSignalSpy editing(&f.tree, &TreeView::editing);
        f.tree.edit(edited);
        QVERIFY(f.tree.viewport()->findChild<QLineEdit*>());
        QVERIFY(f.tree.isEditing());
        if (removal == 0) {
            // Client 1 sits in Delta, so it is taken out first and the channel is empty when it is
            // deleted.
            f.model->removeClient(1);
            f.model->delChannel(4);
        } else if (removal == 1) {
            f.model->clear(true);
        } else if (removal == 2) {
            f.model->resetModel(false);
        } else {
            // Moves client 1 from Delta to channel 1. The client still exists, but its row leaves
            // its old parent, and the editor was tied to that row.
            f.model->moveTreeItem(1, 1, Client);
        }
        // Checked without waiting: the edit has to be over when the model's call returns, because
        // the index it belonged to is no longer valid.
        QVERIFY(!f.tree.isEditing());
        QCOMPARE(editing.last().first().toULongLong(), 0ull);
        // A cleared tree has no channel 1 to select, so the check of the Return key is left to the
        // other cases.
        if (removal == 1) return;
        f.tree.setFocus();
        f.tree.setCurrentIndex(f.idx(1));
        Recorder rec(&f.tree);
        // keys() shows the same signal for a tree that was not edited. Getting it here proves that
        // the tree no longer thinks an editor should have the key.
        QTest::keyClick(&f.tree, Qt::Key_Return);
        QCOMPARE(rec.lines, QStringList{QStringLiteral("switchChannelRequest")});
    }

    void editorKeepsFocusInItsTab_data() {
        QTest::addColumn<uint64>("currentTab");
        QTest::addColumn<bool>("staysOpen");
        // The fixture's view belongs to tab 1. While that tab is the current one, the editor takes
        // the focus back; with tab 2 in front, losing the focus ends the edit.
        QTest::newRow("same tab") << uint64(1) << true;
        QTest::newRow("other tab") << uint64(2) << false;
    }
    void editorKeepsFocusInItsTab() {
        QFETCH(uint64, currentTab);
        QFETCH(bool, staysOpen);
        ViewFixture f;
        f.view.currentTab = currentTab;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* chat = new QLineEdit(&window);
        // The window becomes the parent of the tree and would delete it together with its other
        // children, although the tree is a member of the fixture. That is why the parent is taken
        // away again at the end, before the window is destroyed.
        f.tree.setParent(&window);
        layout->addWidget(&f.tree);
        layout->addWidget(chat);
        window.show();
        window.activateWindow();
        // Waiting for the window to be shown is not enough here: a widget receives the keyboard
        // focus while its window is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        f.tree.setCurrentIndex(f.idx(4));
        f.tree.edit(f.idx(4));
        auto* editor = f.tree.viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QTRY_VERIFY(editor->hasFocus());
        chat->setFocus();
        if (staysOpen) {
            // The focus really goes to the chat line first and comes back afterwards, so the
            // result is polled.
            QTRY_VERIFY(editor->hasFocus());
            QVERIFY(f.tree.isEditing());
        } else {
            QTRY_VERIFY(!f.tree.isEditing());
        }
        // Has to happen before the function returns, since window is destroyed before the fixture
        // that holds the tree.
        f.tree.setParent(nullptr);
    }

    // ---- drag and drop
    void dropDecision_data() {
        QTest::addColumn<int>("dragged");  // channel id, 100 + client id, -1 records
        QTest::addColumn<int>("target");   // channel id, 0 server, 100 + client id, -1 none
        QTest::addColumn<int>("indicator");
        QTest::addColumn<QString>("expected");
        using I = TreeDropIndicator;
        auto row = [](const char* n, int d, int t, I i, const char* e) { QTest::newRow(n) << d << t << int(i) << QString::fromLatin1(e); };
        // The expected text is the decision followed by its three numbers. For MoveChannel they
        // are the channel, its new parent and the channel it is sorted after; for SetChannelOrder
        // the channel and the one it is sorted after; for MoveClient the client and the channel.
        // Numbers that are not used are 0.
        row("into a channel", 3, 2, I::OnItem, "MoveChannel 3 2 0");
        // Bravo (2) is the first sub-channel of Alpha, so nothing stands before it and the order
        // is 0. The clients above it do not count. The parent stays the same, so a change of order
        // is enough.
        row("above first sub-channel after clients", 3, 2, I::AboveItem, "SetChannelOrder 3 0 0");
        // Above Charlie (3) means after Bravo (2), and the parent is Alpha (1), hence "4 1 2".
        // Dropping below Bravo describes the same place and gives the same decision further down.
        row("above from another parent", 4, 3, I::AboveItem, "MoveChannel 4 1 2");
        // Bravo already stands directly above Charlie, so the drop would change nothing and is
        // refused.
        row("above the row following it", 2, 3, I::AboveItem, "Refuse 0 0 0");
        row("above the first top-level channel", 4, 1, I::AboveItem, "SetChannelOrder 4 0 0");
        row("below a sibling", 2, 3, I::BelowItem, "SetChannelOrder 2 3 0");
        row("below in another parent", 4, 2, I::BelowItem, "MoveChannel 4 1 2");
        row("below itself", 2, 2, I::BelowItem, "Nothing 0 0 0");
        row("on the viewport", 3, 1, I::OnViewport, "Nothing 0 0 0");
        row("on the server row", 3, 0, I::OnItem, "MoveChannel 3 0 0");
        // Nothing can stand beside the server row, so above or below it means first place at the
        // top level. Delta is already there and just gets order 0; Charlie is nested and has to be
        // moved out to parent 0.
        row("around the server, top-level", 4, 0, I::AboveItem, "SetChannelOrder 4 0 0");
        row("around the server, nested", 3, 0, I::BelowItem, "MoveChannel 3 0 0");
        row("channel on a client", 3, 110, I::OnItem, "Nothing 0 0 0");
        row("channel on empty space", 3, -1, I::OnViewport, "MoveChannel 3 0 0");
        row("client on a channel", 110, 4, I::OnItem, "MoveClient 10 4 0");
        // A client dropped on the channel it is in still yields a move; the decision does not
        // compare the two.
        row("client on its own channel", 110, 1, I::OnItem, "MoveClient 10 1 0");
        row("client on the server", 110, 0, I::OnItem, "Refuse 0 0 0");
        row("client on empty space", 110, -1, I::OnViewport, "Refuse 0 0 0");
        // Records from other lists are not items of this tree, so there is no client id to give
        // yet and the first number is 0. The drop handler finds the clients, as recordDrops()
        // shows.
        row("records on a channel", -1, 4, I::OnItem, "MoveClientRecords 0 4 0");
        row("records on a client", -1, 111, I::OnItem, "Refuse 0 0 0");
        row("records on empty space", -1, -1, I::OnViewport, "Refuse 0 0 0");
    }
    void dropDecision() {
        QFETCH(int, dragged);
        QFETCH(int, target);
        QFETCH(int, indicator);
        QFETCH(QString, expected);
        ViewFixture f;
        // Turns the table's codes into items: 110 is client 10, 4 is channel 4, 0 is the server
        // row and a negative code is null. The return type is spelled out because nullptr and a
        // TreeItem pointer would not give the lambda one common type.
        auto item = [&](int code) -> TreeItem* {
            if (code < 0) return nullptr;
            if (code >= 100) return f.model->getClientItem(static_cast<anyID>(code - 100));
            return f.model->getChannelItem(static_cast<uint64>(code));
        };
        const TreeDropDecision d = decideTreeDrop(item(dragged), item(target), TreeDropIndicator(indicator));
        // The names are picked by the value of d.kind, so they must stand in the same order as the
        // enumeration. A new kind needs its name here too.
        static const char* kinds[] = {"Refuse", "Nothing", "MoveChannel", "SetChannelOrder", "MoveClient", "MoveClientRecords"};
        QCOMPARE(QStringLiteral("%1 %2 %3 %4").arg(QLatin1String(kinds[d.kind])).arg(d.a).arg(d.b).arg(d.c), expected);
    }

    void fileDrops() {
        ViewFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree));
        QStringList logged;
        // The observer writes to the local list by reference, so it has to be removed before the
        // function ends, which is done right after the last drag.
        uilog::setObserverForTesting([&](int, const QString& t, const QString&) { logged << t; });
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
        auto drop = [&](const QMimeData& mime, const QPoint& at) {
            QDropEvent e(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
            // The event starts out as refused, so a true result can come from the handler alone
            // and not from the event's default state.
            e.setAccepted(false);
            f.tree.dropEvent(&e);
            return e.isAccepted();
        };
        auto move = [&](const QMimeData& mime, const QPoint& at) {
            QDragMoveEvent e(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
            e.setAccepted(false);
            f.tree.dragMoveEvent(&e);
            return e.isAccepted();
        };
        f.view.m_connectStatus = 0;
        // Without a connection both the move and the drop are refused, and no upload is begun.
        QVERIFY(!move(files, f.centre(f.idx(4))));
        QVERIFY(!drop(files, f.centre(f.idx(4))));
        QVERIFY(f.view.calls.isEmpty());
        f.view.m_connectStatus = 4;
        QVERIFY(move(files, f.centre(f.idx(4))));
        // A file needs a channel as its target; over a client row the move is refused, and so is
        // the drop further down.
        QVERIFY(!move(files, f.centre(f.cidx(10))));
        QVERIFY(drop(files, f.centre(f.idx(4))));
        QCOMPARE(f.view.calls, QStringList{"upload 1"});
        QVERIFY(!drop(files, f.centre(f.cidx(10))));
        // While an earlier file drop is still pending, a further drag is refused even over a
        // channel that accepted one before.
        f.view.m_fileDropPending = true;
        QVERIFY(!move(files, f.centre(f.idx(4))));
        f.view.m_fileDropPending = false;
        // A web address: refused, the warning logged once per drag.
        QMimeData web;
        web.setUrls({QUrl(QStringLiteral("https://example.org/x"))});
        // Entering begins a new drag and is followed by two moves over different rows. All three
        // concern the same unusable address, and the log must still hold a single line.
        QDragEnterEvent enter(f.centre(f.idx(4)), Qt::CopyAction, &web, Qt::LeftButton, {});
        f.tree.dragEnterEvent(&enter);
        QVERIFY(!move(web, f.centre(f.idx(4))));
        QVERIFY(!move(web, f.centre(f.idx(1))));
        uilog::setObserverForTesting({});
        QCOMPARE(logged.count(QStringLiteral("TreeView-Error drag & drop: Mime data first url is not a local file")), 1);
    }

    // The file-drag warnings name the tab's connection (the fixture's view
    // has handler id 1), at WARNING on "ClientUI".
    void fileDragWarningsNameTheConnection_data() {
        QTest::addColumn<bool>("emptyList");
        QTest::addColumn<QString>("text");
        QTest::newRow("no urls") << true << QStringLiteral("TreeView-Error drag & drop: Mime data does not contain urls");
        QTest::newRow("web address")
            << false << QStringLiteral("TreeView-Error drag & drop: Mime data first url is not a local file");
    }
    void fileDragWarningsNameTheConnection() {
        QFETCH(bool, emptyList);
        QFETCH(QString, text);
        ViewFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree));
        QMimeData mime;
        // The format is present but its content is empty, so the payload counts as having urls
        // while its list of urls is empty. setUrls() could not be relied on to produce this case.
        if (emptyList) mime.setData(QStringLiteral("text/uri-list"), QByteArray());
        else mime.setUrls({QUrl(QStringLiteral("https://example.org/x"))});
        QStringList lines;
        uilog::setHandlerObserverForTesting([&](int level, const QString& t, const QString& word, unsigned long long h) {
            // Lines with another text are passed over, so the test checks the level, the category
            // and the connection of this one warning.
            if (t == text) lines << QStringLiteral("%1 %2 %3").arg(level).arg(word).arg(h);
        });
        QDragEnterEvent enter(f.centre(f.idx(4)), Qt::CopyAction, &mime, Qt::LeftButton, {});
        f.tree.dragEnterEvent(&enter);
        QDragMoveEvent move(f.centre(f.idx(4)), Qt::CopyAction, &mime, Qt::LeftButton, {});
        move.setAccepted(false);
        f.tree.dragMoveEvent(&move);
        uilog::setHandlerObserverForTesting({});
        QVERIFY(!move.isAccepted());
        // A list with one entry: entering and then moving must log the warning once between them.
        QCOMPARE(lines, QStringList{QStringLiteral("%1 ClientUI 1").arg(int(LogLevel_WARNING))});
    }

    void recordDrops_data() {
        QTest::addColumn<QString>("format");
        QTest::newRow("client list") << QString::fromLatin1(clientmime::kClientUidList);
        QTest::newRow("contact") << QString::fromLatin1(clientmime::kContactItem);
    }
    void recordDrops() {
        QFETCH(QString, format);
        ViewFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree));
        // The identity "here" is known to the view as client 10 and can be moved at once. "twice"
        // is not in the view, so its clients have to be asked for.
        f.view.inView.insert(QStringLiteral("here"), 10);
        // The events keep a plain pointer to the payload, so it must live as long as they do; the
        // unique_ptr deletes it at the end of the test.
        std::unique_ptr<QMimeData> mime(recordsMime(qPrintable(format), {QStringLiteral("here"), QStringLiteral("twice")}));
        Recorder rec(&f.tree);
        QDragMoveEvent over(f.centre(f.idx(4)), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        over.setAccepted(false);
        f.tree.dragMoveEvent(&over);
        QVERIFY(over.isAccepted());
        QDropEvent drop(QPointF(f.centre(f.idx(4))), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        drop.setAccepted(false);
        f.tree.dropEvent(&drop);
        QVERIFY(drop.isAccepted());
        // The known client is moved during the drop, without waiting for the answer about the
        // other one.
        QCOMPARE(rec.lines, QStringList{"moveClient 10 4"});
        QCOMPARE(f.view.lookups.size(), 1);
        QCOMPARE(f.view.lookups.first().first, QStringLiteral("twice"));
        // Both connected clients of that identity are moved.
        f.view.lookups.first().second({20, 21});
        // The answer arrives after the drop has returned, and the moves still go to channel 4, so
        // the target has to be remembered with the request.
        QCOMPARE(rec.lines, (QStringList{"moveClient 10 4", "moveClient 20 4", "moveClient 21 4"}));
        // Dropped on a client row or empty space: refused.
        QDropEvent onClient(QPointF(f.centre(f.cidx(11))), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        onClient.setAccepted(false);
        f.tree.dropEvent(&onClient);
        QVERIFY(!onClient.isAccepted());
        // This point is below the last of the nine rows but inside the viewport, so it has no row
        // under it.
        QDropEvent below(QPointF(10, 290), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        below.setAccepted(false);
        f.tree.dropEvent(&below);
        QVERIFY(!below.isAccepted());
        // Rows of another tree (not this view's drag) are refused.
        QMimeData foreign;
        foreign.setData(QStringLiteral("vmx/treeitem"), QByteArray(12, '\0'));
        QDropEvent other(QPointF(f.centre(f.idx(4))), Qt::CopyAction, &foreign, Qt::LeftButton, {});
        other.setAccepted(false);
        f.tree.dropEvent(&other);
        QVERIFY(!other.isAccepted());
    }

    void autoScrollDuringDrag() {
        ViewFixture f;
        for (anyID id = 30; id < 60; ++id) f.client(id, 4, QStringLiteral("c%1").arg(id));
        f.tree.expandAll();
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree));
        QScrollBar* bar = f.tree.verticalScrollBar();
        // The scroll range is worked out after the layout has run, so the test waits until the bar
        // can take the value 3.
        QTRY_VERIFY(bar->maximum() > 3);
        bar->setValue(3);
        QCOMPARE(f.tree.autoScrollMargin(), 16);
        std::unique_ptr<QMimeData> mime(recordsMime(clientmime::kContactItem, {QStringLiteral("u")}));
        // The point at y = 10 is inside the 16 pixel margin at the top. One move event is sent,
        // and the scrolling has to go on by itself from 3 down to 0 while the pointer rests.
        QDragMoveEvent near(QPoint(50, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        f.tree.dragMoveEvent(&near);
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 0, 10000);
    }

    // ---- search
    void typeAhead() {
        ViewFixture f;
        f.channel(5, 2, QStringLiteral("Attic"));
        f.client(14, 5, QStringLiteral("arthur"));
        f.tree.collapse(f.idx(2));  // rows inside collapsed channels count
        f.tree.setCurrentIndex(f.idx(1));  // Alpha
        // The search starts behind the current row; otherwise Alpha would match its own letter and
        // the selection would not move.
        QTest::keyClick(&f.tree, Qt::Key_A);
        QCOMPARE(f.tree.currentIndex(), f.cidx(10));  // Anna
        // The same letter again goes on to the next match. It is not added to the first one, since
        // no name here begins with "aa".
        QTest::keyClick(&f.tree, Qt::Key_A);
        QCOMPARE(f.tree.currentIndex(), f.idx(5));  // Attic, collapsed
        QTest::keyClick(&f.tree, Qt::Key_A);
        QCOMPARE(f.tree.currentIndex(), f.cidx(14));
        QTest::keyClick(&f.tree, Qt::Key_A);
        QCOMPARE(f.tree.currentIndex(), f.idx(1));  // wrapped
        QTest::keyClick(&f.tree, Qt::Key_A, Qt::ShiftModifier);
        QCOMPARE(f.tree.currentIndex(), f.cidx(14));  // backwards, wrapped
        // While the search bar is in use, typed letters must not move the selection, so arthur
        // stays current.
        f.tree.m_searchBarActive = true;
        QTest::keyClick(&f.tree, Qt::Key_A);
        QCOMPARE(f.tree.currentIndex(), f.cidx(14));
    }

    void typeAheadFindsServerRow() {
        ViewFixture f;
        // Id 0 stands for the server row. No name after Anna begins with A, so the search wraps
        // and meets the server row before Alpha, which would match as well.
        f.model->getChannelItem(0)->setName(QStringLiteral("Arena"));
        f.tree.setCurrentIndex(f.cidx(10));  // Anna
        QTest::keyClick(&f.tree, Qt::Key_A);
        QCOMPARE(f.tree.currentIndex(), f.model->index(0, 0));  // wrapped to the server row
    }

    void searchBar() {
        ViewFixture f;
        f.tree.setCurrentIndex(f.cidx(12));  // bob
        bool found = false;
        // The third argument asks to go on to the next match. With false, a current row that still
        // matches is kept, so the selection does not jump as the user types more letters.
        f.tree.onSearchItemByName(QStringLiteral("ob"), {}, false, false, found);
        QVERIFY(found);
        QCOMPARE(f.tree.currentIndex(), f.cidx(12));  // still matches: kept
        f.tree.onSearchItemByName(QStringLiteral("ob"), {}, true, false, found);
        QCOMPARE(f.tree.currentIndex(), f.cidx(13));
        f.tree.onSearchItemByName(QStringLiteral("ob"), {}, true, false, found);
        QCOMPARE(f.tree.currentIndex(), f.cidx(12));  // wrapped
        // Backwards from bob, the walk passes the top of the tree and comes in again from the end,
        // where Bobby is the first match.
        f.tree.onSearchItemByName(QStringLiteral("ob"), QTextDocument::FindBackward, true, false, found);
        QCOMPARE(f.tree.currentIndex(), f.cidx(13));
        f.tree.setCurrentIndex(f.idx(4));
        // "BOB" finds bob even with the case-sensitive flag, so the tree's search ignores that
        // flag.
        f.tree.onSearchItemByName(QStringLiteral("BOB"), QTextDocument::FindCaseSensitively, false, false, found);
        QVERIFY(found);
        QCOMPARE(f.tree.currentIndex(), f.cidx(12));
        // found is still true from the call before, so the check also shows that the slot writes
        // false when nothing matches.
        f.tree.onSearchItemByName(QStringLiteral("Server"), {}, false, false, found);
        QVERIFY(!found);
    }

    void searchByContactNickname() {
        ViewFixture f;
        auto* robert = new Contact;
        robert->info = {{QStringLiteral("uid-x")}, QStringLiteral("Robert"), 2, 1};
        // The contact is handed to the fixture's list and is not deleted here.
        f.contacts.list << robert;
        // The nickname "xyz" does not contain "Rob". The uid, which the contact has too, is the
        // one link between this row and the name Robert.
        f.client(15, 4, QStringLiteral("xyz"), 0, false, QStringLiteral("uid-x"));
        bool found = false;
        f.tree.onSearchItemByName(QStringLiteral("Rob"), {}, false, false, found);
        QVERIFY(found);
        QCOMPARE(f.tree.currentIndex(), f.cidx(15));
    }

    // Right-to-left names carry direction marks in the tree's texts; a part
    // of such a name is found as a part of a left-to-right one is.
    void rightToLeftNamesFoundByPart_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("typeAhead");
        QTest::newRow("hebrew first letter typed") << QStringLiteral("שלום") << QStringLiteral("ש") << true;
        QTest::newRow("arabic first letter typed") << QStringLiteral("سلام") << QStringLiteral("س") << true;
        QTest::newRow("hebrew middle in the search bar") << QStringLiteral("שלום") << QStringLiteral("לו") << false;
        // The typed text is in lower case and the name is not, so this row also covers a search
        // that ignores case in a name of mixed direction.
        QTest::newRow("latin part of a hebrew-first name") << QStringLiteral("שלום Dan") << QStringLiteral("dan") << false;
    }
    void rightToLeftNamesFoundByPart() {
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(bool, typeAhead);
        ViewFixture f;
        f.client(20, 4, name);
        // The start row must not match, otherwise the search bar would keep it and the new client
        // would not be reached.
        f.tree.setCurrentIndex(f.idx(4));  // Delta, no match
        if (typeAhead) {
            // A typed letter outside Latin-1, delivered as the keyboard does.
            QKeyEvent press(QEvent::KeyPress, typed.at(0).unicode(), Qt::NoModifier, typed);
            QApplication::sendEvent(&f.tree, &press);
        } else {
            bool found = false;
            f.tree.onSearchItemByName(typed, {}, false, false, found);
            QVERIFY(found);
        }
        QCOMPARE(f.tree.currentIndex(), f.cidx(20));
    }

    // ---- top row
    void topVisibleIndex() {
        ViewFixture f;
        for (anyID id = 30; id < 60; ++id) f.client(id, 4, QStringLiteral("c%1").arg(id));
        // Scrolling by pixels is needed for the last step: scrolling by items would put a row's
        // upper edge at the top again, and no row could be cut in half.
        f.tree.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        f.tree.expandAll();
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree));
        // The first client of a channel followed by a sibling channel.
        f.tree.scrollTo(f.cidx(12), QAbstractItemView::PositionAtTop);
        // Makes sure of the starting point: the row lies exactly at the top edge, so the answer
        // below is not helped by a partly visible row.
        QCOMPARE(f.tree.visualRect(f.cidx(12)).top(), 0);
        QCOMPARE(f.tree.topVisibleIndex(), f.cidx(12));
        // Inside the last channel's clients.
        const QModelIndex deep = f.cidx(40);
        // Client 40 is far enough from the end of the tree for its row to reach the top edge, with
        // clients of the same channel above and below it.
        f.tree.scrollTo(deep, QAbstractItemView::PositionAtTop);
        QCOMPARE(f.tree.visualRect(deep).top(), 0);
        QCOMPARE(f.tree.topVisibleIndex(), deep);
        // The edge cuts through a row.
        f.tree.verticalScrollBar()->setValue(f.tree.verticalScrollBar()->value() + f.tree.visualRect(deep).height() / 2);
        // When the edge runs through a row, no row begins at the top, and the result is an invalid
        // index instead of the row that is cut.
        QVERIFY(!f.tree.topVisibleIndex().isValid());
    }

    void screenshot() {
        ViewFixture f;
        // Adds two spacer channels after Delta, one centred and one with a repeated pattern,
        // followed by a default channel, a password, a talk request and an away message, so that
        // the picture shows many kinds of row at once.
        f.channel(6, 0, QStringLiteral("[cspacer]Lounge"), 4, true);
        f.channel(7, 0, QStringLiteral("[*spacer1]-.-"), 6, true);
        f.model->getChannelItem(4)->setDefault(true);
        f.model->getChannelItem(2)->setPassword(true);
        f.lib.setInt(KClient, 13, client_talk_request, 1);
        f.lib.setInt(KClient, 11, client_away, 1);
        f.lib.setString(KClient, 11, client_away_message, QStringLiteral("lunch"));
        f.tree.expandAll();
        QVERIFY(QTest::qWaitForWindowExposed(&f.tree));
        // Without the variable the picture goes to the system's temporary folder, so the test can
        // also be run by hand.
        const QString folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
        QVERIFY(QDir().mkpath(folder));
        // The test passes when the picture could be taken and saved. Its content is meant for the
        // eye and is not compared.
        QVERIFY(f.tree.grab().save(folder + QStringLiteral("/channel_tree.png")));
    }
};

// Creates the QApplication, runs the slots of the class and returns the number of failed tests.
// The class is declared in a source file, so the generated moc code has to be included below it.
QTEST_MAIN(TestTreeView)
#include "tst_treeview.moc"
