// The ban list's table model and proxy: columns and roles, the decoded
// nickname patterns, sort keys, the own-bans filter and highlight, the
// creator drag records, and hostile records, all under the model tester.

#include <QAbstractItemModelTester>
#include <QDataStream>
#include <QMimeData>
#include <QTest>

#include <limits>

#include "admin/banlist.h"
#include "foundation/mimeclientitem.h"

namespace {

// Entries whose creator id is 11 count as own bans; the helper's default creator, 2, belongs to
// somebody else.
constexpr uint64 kOwn = 11;

// Builds a complete record from the few fields a test cares about. The creator's name and uid are
// derived from the creator id, so two entries with the same creator describe the same person. The
// reason carries the ban id, as in "r1", which lets a test recognise a row after a proxy has
// reordered it. The start of 1000 and the duration of 60 seconds give an expiry of 1060.
BanEntry entry(uint64 id, const QString& name, const QString& ip, const QString& uid, uint64 creator = 2)
{
    BanEntry e;
    e.id = id;
    e.rawName = name;
    // The decoding happens here, before the record reaches addEntry(), while rawName keeps the
    // text as it was sent.
    e.name = BanListTableModel::decodeName(name);
    e.ip = ip;
    e.uid = uid;
    e.created = 1000;
    e.duration = 60;
    e.creatorName = QStringLiteral("creator%1").arg(creator);
    e.creatorDBID = creator;
    e.creatorUID = QStringLiteral("cuid%1").arg(creator);
    e.reason = QStringLiteral("r%1").arg(id);
    return e;
}

}  // namespace

class TestBanListModel : public QObject {
    Q_OBJECT

private slots:
    // Fixes time zone and locale before any model is made, so date texts and number formats do not
    // depend on the machine running the test.
    void initTestCase() { qputenv("TZ", "UTC"); QLocale::setDefault(QLocale::c()); }
    void decodeName_data();
    void decodeName();
    void summary_data();
    void summary();
    void rowsAndDuplicates();
    void rolesAndSortKeys();
    void ownFilterAndHighlight();
    void creatorDrag();
    void hostileRecords();
};

void TestBanListModel::decodeName_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no reference") << "Bob" << "Bob";
    QTest::newRow("letter") << "&#65;" << "A";
    QTest::newRow("inside text") << "x&#65;y&#66;z" << "xAyBz";
    // A decoded NUL would put a zero character into the string, so this reference is left as
    // literal text. decodeName() checks that for each row again.
    QTest::newRow("NUL stays") << "a&#0;b" << "a&#0;b";
    QTest::newRow("tab decodes") << "a&#9;b" << "a\tb";
    QTest::newRow("line feed decodes") << "a&#10;b" << "a\nb";
    // 55296 is 0xD800, the first high surrogate. Alone it is no character, and decoding it would
    // leave an ill-formed UTF-16 string.
    QTest::newRow("lone surrogate stays") << "&#55296;" << "&#55296;";
    QTest::newRow("lone low surrogate stays") << "&#56832;" << "&#56832;";
    // U+1F600 written as its two halves.
    QTest::newRow("surrogate pair joined") << "a&#55357;&#56832;b" << QString::fromUtf8("a\xF0\x9F\x98\x80" "b");
    // Both halves are present, but the x between them means they are not adjacent, so each counts
    // as a lone surrogate and stays as written.
    QTest::newRow("halves apart stay") << "&#55357;x&#56832;" << "&#55357;x&#56832;";
    QTest::newRow("halves in the wrong order stay") << "&#56832;&#55357;" << "&#56832;&#55357;";
    // 99999 is larger than 65535 and does not fit one UTF-16 unit. Such a reference vanishes
    // completely, unlike NUL and lone surrogates, whose text is kept.
    QTest::newRow("beyond 16 bits dropped") << "a&#99999;b" << "ab";
    QTest::newRow("not a number dropped") << "a&#x41;b" << "ab";
    QTest::newRow("no end stays") << "&#12" << "&#12";
    // A reference ends at its first semicolon. A greedy match would run on to the last one, take
    // "65;;&#66" as the number and drop the lot; here the second semicolon survives as ordinary
    // text.
    QTest::newRow("shortest match") << "&#65;;&#66;" << "A;B";
    // The result may look like markup after decoding, so code that puts a name into rich text has
    // to escape the decoded form, not the raw one.
    QTest::newRow("markup is text") << "&#60;b&#62;" << "<b>";
}

void TestBanListModel::decodeName()
{
    QFETCH(QString, raw);
    QFETCH(QString, shown);
    QCOMPARE(BanListTableModel::decodeName(raw), shown);
    // Holds for the rows that keep their reference as well as for the decoded ones: no input of
    // the table may produce a zero character.
    QVERIFY(!BanListTableModel::decodeName(raw).contains(QChar(0)));
}

void TestBanListModel::summary_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("text");
    QTest::newRow("all") << "n" << "1.2" << "u" << "Bob" << "name=n, ip=1.2, uid=u (Bob)";
    QTest::newRow("ip only") << "" << "1.2" << "" << "" << "ip=1.2";
    QTest::newRow("uid without last name") << "" << "" << "u" << "" << "uid=u";
    QTest::newRow("uid first with last") << "" << "" << "u" << "Al" << "uid=u (Al)";
    QTest::newRow("name and uid") << "n" << "" << "u" << "" << "name=n, uid=u";
    // The last nickname is an addition to the uid part, in brackets behind it. Without a uid there
    // is nothing to attach it to, so it is left out.
    QTest::newRow("last name alone not shown") << "n" << "" << "" << "Al" << "name=n";
}

void TestBanListModel::summary()
{
    QFETCH(QString, name);
    QFETCH(QString, ip);
    QFETCH(QString, uid);
    QFETCH(QString, last);
    QFETCH(QString, text);
    BanEntry e = entry(1, name, ip, uid);
    // The helper has no parameter for the last nickname, so it is filled in afterwards; an empty
    // one must not leave empty brackets behind the uid.
    e.lastNickName = last;
    QCOMPARE(BanListTableModel::summaryText(e), text);
}

void TestBanListModel::rowsAndDuplicates()
{
    BanListTableModel model(kOwn, nullptr);
    // The tester listens to the model's signals and checks its consistency at each insert and
    // removal. In QtTest mode a violation fails the running test, so the add and remove calls
    // below are checks in themselves.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.addEntry(entry(1, QStringLiteral("a"), {}, {})));
    QVERIFY(model.addEntry(entry(2, QStringLiteral("b"), {}, {})));
    QVERIFY(model.addEntry(entry(3, QStringLiteral("c"), {}, {})));
    // The id alone decides what a duplicate is: the different name does not help, the call returns
    // false and the count stays at 3.
    QVERIFY(!model.addEntry(entry(2, QStringLiteral("again"), {}, {})));
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 9);
    QVERIFY(model.removeEntry(2));
    QVERIFY(!model.removeEntry(2));
    QCOMPARE(model.findEntry(3)->name, QStringLiteral("c"));
    // With id 2 gone, id 3 has moved up from row 2 to row 1, and both the lookup by id and the
    // lookup by index must follow.
    QCOMPARE(model.entryAt(model.index(1, 0))->id, 3ULL);
    QVERIFY(model.entryAt(QModelIndex()) == nullptr);
    // After a removal the ids still find their rows.
    QVERIFY(model.removeEntry(3));
    QCOMPARE(model.rowCount(), 1);
    // Removal forgets the id completely, so the same id can be added again without being taken for
    // a duplicate.
    QVERIFY(model.addEntry(entry(3, QStringLiteral("back"), {}, {})));
    model.clear();
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.findEntry(1) == nullptr);
}

void TestBanListModel::rolesAndSortKeys()
{
    BanListTableModel model(kOwn, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    BanEntry finite = entry(1, QStringLiteral("&#65;"), QStringLiteral("1.2.3.4"), {});
    finite.enforcements = 3;
    BanEntry permanent = entry(2, QStringLiteral("p"), {}, {});
    // A duration of 0 means a ban without end, shown as "infinite" in the Expires column.
    permanent.duration = 0;
    BanEntry far = entry(3, QStringLiteral("f"), {}, {});
    far.created = 5;
    // Created at 5 with the largest 64-bit duration, a plain sum would wrap around to 4 and sort
    // this ban before the one expiring at 1060.
    far.duration = std::numeric_limits<uint64>::max();
    model.addEntry(finite);
    model.addEntry(permanent);
    model.addEntry(far);
    QCOMPARE(model.index(0, BanListTableModel::Name).data().toString(), QStringLiteral("A"));
    QCOMPARE(model.index(0, BanListTableModel::Summary).data().toString(), QStringLiteral("name=A, ip=1.2.3.4"));
    QCOMPARE(model.index(1, BanListTableModel::Expires).data().toString(), QStringLiteral("infinite"));
    const quint64 finiteKey = model.index(0, BanListTableModel::Expires).data(BanListTableModel::SortRole).toULongLong();
    const quint64 farKey = model.index(2, BanListTableModel::Expires).data(BanListTableModel::SortRole).toULongLong();
    const quint64 permanentKey =
        model.index(1, BanListTableModel::Expires).data(BanListTableModel::SortRole).toULongLong();
    QCOMPARE(finiteKey, 1060ULL);
    QVERIFY(farKey > finiteKey);  // no wrap past the end of 64 bits
    // The permanent key has to be strictly greater, so even a capped expiry must stay below the
    // key that stands for no end.
    QVERIFY(permanentKey > farKey);
    QCOMPARE(model.index(0, BanListTableModel::Created).data(BanListTableModel::SortRole).toULongLong(), 1000ULL);
    QCOMPARE(model.index(0, BanListTableModel::Created).data().toString(),
             QLocale().toString(QDateTime::fromSecsSinceEpoch(1000), QLocale::ShortFormat));
    QCOMPARE(model.index(0, BanListTableModel::Enforced).data().toInt(), 3);
    QCOMPARE(model.index(0, BanListTableModel::Enforced).data(Qt::TextAlignmentRole).toInt(),
             int(Qt::AlignHCenter | Qt::AlignVCenter));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name/IP/UID"));
    QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    QVERIFY(model.flags(model.index(0, BanListTableModel::Creator)) & Qt::ItemIsDragEnabled);
    QVERIFY(!(model.flags(model.index(0, BanListTableModel::Reason)) & Qt::ItemIsDragEnabled));

    // Through the window's proxy, "Expires" puts permanent rules last.
    BanListProxyModel proxy;
    QAbstractItemModelTester proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&model);
    proxy.setSortRole(BanListTableModel::SortRole);
    proxy.sort(BanListTableModel::Expires, Qt::AscendingOrder);
    // The ascending order is finite, far, permanent. The proxy's row 2 therefore shows the reason
    // of ban 2, although that ban is row 1 in the source model.
    QCOMPARE(proxy.index(0, BanListTableModel::Reason).data().toString(), QStringLiteral("r1"));
    QCOMPARE(proxy.index(2, BanListTableModel::Reason).data().toString(), QStringLiteral("r2"));
}

void TestBanListModel::ownFilterAndHighlight()
{
    BanListTableModel model(kOwn, nullptr);
    BanListProxyModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Column -1 makes the proxy match the filter text against all columns instead of a single one.
    proxy.setFilterKeyColumn(-1);
    model.addEntry(entry(1, QStringLiteral("Alpha"), {}, {}, kOwn));
    model.addEntry(entry(2, QStringLiteral("alps"), {}, {}, 99));
    model.addEntry(entry(3, QStringLiteral("Beta"), {}, {}, kOwn));
    QCOMPARE(model.index(0, 0).data(BanListTableModel::OwnRole).toBool(), true);
    QCOMPARE(model.index(1, 0).data(BanListTableModel::OwnRole).toBool(), false);
    QVERIFY(!model.index(0, 0).data(Qt::FontRole).isValid());
    model.setHighlightOwn(true);
    // The highlight covers the row, not just the name: column 4 of an own ban turns bold, while
    // the same cell of a foreign ban still returns no font at all.
    QVERIFY(model.index(0, 4).data(Qt::FontRole).value<QFont>().bold());
    QVERIFY(!model.index(1, 4).data(Qt::FontRole).isValid());

    proxy.setFilterFixedString(QStringLiteral("ALP"));
    QCOMPARE(proxy.rowCount(), 2);
    proxy.setOnlyOwn(true);
    // Both filters must pass. "ALP" matches Alpha and alps regardless of case, but alps has
    // creator 99, so only Alpha remains.
    QCOMPARE(proxy.rowCount(), 1);
    QCOMPARE(proxy.index(0, 1).data().toString(), QStringLiteral("Alpha"));
    proxy.setFilterFixedString(QString());
    // Clearing the text does not touch the own-bans filter: Alpha and Beta are left until
    // setOnlyOwn(false) brings back all three.
    QCOMPARE(proxy.rowCount(), 2);
    proxy.setOnlyOwn(false);
    QCOMPARE(proxy.rowCount(), 3);
}

void TestBanListModel::creatorDrag()
{
    BanListTableModel model(kOwn, nullptr);
    model.addEntry(entry(1, QStringLiteral("a"), {}, {}, 5));
    model.addEntry(entry(2, QStringLiteral("b"), {}, {}, 5));
    model.addEntry(entry(3, QStringLiteral("c"), {}, {}, 6));
    // The caller owns the returned mime data, hence the unique_ptr. The selection holds the
    // creators 5, 5 and 6 plus a Reason cell of the third row, which must not add a record.
    std::unique_ptr<QMimeData> data(model.mimeData(
        {model.index(0, BanListTableModel::Creator), model.index(1, BanListTableModel::Creator),
         model.index(2, BanListTableModel::Creator), model.index(2, BanListTableModel::Reason)}));
    QVERIFY(data->hasFormat(QString::fromLatin1(clientmime::kClientUidList)));
    const QList<ClientMimeItem> items = decodeClientMimeData(data.get());
    QCOMPARE(items.size(), 2);  // each creator once
    QCOMPARE(items.at(0), (ClientMimeItem{0, QStringLiteral("creator5"), QStringLiteral("cuid5")}));
    QCOMPARE(items.at(1).uniqueIdentifier, QStringLiteral("cuid6"));
    // Byte-exact: the records as the Qt 4.8 stream writes them.
    QByteArray expected;
    QDataStream out(&expected, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    // The records follow each other directly, each as a 64-bit zero, the name and the uid, with no
    // count in front. Changing the stream version or a field's width would change these bytes.
    out << qint64(0) << QStringLiteral("creator5") << QStringLiteral("cuid5") << qint64(0)
        << QStringLiteral("creator6") << QStringLiteral("cuid6");
    QCOMPARE(data->data(QString::fromLatin1(clientmime::kClientUidList)), expected);
}

void TestBanListModel::hostileRecords()
{
    BanListTableModel model(kOwn, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // 1 << 20 is 1,048,576 characters, used both as a name and as the reason of each record.
    const QString big(1 << 20, QLatin1Char('n'));
    const QString html = QStringLiteral("<img src=/etc/passwd>");
    // U+202E is the right-to-left override, which makes the text after it display in reverse.
    const QString bidi = QString(QChar(0x202E)) + QStringLiteral("evil");
    // These bytes are not valid UTF-8; fromUtf8() replaces what it cannot decode, so the model
    // receives replacement characters.
    const QString broken = QString::fromUtf8("\xc3\x28\xff");
    for (const QString& name : {QStringLiteral("&#0;"), QStringLiteral("&#55296;"), QStringLiteral("&#65;"),
                                QStringLiteral("&#99999;"), QStringLiteral("&#12"), html, bidi, broken, big}) {
        // The next id comes from the row count, giving 1 to 9, so no record is turned away as a
        // duplicate.
        BanEntry e = entry(model.rowCount() + 1, name, html, bidi);
        e.creatorName = html;
        e.lastNickName = html + bidi;
        e.reason = big;
        e.duration = std::numeric_limits<uint64>::max();
        // Start and duration are both at the 64-bit maximum, so the expiry overflows for each
        // record, not only for an odd one.
        e.created = std::numeric_limits<uint64>::max();
        model.addEntry(e);
    }
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column) {
            // The value is not compared; building the display text of each cell only has to get
            // through these records.
            model.index(row, column).data();
            // The tool tip is markup of ours: server texts inside it are escaped.
            const QString tip = model.index(row, column).data(Qt::ToolTipRole).toString();
            QVERIFY(!tip.contains(html));
            QVERIFY(tip.contains(QStringLiteral("&lt;img src=/etc/passwd&gt;")));
        }
    // The first record's name is a NUL reference, which must reach the view as the literal text.
    QCOMPARE(model.index(0, BanListTableModel::Name).data().toString(), QStringLiteral("&#0;"));
}

QTEST_MAIN(TestBanListModel)
#include "tst_banlistmodel.moc"
