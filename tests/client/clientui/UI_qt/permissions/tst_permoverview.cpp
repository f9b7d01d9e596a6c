// The permission overview window offscreen over a fed permission manager:
// the merged server groups and the effective values by their rules (grants
// standing alone only raising a grant), the order of the server groups,
// grant entries joined to their rows, the export's exact lines in UTF-8,
// filtering, highlighting and focus, the stored names choice, one window
// per server and client, and hostile entries shown as text.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "bridge/errorcallbacklist.h"
#include "foundation/configlocation.h"
#include "foundation/seams.h"
#include "foundation/uilog.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permoverviewdialog.h"

namespace {

// The tests stand in for the server: init() builds a manager with three permissions and four
// server groups, and fill() pushes overview entries into the window of client 5 in the order
// given. Ending the overview is what makes the effective list available, so tests that need a
// half-filled window pass finish as false. Results are read back from the tree's rows by column
// and role, or from the exported text. The window finds its manager through connection 0, and
// cleanup() deletes the windows before the manager.
class NoConnection : public PermissionsManager::Connection {
public:
    QString serverUniqueIdentifier(uint64) const override { return QStringLiteral("overview="); }
    quint64 serverBuild(uint64) const override { return 1500000000; }
    void serverAddress(QString* h, quint16* p) const override {
        *h = QStringLiteral("overview.example");
        *p = 9987;
    }
    unsigned int serverVariableAsUInt64(uint64, int, quint64* value) const override {
        *value = 0;
        // Success together with a value of 0, so a caller gets a defined number whichever variable
        // it asks for.
        return 0;
    }
    unsigned int requestPermissionList(uint64) override { return 0; }
    unsigned int requestClientDBIDfromUID(uint64, const QByteArray&, const QByteArray&) override { return 0; }
    // The method is const but has to hand out a list that can be changed. init() creates the
    // connection as a non-const object, so writing through this pointer is allowed.
    ErrorCallbackList* callbacks() const override { return const_cast<ErrorCallbackList*>(&answers); }
    QString cacheFolder(const QString&) const override { return {}; }
    ErrorCallbackList answers{QStringLiteral("o:")};
};

// Permission IDs of the fed catalogue.
constexpr quint32 kTalk = 1, kSkipGroups = 2, kJoin = 3, kGrant = 0x8000;

// One overview entry, with the fields in the argument order of onPermissionOverview(). Type 0 is a
// server group, 1 the client, 2 a channel, 3 a channel group and 4 the client in a channel. For
// type 0 the group is id1; for type 3 it is id2, with the channel in id1. When perm carries
// kGrant, as in kTalk | kGrant = 0x8001, value is the grant and not the permission's value.
struct E {
    int type;
    uint64 id1, id2;
    quint32 perm;
    int value, negated, skip;
};

// Searches direct children and returns the first match. Where a grant-only row and a value row of
// one permission stand side by side, it finds the upper one, so such tests pick rows by position.
// The parent must not be null.
QTreeWidgetItem* findRow(QTreeWidgetItem* parent, quint32 perm) {
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->data(0, PermOverviewDialog::ROLE_OVERVIEW_PERMISSION_ID).toUInt() == perm)
            return parent->child(i);
    return nullptr;
}

// Answers the save prompt with a preset path, so no file dialog opens and blocks the run, and
// records what the prompt was asked to show.
class SaveAnswer : public PromptSeam {
public:
    QString saveFileName(QWidget*, const QString& title, const QString&, const QString& filter) const override {
        titles << title + QLatin1Char('|') + filter;
        return answer;
    }
    QString answer;
    // Mutable because saveFileName() is const in the interface and still has to record its calls.
    mutable QStringList titles;
};

}  // namespace

class TestPermOverview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void effectiveRules_data();
    void effectiveRules();
    void serverGroupOrder();
    void grantEntries();
    void exportLines();
    void exportButtonAddsSuffix();
    void filterAndFocus();
    void namesChoiceKept();
    void oneWindowPerServerAndClient();
    void checksumTwinsKeepTheirOwnWindows();
    void hostileEntries();
    void mergedGrantMark_data();
    void mergedGrantMark();
    void busyCursorOverTheWindowOnly();
    void formObjectNames();

private:
    PermOverviewDialog* fill(const QList<E>& entries, bool finish = true);

    // Held by the test object because QTemporaryDir removes its folder when destroyed.
    std::unique_ptr<QTemporaryDir> m_config;
    // Owns the manager as its QObject parent; deleting it in cleanup() deletes m_manager too.
    QObject* m_parent = nullptr;
    PermissionsManager* m_manager = nullptr;
};

// One configuration folder for the run: the settings store stays open on it.
void TestPermOverview::initTestCase() {
    m_config = std::make_unique<QTemporaryDir>();
    ConfigLocation::Inputs in;
    const QString path = m_config->path() + QLatin1Char('/');
    // Every variable asked for gets the same folder. The path is captured by value because the
    // function outlives this method.
    in.environmentValue = [path] { return path; };
    ConfigLocation::setInputsForTesting(in);
}

void TestPermOverview::init() {
    m_parent = new QObject;
    // The window of no view belongs to connection 0.
    m_manager = new PermissionsManager(0, m_parent, std::make_shared<NoConnection>());
    m_manager->onPermissionList(kTalk, QStringLiteral("i_client_talk_power"));
    m_manager->onPermissionList(kSkipGroups, QStringLiteral("b_client_skip_channelgroup_permissions"));
    m_manager->onPermissionList(kJoin, QStringLiteral("b_channel_join_permanent"));
    // The sixth argument is the sort ID: A has 20, while B and C share 10 to test a tie. The last
    // group has 0, for which its ID 15 is used instead.
    m_manager->onServerGroupList(10, QStringLiteral("A"), 1, 0, 1, 20, 0, 0, 0, 0);
    m_manager->onServerGroupList(11, QStringLiteral("B"), 1, 0, 1, 10, 0, 0, 0, 0);
    m_manager->onServerGroupList(12, QStringLiteral("C"), 1, 0, 1, 10, 0, 0, 0, 0);
    m_manager->onServerGroupList(15, QStringLiteral("<b>D</b>"), 1, 0, 1, 0, 0, 0, 0, 0);
    m_manager->onServerGroupListFinished();
}

void TestPermOverview::cleanup() {
    // The list is a copy, so deleting windows inside the loop does not disturb the iteration.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (qobject_cast<PermOverviewDialog*>(w)) delete w;
    delete m_parent;
    // The prompt object is a local of the test that has just ended, so the seam must not keep
    // pointing at it when the next test runs.
    foundationseams::setPrompts(nullptr);
}

// Asking again for client 5 while its window exists returns that same window, so a second call
// within a test refills it. With finish false the overview stays open, as if entries were still
// arriving.
PermOverviewDialog* TestPermOverview::fill(const QList<E>& entries, bool finish) {
    PermOverviewDialog* dialog = PermOverviewDialog::getDialog(nullptr, 5, 0, 0);
    for (const E& e : entries) dialog->onPermissionOverview(e.type, e.id1, e.id2, e.perm, e.value, e.negated, e.skip);
    if (finish) dialog->onPermissionOverviewFinished();
    return dialog;
}

void TestPermOverview::effectiveRules_data() {
    QTest::addColumn<QList<E>>("entries");
    QTest::addColumn<QString>("merged");     // value/negated of the server groups' row, "" for none
    QTest::addColumn<QString>("effective");  // value/negated/grant of the effective row
    // Among plain values of several server groups the highest wins, and with no other source the
    // effective row repeats it.
    QTest::newRow("50/75/60 -> 75") << QList<E>{{0, 10, 0, kTalk, 50, 0, 0}, {0, 11, 0, kTalk, 75, 0, 0},
                                                {0, 12, 0, kTalk, 60, 0, 0}}
                                    << "75/0" << "75/0/";
    // A negated value beats a higher plain one: 50 wins over 75. The next row feeds the same pair
    // in reverse to show that arrival order does not matter.
    QTest::newRow("negated 50 first") << QList<E>{{0, 10, 0, kTalk, 50, 1, 0}, {0, 11, 0, kTalk, 75, 0, 0}}
                                      << "50/1" << "50/1/";
    QTest::newRow("negated 50 last") << QList<E>{{0, 11, 0, kTalk, 75, 0, 0}, {0, 10, 0, kTalk, 50, 1, 0}}
                                     << "50/1" << "50/1/";
    // When both values are negated the lower one wins, so 50 is kept over 75.
    QTest::newRow("both negated: lower") << QList<E>{{0, 10, 0, kTalk, 75, 1, 0}, {0, 11, 0, kTalk, 50, 1, 0}}
                                         << "50/1" << "50/1/";
    // The skip flag on the server group's 75 keeps the channel's 10 out. The row after it drops
    // the flag, and the 10 replaces the 75.
    QTest::newRow("skip 75 vs channel 10") << QList<E>{{0, 10, 0, kTalk, 75, 0, 1}, {2, 3, 0, kTalk, 10, 0, 0}}
                                           << "75/0" << "75/0/";
    QTest::newRow("no skip: channel 10") << QList<E>{{0, 10, 0, kTalk, 75, 0, 0}, {2, 3, 0, kTalk, 10, 0, 0}}
                                         << "75/0" << "10/0/";
    QTest::newRow("channel group like channel") << QList<E>{{0, 10, 0, kTalk, 75, 0, 1}, {3, 3, 7, kTalk, 10, 0, 0}}
                                                << "75/0" << "75/0/";
    // Here the skip comes from a permission instead of a flag: with value 1 on the client, both
    // the channel group's 10 and the channel's 12 are passed over and 75 stays.
    QTest::newRow("client skips channel groups")
        << QList<E>{{1, 0, 0, kSkipGroups, 1, 0, 0}, {0, 10, 0, kTalk, 75, 0, 0}, {3, 3, 7, kTalk, 10, 0, 0},
                    {2, 3, 0, kTalk, 12, 0, 0}}
        << "75/0" << "75/0/";
    QTest::newRow("server group skips channel groups")
        << QList<E>{{0, 11, 0, kSkipGroups, 1, 0, 0}, {0, 10, 0, kTalk, 75, 0, 0}, {2, 3, 0, kTalk, 12, 0, 0}}
        << "75/0" << "75/0/";
    // A value for the client in the channel gets through even past a skip flag, so 5 replaces 75.
    QTest::newRow("channel client wins") << QList<E>{{0, 10, 0, kTalk, 75, 0, 1}, {4, 3, 0, kTalk, 5, 0, 0}}
                                         << "75/0" << "5/0/";
    // A grant standing alone keeps the value the groups give and adds its grant.
    QTest::newRow("grant-only raises the grant")
        << QList<E>{{0, 10, 0, kTalk, 40, 0, 0}, {1, 0, 0, kTalk | kGrant, 30, 0, 0}} << "40/0" << "40/0/30";
    QTest::newRow("grant-only keeps negated") << QList<E>{{0, 10, 0, kTalk, -5, 1, 0}, {0, 11, 0, kTalk | kGrant, 70, 0, 0}}
                                              << "-5/1" << "-5/1/70";
    // The grant arrives first and has no value of its own. If it counted as a value of 0, it would
    // beat -1 in the merge; the expected -1 shows that it does not.
    QTest::newRow("grant-only before a negative value")
        << QList<E>{{0, 11, 0, kTalk | kGrant, 30, 0, 0}, {0, 10, 0, kTalk, -1, 0, 0}} << "-1/0" << "-1/0/30";
    // Without a skip, a channel's value would replace the group's 40. A bare grant carries no
    // value, so 40 stays and just the grant of 20 is added.
    QTest::newRow("channel grant-only replaces nothing")
        << QList<E>{{0, 10, 0, kTalk, 40, 0, 0}, {2, 3, 0, kTalk | kGrant, 20, 0, 0}} << "40/0" << "40/0/20";
    QTest::newRow("skip keeps the channel's grant out")
        << QList<E>{{0, 10, 0, kTalk, 75, 0, 1}, {2, 3, 0, kTalk | kGrant, 40, 0, 0}} << "75/0" << "75/0/";
}

void TestPermOverview::effectiveRules() {
    QFETCH(QList<E>, entries);
    QFETCH(QString, merged);
    QFETCH(QString, effective);
    PermOverviewDialog* dialog = fill(entries);
    QTreeWidgetItem* m = findRow(dialog->serverGroupsAllItem(), kTalk);
    QVERIFY(m != nullptr);
    // Column 1 is the value, 3 the negated flag and 4 the grant. A row without a grant has empty
    // text there, which is why expected effective strings such as "75/0/" end in a slash.
    QCOMPARE(m->text(1) + QLatin1Char('/') + m->text(3), merged);
    QTreeWidgetItem* e = findRow(dialog->allItem(), kTalk);
    QVERIFY(e != nullptr);
    QCOMPARE(e->text(1) + QLatin1Char('/') + e->text(3) + QLatin1Char('/') + e->text(4), effective);
}

void TestPermOverview::serverGroupOrder() {
    PermOverviewDialog* dialog =
        fill({{0, 10, 0, kTalk, 1, 0, 0}, {0, 11, 0, kTalk, 1, 0, 0}, {0, 12, 0, kTalk, 1, 0, 0}, {0, 15, 0, kTalk, 1, 0, 0}});
    QStringList names;
    // The merged "All" item is a child of the same section, so it is counted here and is expected
    // after the real groups.
    for (int i = 0; i < dialog->serverGroupsSection()->childCount(); ++i)
        names << dialog->serverGroupsSection()->child(i)->text(0);
    // Sort IDs 20, 10, 10 and the ID 15: 10, 10 in arrival order, 15, 20; markup as text.
    QCOMPARE(names, (QStringList{"B", "C", "<b>D</b>", "A", "All"}));
}

void TestPermOverview::grantEntries() {
    PermOverviewDialog* dialog =
        fill({{0, 10, 0, kTalk, 50, 0, 0}, {0, 10, 0, kTalk | kGrant, 60, 0, 0}, {1, 0, 0, kJoin | kGrant, 5, 0, 0},
              {1, 0, 0, kJoin, 1, 0, 0}});
    QTreeWidgetItem* group = dialog->serverGroupsSection()->child(0);
    // The grant came after its value and was joined to the existing row, so two entries make one
    // row.
    QCOMPARE(group->childCount(), 1);
    QCOMPARE(group->child(0)->text(4), QStringLiteral("60"));
    // Before its permission's row: a grant-only row in dark grey, then the row itself.
    QTreeWidgetItem* client = dialog->treeWidget()->topLevelItem(1)->child(0);
    // In this order the grant found no row to join. It got one of its own, and the value that
    // followed added a second.
    QCOMPARE(client->childCount(), 2);
    QTreeWidgetItem* grantOnly = client->child(0);
    QCOMPARE(grantOnly->data(0, PermOverviewDialog::ROLE_OVERVIEW_GRANT_ONLY).toBool(), true);
    QCOMPARE(grantOnly->text(1), QString());
    QCOMPARE(grantOnly->text(4), QStringLiteral("5"));
    QCOMPARE(grantOnly->foreground(0).color(), QColor(Qt::darkGray));
    // The later value row does not take over the waiting grant; the two meet in the effective
    // list, checked below.
    QCOMPARE(client->child(1)->text(4), QString());
    // The effective row of that permission has the client's value and the grant.
    QTreeWidgetItem* e = findRow(dialog->allItem(), kJoin);
    QCOMPARE(e->text(1), QStringLiteral("1"));
    QCOMPARE(e->text(4), QStringLiteral("5"));
}

void TestPermOverview::exportLines() {
    // The channel group's entry is fed before the client's, yet the export is expected in the
    // order of the window's sections.
    PermOverviewDialog* dialog = fill({{3, 3, 7, kTalk, 10, 0, 0}, {1, 0, 0, kJoin | kGrant, 5, 0, 0}});
    dialog->descNameComboBox()->setCurrentIndex(1);
    const QString text = dialog->exportText();
    const QStringList lines = text.split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("Server Groups"));
    QVERIFY(lines.contains(QStringLiteral("\t\ti_client_talk_power 10")));
    // Three empty columns between the name and the grant.
    QVERIFY(lines.contains(QStringLiteral("\t\tb_channel_join_permanent    5")));
    QVERIFY(lines.contains(QStringLiteral("\tAll")));
    QVERIFY(text.endsWith(QStringLiteral("\n")));
    // Sections without entries keep their heading, and the empty merged list keeps its "All" line.
    // Group 7 was not fed to the manager, so it appears as "Unknown (7)". The source row ends
    // after its 10, while the effective row also writes its two zero flags.
    const QString expected = QStringLiteral(
        "Server Groups\n\tAll\nClient\n\tInvalid client\n\t\tb_channel_join_permanent    5\nChannel\n"
        "Channel Groups\n\tUnknown (7)\n\t\ti_client_talk_power 10\nChannel Client\nAll\n"
        "\ti_client_talk_power 10 0 0\n\tb_channel_join_permanent    5\n");
    QCOMPARE(text, expected);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("overview.txt"));
    QVERIFY(dialog->writeExport(file));
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // Reading the file back as UTF-8 and comparing the whole text also catches anything added or
    // lost while writing.
    QCOMPARE(QString::fromUtf8(in.readAll()), expected);
}

void TestPermOverview::exportButtonAddsSuffix() {
    QTemporaryDir dir;
    SaveAnswer prompts;
    prompts.answer = dir.filePath(QStringLiteral("plain"));
    foundationseams::setPrompts(&prompts);
    PermOverviewDialog* dialog = fill({{1, 0, 0, kTalk, 3, 0, 0}});
    dialog->on_exportTextButton_clicked();
    // The answer "plain" has no suffix, so the file is written as "plain.txt". The answer
    // "other.log" below has one and is used unchanged.
    QVERIFY(QFile::exists(prompts.answer + QStringLiteral(".txt")));
    // value(0) gives an empty string if no prompt was recorded, so the comparison fails cleanly
    // instead of reading past the list.
    QCOMPARE(prompts.titles.value(0), QStringLiteral("Select text file|Text files (*.txt)"));
    prompts.answer = dir.filePath(QStringLiteral("other.log"));
    dialog->on_exportTextButton_clicked();
    QVERIFY(QFile::exists(prompts.answer));
    // An answer that cannot be written leaves no file.
    prompts.answer = dir.filePath(QStringLiteral("missing/x.txt"));
    dialog->on_exportTextButton_clicked();
    QVERIFY(!QFile::exists(prompts.answer));
}

void TestPermOverview::filterAndFocus() {
    PermOverviewDialog* dialog =
        fill({{0, 10, 0, kTalk, 50, 0, 0}, {0, 11, 0, kJoin, 1, 0, 0}, {1, 0, 0, kTalk, 2, 0, 0}, {2, 3, 0, kJoin, 1, 0, 0}});
    // Index 1 shows the permissions' own names, which the filter text has to match.
    dialog->descNameComboBox()->setCurrentIndex(1);
    // Group C has no entries and so no item. B with sort ID 10 comes first and A with 20 second,
    // which makes A child 1.
    QTreeWidgetItem* groupA = dialog->serverGroupsSection()->child(1);  // A, sort 20
    QTreeWidgetItem* talkRowA = findRow(groupA, kTalk);
    QVERIFY(talkRowA != nullptr);
    // The names are in lower case, so finding "b_channel_join_permanent" with this text shows that
    // the filter ignores case.
    dialog->filterLineEdit()->setText(QStringLiteral("JOIN"));
    QVERIFY(talkRowA->isHidden());
    QVERIFY(!findRow(dialog->serverGroupsSection()->child(0), kJoin)->isHidden());
    dialog->filterLineEdit()->clear();
    QVERIFY(!talkRowA->isHidden());
    // Clearing the filter leaves the section open but the groups inside it closed.
    QVERIFY(dialog->serverGroupsSection()->isExpanded());
    QVERIFY(!groupA->isExpanded());

    // Selecting an effective row highlights that permission in every source.
    QTreeWidgetItem* effectiveTalk = findRow(dialog->allItem(), kTalk);
    dialog->treeWidget()->setCurrentItem(effectiveTalk);
    // Group A's row is marked although the selection is in the effective list; the rows are linked
    // by their permission ID.
    QCOMPARE(talkRowA->data(1, PermOverviewDialog::ROLE_OVERVIEW_HIGHLIGHT).value<QColor>(), QColor(Qt::gray));
    QTreeWidgetItem* clientTalk = findRow(dialog->treeWidget()->topLevelItem(1)->child(0), kTalk);
    QVERIFY(clientTalk->data(0, PermOverviewDialog::ROLE_OVERVIEW_HIGHLIGHT).isValid());
    QTreeWidgetItem* effectiveJoin = findRow(dialog->allItem(), kJoin);
    dialog->treeWidget()->setCurrentItem(effectiveJoin);
    // Moving the selection to another permission has to remove the old marks, or both would stay
    // highlighted.
    QVERIFY(!talkRowA->data(1, PermOverviewDialog::ROLE_OVERVIEW_HIGHLIGHT).isValid());

    // Activating shows only that permission; the next selection shows all again.
    dialog->onItemActivated(effectiveTalk);
    QVERIFY(dialog->focusMode());
    QVERIFY(effectiveJoin->isHidden());
    QVERIFY(!talkRowA->isHidden());
    QVERIFY(findRow(dialog->serverGroupsSection()->child(0), kJoin)->isHidden());
    // A section heading carries no permission, so this shows that selecting any other item ends
    // the focus, not just another permission's row.
    dialog->treeWidget()->setCurrentItem(dialog->serverGroupsSection());
    QVERIFY(!dialog->focusMode());
    QVERIFY(!effectiveJoin->isHidden());
}

void TestPermOverview::namesChoiceKept() {
    PermOverviewDialog* dialog = fill({{1, 0, 0, kTalk, 3, 0, 0}});
    dialog->descNameComboBox()->setCurrentIndex(0);
    // Deleting the window means the next one has to take the choice from the settings. Both 0 and
    // 1 are tested this way, so a fixed default could not pass.
    delete dialog;
    dialog = fill({{1, 0, 0, kTalk, 3, 0, 0}});
    QCOMPARE(dialog->descNameComboBox()->currentIndex(), 0);
    dialog->descNameComboBox()->setCurrentIndex(1);
    QTreeWidgetItem* row = findRow(dialog->treeWidget()->topLevelItem(1)->child(0), kTalk);
    // The row existed before the choice changed, so its text has to be rewritten in place.
    QCOMPARE(row->text(0), QStringLiteral("i_client_talk_power"));
    delete dialog;
    PermOverviewDialog* again = fill({{1, 0, 0, kTalk, 3, 0, 0}});
    QCOMPARE(again->descNameComboBox()->currentIndex(), 1);
}

void TestPermOverview::oneWindowPerServerAndClient() {
    PermOverviewDialog* first = fill({{1, 0, 0, kTalk, 3, 0, 0}});
    first->filterLineEdit()->setText(QStringLiteral("talk"));
    // The same client again: the same window, reset; the filter comes back at the end.
    PermOverviewDialog* again = fill({{1, 0, 0, kJoin, 3, 0, 0}}, false);
    QCOMPARE(again, first);
    // The reset empties the filter while new entries arrive, and the text is put back when the
    // overview ends.
    QVERIFY(first->filterLineEdit()->text().isEmpty());
    // The effective list is dropped by the reset and does not exist again until the overview is
    // finished. Other tests use this to tell whether a window was reset.
    QVERIFY(first->allItem() == nullptr);
    first->onPermissionOverviewFinished();
    QCOMPARE(first->filterLineEdit()->text(), QStringLiteral("talk"));
    // Another client of the same server has its own window.
    auto* other = new PermOverviewDialog(nullptr, 6, 0, 0);
    QVERIFY(other != first);
    QCOMPARE(PermOverviewDialog::dialogOf(QString(), 6), other);
    QCOMPARE(PermOverviewDialog::dialogOf(QString(), 5), first);
    delete first;
    // Deleting a window has to remove its entry from the lookup, or dialogOf() would return a
    // dangling pointer.
    QVERIFY(PermOverviewDialog::dialogOf(QString(), 5) == nullptr);
}

// Clients whose (server, database ID) texts have the same 16-bit checksum
// (ISO 3309, as qChecksum computes it: "5" and "9988", the ID 39304 in
// hexadecimal) still have a window each: asking for one leaves the other's
// entries as they are.
void TestPermOverview::checksumTwinsKeepTheirOwnWindows() {
    // Confirms that the two texts really collide; without that the checks below would prove
    // little. 39304 is 0x9988.
    QCOMPARE(qChecksum(QByteArrayView("5")), qChecksum(QByteArrayView("9988")));
    PermOverviewDialog* first = fill({{1, 0, 0, kTalk, 3, 0, 0}});
    QVERIFY(first->allItem() != nullptr);
    PermOverviewDialog* twin = PermOverviewDialog::getDialog(nullptr, 39304, 0, 0);
    QVERIFY(twin != first);
    QCOMPARE(PermOverviewDialog::dialogOf(QString(), 5), first);
    QCOMPARE(PermOverviewDialog::dialogOf(QString(), 39304), twin);
    // A reset would have cleared this item, so it still being there shows that opening the twin
    // left the first window's entries alone.
    QVERIFY(first->allItem() != nullptr);
    QCOMPARE(PermOverviewDialog::getDialog(nullptr, 39304, 0, 0), twin);
    QVERIFY(first->allItem() != nullptr);
    delete twin;
    // Removing the twin must not take the first window's entry out of the lookup with it.
    QCOMPARE(PermOverviewDialog::dialogOf(QString(), 5), first);
}

void TestPermOverview::hostileEntries() {
    QList<QPair<int, QString>> lines;
    uilog::setObserverForTesting([&lines](int level, const QString& text, const QString&) { lines.append({level, text}); });
    // Types 7 and -1 lie outside 0 to 4 and are to be reported and dropped. The third entry has a
    // valid type but an unknown group and permission. 0x7777 does not contain the grant bit
    // 0x8000, so it counts as a value.
    QList<E> entries{{7, 1, 2, kTalk, 1, 0, 0}, {-1, 1, 2, kTalk, 1, 0, 0}, {0, 99, 0, 0x7777, 4, 0, 0}};
    PermOverviewDialog* dialog = fill(entries, false);
    // The observer refers to the local list by reference, so it is removed as soon as the entries
    // are in.
    uilog::setObserverForTesting({});
    int invalid = 0;
    for (const auto& l : lines) invalid += l.second.startsWith(QStringLiteral("Invalid overview type: "));
    QCOMPARE(invalid, 2);
    QTreeWidgetItem* group = dialog->serverGroupsSection()->child(0);
    QCOMPARE(group->text(0), QStringLiteral("Unknown (99)"));
    QCOMPARE(group->child(0)->text(0), QStringLiteral("Invalid permission: 0x7777"));
    // Many entries without an end: all rows are there and the window still answers.
    for (int i = 0; i < 20000; ++i) dialog->onPermissionOverview(1, 0, 0, 0x100 + quint32(i % 5000), i, 0, 0);
    // The loop uses 5000 different IDs, from 0x100 to 0x1487, four times each. Repeated entries
    // are not merged, so each of the 20000 calls leaves a row.
    QCOMPARE(dialog->treeWidget()->topLevelItem(1)->child(0)->childCount(), 20000);
    QVERIFY(!dialog->finished());
    dialog->filterLineEdit()->setText(QStringLiteral("0x1ff"));
    dialog->filterLineEdit()->clear();
    delete dialog;
    // The window was deleted with its overview still open, and no application-wide cursor may
    // remain afterwards.
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestPermOverview::mergedGrantMark_data() {
    QTest::addColumn<QList<E>>("entries");
    QTest::addColumn<QString>("grant");  // column 4 of the server groups' merged row
    // The higher value of group B wins; only group A's row carries a grant,
    // so the merged row has none to show.
    QTest::newRow("winner without grant")
        << QList<E>{{0, 10, 0, kTalk, 50, 0, 0}, {0, 10, 0, kTalk | kGrant, 60, 0, 0}, {0, 11, 0, kTalk, 75, 0, 0}}
        << "";
    // Group B wins with 75 and has a grant of its own, 20. That lets the merged row show a grant,
    // and the highest one, A's 60, is taken.
    QTest::newRow("winner with the lower grant")
        << QList<E>{{0, 10, 0, kTalk, 50, 0, 0}, {0, 10, 0, kTalk | kGrant, 60, 0, 0}, {0, 11, 0, kTalk, 75, 0, 0},
                    {0, 11, 0, kTalk | kGrant, 20, 0, 0}}
        << "60";
    // Group A wins with 75 but has no grant, so the 60 on group B's losing row is not carried
    // over.
    QTest::newRow("loser stays unchanged")
        << QList<E>{{0, 10, 0, kTalk, 75, 0, 0}, {0, 11, 0, kTalk, 50, 0, 0}, {0, 11, 0, kTalk | kGrant, 60, 0, 0}}
        << "";
}

void TestPermOverview::mergedGrantMark() {
    QFETCH(QList<E>, entries);
    QFETCH(QString, grant);
    PermOverviewDialog* dialog = fill(entries);
    QTreeWidgetItem* m = findRow(dialog->serverGroupsAllItem(), kTalk);
    QVERIFY(m != nullptr);
    // In each data row 75 is the winning value, so the rows differ just in which group holds a
    // grant.
    QCOMPARE(m->text(1), QStringLiteral("75"));
    QCOMPARE(m->text(4), grant);
}

// While entries arrive the window shows the busy cursor, and only the
// window: other windows keep theirs, and closing an unfinished overview
// leaves nothing busy behind.
void TestPermOverview::busyCursorOverTheWindowOnly() {
    PermOverviewDialog* dialog = fill({{1, 0, 0, kTalk, 3, 0, 0}}, false);
    QCOMPARE(dialog->cursor().shape(), Qt::BusyCursor);
    // An override cursor would apply to the whole application, so its absence shows that the busy
    // cursor belongs to this window alone.
    QVERIFY(QApplication::overrideCursor() == nullptr);
    dialog->onPermissionOverviewFinished();
    QCOMPARE(dialog->cursor().shape(), Qt::ArrowCursor);
    // The same window is filled again, so the reset has to bring back the busy cursor that
    // finishing had removed.
    PermOverviewDialog* again = fill({{1, 0, 0, kJoin, 3, 0, 0}}, false);
    QCOMPARE(again->cursor().shape(), Qt::BusyCursor);
    delete again;
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

// The form's object names, which layouts and style sheets find them by.
void TestPermOverview::formObjectNames() {
    PermOverviewDialog* dialog = fill({});
    const QList<QPair<QString, QString>> names{{"verticalLayout", "QVBoxLayout"},
                                               {"horizontalLayout_2", "QHBoxLayout"},
                                               {"label", "QLabel"},
                                               {"label_2", "QLabel"},
                                               {"horizontalLayout", "QHBoxLayout"},
                                               {"buttonBox", "QDialogButtonBox"}};
    for (const auto& [name, className] : names) {
        QObject* found = dialog->findChild<QObject*>(name);
        QVERIFY2(found != nullptr, qPrintable(name));
        // The lookup by name accepts any QObject, so the class is compared as well; a different
        // widget under the same name would fail here.
        QCOMPARE(QString::fromLatin1(found->metaObject()->className()), className);
    }
    auto* filterLabel = dialog->findChild<QLabel*>(QStringLiteral("label_2"));
    QCOMPARE(filterLabel->text(), QStringLiteral("&Filter:"));
    // The "&" in the label makes a keyboard shortcut, and the buddy is the widget that receives
    // the focus from it.
    QCOMPARE(filterLabel->buddy(), dialog->filterLineEdit());
}

QTEST_MAIN(TestPermOverview)
#include "tst_permoverview.moc"
