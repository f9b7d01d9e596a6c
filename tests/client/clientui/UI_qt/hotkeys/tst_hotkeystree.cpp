// The action tree's filter and delegate over a small tree of groups,
// actions and leaves: advanced rows, the text filter keeping paths and
// subtrees, the bold chain, and the checked texts of the editable rows.

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QtTest>

#include "hotkeys/setup/hotkeystreedelegate.h"
#include "hotkeys/setup/hotkeystreeproxymodel.h"
#include "hotkeys/setup/hotkeytreeroles.h"

namespace {

// The caller gets an item without a parent and must append it to a model or another item, which
// then owns it. The advanced flag is stored even when false, so the role is set on every item.
QStandardItem* row(const QString& text, bool advanced = false) {
    auto* item = new QStandardItem(text);
    item->setData(advanced, hotkeytree::AdvancedRole);
    return item;
}

// Connect to Server > Connect > {Home, Work}; Microphone > Toggle Microphone,
// Mute (advanced); Server Tabs (advanced group) > Next Tab; ----- Server -----.
void fill(QStandardItemModel& model) {
    auto* connect = row("Connect to Server");
    auto* action = row("Connect");
    action->appendRow(row("Home"));
    action->appendRow(row("Work"));
    connect->appendRow(action);
    model.appendRow(connect);
    auto* mic = row("Microphone");
    mic->appendRow(row("Toggle Microphone"));
    // An advanced row in a plain group: it can be hidden while Microphone and its other row stay.
    mic->appendRow(row("Mute", true));
    model.appendRow(mic);
    // The reverse case: the group is advanced but its child is not. With advanced rows off, Next
    // Tab must vanish along with its parent, as the "empty" row of filter_data expects.
    auto* tabs = row("Server Tabs", true);
    tabs->appendRow(row("Next Tab"));
    model.appendRow(tabs);
    auto* sep = row("----- Server -----", true);
    sep->setData(true, hotkeytree::SeparatorRole);
    model.appendRow(sep);
}

// Every visible row as "parent/child" paths, depth first.
QStringList visible(const QAbstractItemModel& model, const QModelIndex& parent = {}, const QString& prefix = {}) {
    QStringList out;
    // The walk goes through the model's own index and rowCount calls, so on the proxy it lists
    // just the rows that pass the filter. Column 0 alone is read, and a parent is appended before
    // its children, which makes the result comparable as an ordered list.
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        const QString path = prefix.isEmpty() ? i.data().toString() : prefix + "/" + i.data().toString();
        out.append(path);
        out += visible(model, i, path);
    }
    return out;
}

}  // namespace

// The slots named with _data feed the slot of the same name, once per row. The proxy is tested
// over the tree from fill, the delegate without a view.
class HotkeysTreeTest : public QObject {
    Q_OBJECT

private slots:
    void filter_data();
    void filter();
    void boldChain();
    void checkedText_data();
    void checkedText();
    void editorCommitsCheckedText();
};

// The expected lists are in the order visible() produces. Matching ignores case and finds text
// inside a name, so "Ho" hits Home and also Microphone, whose name contains "ho"; the second hit
// is on a group and therefore brings its plain child along.
void HotkeysTreeTest::filter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty") << "" << false
                           << QStringList{"Connect to Server", "Connect to Server/Connect",
                                          "Connect to Server/Connect/Home", "Connect to Server/Connect/Work",
                                          "Microphone", "Microphone/Toggle Microphone"};
    QTest::newRow("empty, advanced")
        << "" << true
        << QStringList{"Connect to Server", "Connect to Server/Connect", "Connect to Server/Connect/Home",
                       "Connect to Server/Connect/Work", "Microphone", "Microphone/Toggle Microphone",
                       "Microphone/Mute", "Server Tabs", "Server Tabs/Next Tab", "----- Server -----"};
    // A leaf hit keeps its whole path, and nothing beside it.
    QTest::newRow("leaf, other case") << "WOR" << false
                                      << QStringList{"Connect to Server", "Connect to Server/Connect",
                                                     "Connect to Server/Connect/Work"};
    // A group hit keeps all its (non-advanced) rows.
    QTest::newRow("group name") << "microph" << false
                                << QStringList{"Microphone", "Microphone/Toggle Microphone"};
    // The group stays for its hidden advanced hit; the hit does not show.
    QTest::newRow("advanced hit hidden") << "Mute" << false << QStringList{"Microphone"};
    // Toggle Microphone stays out, as the hit is on its sibling and not on the group.
    QTest::newRow("advanced hit shown") << "Mute" << true << QStringList{"Microphone", "Microphone/Mute"};
    // Two characters filter as well as three; text with expression
    // characters is matched as text.
    QTest::newRow("two characters") << "Ho" << false
                                    << QStringList{"Connect to Server", "Connect to Server/Connect",
                                                   "Connect to Server/Connect/Home", "Microphone",
                                                   "Microphone/Toggle Microphone"};
    // The separator row is advanced, so it can be found only with advanced rows on.
    QTest::newRow("dashes") << "-- S" << true << QStringList{"----- Server -----"};
    QTest::newRow("no hit") << "xyz" << true << QStringList{};
}

void HotkeysTreeTest::filter() {
    QFETCH(QString, text);
    QFETCH(bool, advanced);
    QFETCH(QStringList, expected);
    QStandardItemModel model;
    fill(model);
    HotkeysTreeProxyModel proxy;
    proxy.setSourceModel(&model);
    // The tester is attached before the filter is set, so it also checks the proxy's row signals
    // while rows go and come. It is declared last and so destroyed first, before the proxy and the
    // source model it depends on.
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setShowAdvanced(advanced);
    proxy.setFilterFixedString(text);
    QCOMPARE(visible(proxy), expected);
}

// The test sets fonts to bold but never resets one. That the first chain turns normal again when a
// second leaf is marked must therefore come from the proxy attached to the model.
void HotkeysTreeTest::boldChain() {
    QStandardItemModel model;
    fill(model);
    HotkeysTreeProxyModel proxy;
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Writes the leaf first and then each ancestor, since parent() gives null for a top-level item
    // and ends the loop. For Home that is three writes: Home, Connect, Connect to Server.
    auto markBold = [&](QStandardItem* item) {
        for (QStandardItem* i = item; i; i = i->parent()) {
            QFont f = i->font();
            f.setWeight(QFont::Bold);
            i->setData(f, Qt::FontRole);
        }
    };
    // An item without a stored font yields a default QFont, which counts as not bold.
    auto bold = [](QStandardItem* i) { return i->data(Qt::FontRole).value<QFont>().weight() > QFont::Normal; };

    QStandardItem* home = model.item(0)->child(0)->child(0);
    QStandardItem* toggle = model.item(1)->child(0);
    markBold(home);
    QVERIFY(bold(home));
    QVERIFY(bold(model.item(0)->child(0)));
    QVERIFY(bold(model.item(0)));

    markBold(toggle);
    QVERIFY(bold(toggle));
    QVERIFY(bold(model.item(1)));
    // Marking Toggle Microphone has taken the bold from the whole earlier path, leaf and both
    // ancestors, so one chain is bold at a time.
    QVERIFY(!bold(home));
    QVERIFY(!bold(model.item(0)->child(0)));
    QVERIFY(!bold(model.item(0)));

    // A later write to an ancestor of the chain changes nothing.
    QFont f = model.item(1)->font();
    f.setWeight(QFont::Bold);
    model.item(1)->setData(f, Qt::FontRole);
    QVERIFY(bold(toggle));
    QVERIFY(bold(model.item(1)));
}

// Group 416 takes 3 to 30 UTF-16 units and falls back when shorter; group 496 takes up to 1024 and
// keeps the current text when empty; group 80 passes text through unchanged. Line feeds are
// removed, not treated as the end of the text.
void HotkeysTreeTest::checkedText_data() {
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    const QString fallback = "<VocameshUser>";
    const QString current = "old command";
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two UTF-16 units
    QTest::newRow("nickname ok") << 416 << "Bob" << "Bob";
    QTest::newRow("nickname too short") << 416 << "Bo" << fallback;
    QTest::newRow("nickname 31") << 416 << QString(31, 'n') << QString(30, 'n');
    QTest::newRow("nickname 30") << 416 << QString(30, 'n') << QString(30, 'n');
    // The cut never leaves half a surrogate pair.
    QTest::newRow("nickname cut at pair") << 416 << QString(29, 'n') + face + "x" << QString(29, 'n');
    // 28 units plus the pair make exactly 30, so the pair stays whole and just the "x" is cut.
    QTest::newRow("nickname pair fits") << 416 << QString(28, 'n') + face + "x" << QString(28, 'n') + face;
    QTest::newRow("nickname line feed") << 416 << "Bob\nby" << "Bobby";
    QTest::newRow("command empty") << 496 << "" << current;
    QTest::newRow("command 1025") << 496 << QString(1025, 'c') << QString(1024, 'c');
    // 1023 units plus the pair make 1025. A cut at 1024 would split the pair, so the result drops
    // to 1023.
    QTest::newRow("command cut at pair") << 496 << QString(1023, 'c') + face << QString(1023, 'c');
    QTest::newRow("command line feeds") << 496 << "a\nb\n" << "ab";
    QTest::newRow("other group") << 80 << "x" << "x";
    QTest::newRow("other group long") << 80 << QString(2000, 'm') << QString(2000, 'm');
}

void HotkeysTreeTest::checkedText() {
    QFETCH(int, group);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    // The two literals must equal current and fallback in checkedText_data, because the expected
    // column is built from those.
    QCOMPARE(HotkeysTreeDelegate::checkedText(group, typed, "old command", "<VocameshUser>"), expected);
}

void HotkeysTreeTest::editorCommitsCheckedText() {
    QStandardItemModel model;
    auto* nick = new QStandardItem("<VocameshUser>");
    // Puts the row in the group that the nickname cases use, so the three-character minimum
    // applies to what the editor commits.
    nick->setData(416, hotkeytree::ActionCodeRole);
    nick->setData("<VocameshUser>", hotkeytree::TargetRole);
    model.appendRow(nick);
    HotkeysTreeDelegate delegate;
    QLineEdit edit;
    // Two characters are too few for group 416, so the commit must leave the row showing the name
    // it had.
    edit.setText("ab");
    delegate.setModelData(&edit, &model, model.index(0, 0));
    QCOMPARE(nick->text(), QString("<VocameshUser>"));
    edit.setText("Alice");
    delegate.setModelData(&edit, &model, model.index(0, 0));
    QCOMPARE(nick->text(), QString("Alice"));

    QStyleOptionViewItem option;
    option.rect = QRect(10, 20, 100, 16);
    delegate.updateEditorGeometry(&edit, option, model.index(0, 0));
    // The editor keeps the cell's origin and height but is one pixel narrower: 100 becomes 99.
    QCOMPARE(edit.geometry(), QRect(10, 20, 99, 16));
}

// QLineEdit is a widget and needs the application object this macro creates. The moc include after
// it is required because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(HotkeysTreeTest)
#include "tst_hotkeystree.moc"
