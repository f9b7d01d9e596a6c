// The away and ban presets model on a real settings file: unique names,
// the stored form byte for byte, the parse of stored values, edits and
// removals as views see them (under the model tester), and stored values a
// user or another program could leave behind.

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include "settingsfolder.h"
#include "options/statusmodel.h"
#include "options/statuspresetservices.h"

namespace {
// Holds one entry per preset: the key is the preset's name, the value its other fields as lines of
// text.
const QString kTable = QStringLiteral("Presets");

// Gives the names in list order. Tests that load from the table sort the result first, so they do
// not depend on the order in which keys are read.
QStringList names(const StatusModel& m) {
    QStringList out;
    for (const StatusPreset& p : m.presets()) out.append(p.name);
    return out;
}
}  // namespace

// The cases share no members. Each makes its own OptionsTestFolder before the model, so the model
// and its static readers work on that folder's database, and the model is destroyed before the
// folder. Where a QAbstractItemModelTester is attached, it checks the model's signals and indexes
// during every change and reports a violation as a test failure.
class TestStatusModel : public QObject {
    Q_OBJECT

private slots:
    // A taken name gets the first free number from 1 on. With "A" and "A2" present a second "A"
    // becomes "A1", so gaps are used and the highest number is not looked for. An empty name is
    // first replaced by "New Preset" and then numbered in the same way.
    void uniqueNames_data() {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free name") << QStringList{"Lunch"} << "Coffee" << "Coffee";
        QTest::newRow("taken name") << QStringList{"Lunch"} << "Lunch" << "Lunch1";
        QTest::newRow("taken twice") << QStringList{"Lunch", "Lunch1"} << "Lunch" << "Lunch2";
        QTest::newRow("empty into empty") << QStringList{} << "" << "New Preset";
        QTest::newRow("empty, New Preset taken") << QStringList{"New Preset"} << "" << "New Preset1";
        QTest::newRow("empty, both taken") << QStringList{"New Preset", "New Preset1"} << "" << "New Preset2";
        // Names that differ in case are different names, so no number is added.
        QTest::newRow("case counts") << QStringList{"lunch"} << "Lunch" << "Lunch";
        QTest::newRow("gap is filled") << QStringList{"A", "A2"} << "A" << "A1";
    }
    void uniqueNames() {
        QFETCH(QStringList, existing);
        QFETCH(QString, added);
        QFETCH(QString, expected);
        OptionsTestFolder folder;
        StatusModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // After name and message come type, index and time. The existing names within a row are
        // distinct, so none of them is renamed while the list is set up.
        for (const QString& n : existing) model.addPreset(n, "m", 0, -1, 0);
        // Created after the setup, so it counts just the one insertion under test.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        const QModelIndex idx = model.addPreset(added, "msg", 0, -1, 0);
        QCOMPARE(inserted.count(), 1);
        // The new row stands at the end: with two presets present it gets row 2.
        QCOMPARE(idx.row(), existing.size());
        QCOMPARE(idx.column(), 0);
        // Column 1 shows the name. The name actually given is read back here, since it may differ
        // from the one passed in.
        QCOMPARE(model.index(idx.row(), 1).data().toString(), expected);
        QVERIFY(model.hasPreset(expected));
    }

    // Lines that are absent or unusable fall back to type 0, index -1, time 0 and an empty
    // message, and none of the rows makes the read fail.
    void parse_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("time");
        QTest::newRow("full") << "Message=back at two\nType=0\nIndex=-1\nTime=0" << "back at two" << 0 << -1 << 0;
        QTest::newRow("ban") << "Message=spam\nType=1\nIndex=2\nTime=30" << "spam" << 1 << 2 << 30;
        QTest::newRow("nothing") << "" << "" << 0 << -1 << 0;
        QTest::newRow("no Index line") << "Message=x\nType=1\nTime=4" << "x" << 1 << -1 << 4;
        // An Index line that holds no number gives 0, while a missing Index line gives -1. The two
        // cases must stay apart.
        QTest::newRow("Index followed by a letter") << "Message=x\nIndex=a" << "x" << 0 << 0 << 0;
        // Only the first = separates key and value, so the message keeps its own: "a=b==c" comes
        // back whole.
        QTest::newRow("= in message") << "Message=a=b==c\nType=0" << "a=b==c" << 0 << -1 << 0;
        QTest::newRow("empty lines") << "\n\nMessage=m\n\n\nTime=7\n" << "m" << 0 << -1 << 7;
        QTest::newRow("line without =") << "garbage\nMessage=m" << "m" << 0 << -1 << 0;
        QTest::newRow("first line of a key wins") << "Message=one\nMessage=two" << "one" << 0 << -1 << 0;
        // 99999999999 is above 2147483647, the largest 32-bit int, so the conversion fails and the
        // time becomes 0, not a cut-off number.
        QTest::newRow("number too large") << "Time=99999999999" << "" << 0 << -1 << 0;
        // Foo is skipped, and type 3 is taken as it stands although the model shows just two
        // types. The parser does not limit the range.
        QTest::newRow("unknown keys") << "Foo=1\nType=3" << "" << 3 << -1 << 0;
    }
    void parse() {
        QFETCH(QString, stored);
        OptionsTestFolder folder;
        // Stored directly, without savePresets(), so the parser also meets text the model would
        // not write itself.
        folder.db()->setValue(kTable, "P", stored);
        const StatusPreset p = StatusModel::readPreset("P");
        // QTEST compares with the data column of the given name, which saves a QFETCH for each
        // field.
        QTEST(p.message, "message");
        QTEST(p.type, "type");
        QTEST(p.index, "index");
        QTEST(p.time, "time");
        // The name comes from the key; the stored text does not carry it.
        QCOMPARE(p.name, QString("P"));
    }

    // A name that is not in the table gives the same defaults as a value without lines, together
    // with the name asked for. Callers cannot tell from the result that the preset is missing.
    void readMissingPreset() {
        OptionsTestFolder folder;
        const StatusPreset p = StatusModel::readPreset("absent");
        QCOMPARE(p.name, QString("absent"));
        QCOMPARE(p.message, QString());
        QCOMPARE(p.type, 0);
        QCOMPARE(p.index, -1);
        QCOMPARE(p.time, 0);
    }

    // The stored form is fixed: four lines in order, joined by one line
    // feed, no end marker, line feeds of the message dropped.
    void storedFormOnDisk() {
        OptionsTestFolder folder;
        StatusModel model;
        model.addPreset("Lunch", "back at two", 0, -1, 0);
        // The line feed has to go because it separates fields: kept, it would cut the message to
        // "no" on the next read. The = may stay, as the parser splits at the first one.
        model.addPreset("Spam", "no\nspam=ever", 1, 3, 15);
        QVERIFY(model.savePresets());
        // Looks at the file separately from the settings database, so bytes and column type are
        // seen as stored.
        RawDatabase raw(folder.databaseFile());
        QVERIFY(raw.isOpen());
        QCOMPARE(raw.cell(kTable, "Lunch").bytes, QByteArray("Message=back at two\nType=0\nIndex=-1\nTime=0"));
        // The value must be stored as text, not as a binary value, to keep the table in its fixed
        // form.
        QCOMPARE(raw.cell(kTable, "Lunch").type, QString("text"));
        QCOMPARE(raw.cell(kTable, "Spam").bytes, QByteArray("Message=nospam=ever\nType=1\nIndex=3\nTime=15"));

        StatusModel again;
        QAbstractItemModelTester tester(&again, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(&again, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&again, &QAbstractItemModel::rowsInserted);
        again.loadPresets();
        // Loading announces one reset and no single insertions, so attached views rebuild once
        // however many presets there are.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(again.rowCount(), 2);
        // Reads the table, not the model just loaded, so these checks cover the way from the file
        // back to the fields.
        const StatusPreset spam = StatusModel::readPreset("Spam");
        QCOMPARE(spam.message, QString("nospam=ever"));
        QCOMPARE(spam.index, 3);
        QCOMPARE(spam.time, 15);
    }

    void saveReplacesTable() {
        OptionsTestFolder folder;
        folder.db()->setValue(kTable, "Old", "Message=x");
        StatusModel model;
        // The model has to know the old entry first. Removing its row and saving then shows that a
        // save also deletes keys that are no longer in the list.
        model.loadPresets();
        QCOMPARE(model.rowCount(), 1);
        QVERIFY(model.removeRows(0, 1));
        QVERIFY(model.savePresets());
        QCOMPARE(folder.db()->getKeys(kTable), QStringList());
        // An empty list leaves an empty table, not a missing one.
        RawDatabase raw(folder.databaseFile());
        QVERIFY(!raw.cell(kTable, "Old").found);
    }

    // The expected texts describe row 1, preset "B", after the attempt. Refused edits must leave
    // it at Away, B and mb.
    void setData_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("invalidNameSignals");
        QTest::newRow("type Ban") << 0 << QVariant("Ban") << true << "Ban" << "B" << "mb" << 0;
        QTest::newRow("type Away") << 0 << QVariant("Away") << true << "Away" << "B" << "mb" << 0;
        // Any non-empty text other than "Away" turns the type into Ban; it is not checked against
        // a list.
        QTest::newRow("type other text") << 0 << QVariant("whatever") << true << "Ban" << "B" << "mb" << 0;
        QTest::newRow("type empty") << 0 << QVariant("") << false << "Away" << "B" << "mb" << 0;
        QTest::newRow("rename") << 1 << QVariant("C") << true << "Away" << "C" << "mb" << 0;
        // The preset's own name is no change and is refused quietly. A name that belongs to
        // another preset is refused too, but with the signal, so that a view can tell the user.
        QTest::newRow("rename to own name") << 1 << QVariant("B") << false << "Away" << "B" << "mb" << 0;
        QTest::newRow("rename to other's name") << 1 << QVariant("A") << false << "Away" << "B" << "mb" << 1;
        QTest::newRow("message") << 2 << QVariant("new") << true << "Away" << "B" << "new" << 0;
        QTest::newRow("message empty") << 2 << QVariant("") << false << "Away" << "B" << "mb" << 0;
        // The number is converted to "42" and accepted. It still leaves a line in the log, which
        // the test counts.
        QTest::newRow("message not text") << 2 << QVariant(42) << true << "Away" << "B" << "42" << 0;
    }
    void setData() {
        QFETCH(int, column);
        QFETCH(QVariant, value);
        OptionsTestFolder folder;
        LogRecorder log;
        StatusModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.addPreset("A", "ma", 0, -1, 0);
        model.addPreset("B", "mb", 0, -1, 0);
        // Both spies are set up after the two presets were added, so they count what the edit
        // causes and nothing from the setup.
        QSignalSpy invalid(&model, &StatusModel::invalidNameEntered);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const QModelIndex idx = model.index(1, column);
        QTEST(model.setData(idx, value, Qt::EditRole), "accepted");
        QFETCH(bool, accepted);
        // A refused edit must not announce a change, or views would repaint for nothing.
        QCOMPARE(changed.count(), accepted ? 1 : 0);
        QTEST(model.index(1, 0).data().toString(), "type");
        QTEST(model.index(1, 1).data().toString(), "name");
        QTEST(model.index(1, 2).data().toString(), "message");
        QTEST(int(invalid.count()), "invalidNameSignals");
        // The signal carries the index of the refused cell, so a view can return to that cell.
        if (!invalid.isEmpty()) QCOMPARE(invalid.first().first().toModelIndex(), idx);
        // The model logs the failed condition when a value is not a string. Just the row with 42
        // has another type, so it expects one line and the others none.
        QCOMPARE(log.count("value.type() == QVariant::String"), value.typeId() == QMetaType::QString ? 0 : 1);
        // The display role is refused for editing.
        QVERIFY(!model.setData(model.index(1, 2), "x", Qt::DisplayRole));
    }

    void dataAndFlags() {
        OptionsTestFolder folder;
        StatusModel model;
        model.addPreset("A", "ma", 1, 2, 3);
        QCOMPARE(model.columnCount(), 3);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("Type"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("Preset Name"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString("Message"));
        // The edit role gives the same text as the display role, so an editor opens with the
        // current value.
        QCOMPARE(model.index(0, 0).data(Qt::EditRole).toString(), QString("Ban"));
        QVERIFY(!model.index(0, 0).data(Qt::ToolTipRole).isValid());
        QCOMPARE(model.flags(model.index(0, 1)), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
        // An invalid index, such as the root, gets no flags; otherwise the empty area of a view
        // could count as editable.
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
        // The ban dialogs' constructor keeps its number.
        StatusModel ban(false, nullptr, 255);
        QCOMPARE(ban.value(), 255u);
        QCOMPARE(ban.rowCount(), 0);
    }

    void updatePreset() {
        OptionsTestFolder folder;
        StatusModel model;
        model.addPreset("Ban", "old", 1, 1, 10);
        // Finds the preset by its name and takes message, index and time. The type is not passed
        // and stays 1.
        QVERIFY(model.presetIndex("Ban", "new", 2, 20));
        QCOMPARE(model.presets().at(0).message, QString("new"));
        QCOMPARE(model.presets().at(0).index, 2);
        QCOMPARE(model.presets().at(0).type, 1);
        // An empty message: index and time change, the message stays, false.
        QVERIFY(!model.updatePreset("Ban", "", 5, 50));
        QCOMPARE(model.presets().at(0).message, QString("new"));
        QCOMPARE(model.presets().at(0).index, 5);
        QCOMPARE(model.presets().at(0).time, 50);
        // An unknown name is reported as false; no preset is created for it.
        QVERIFY(!model.updatePreset("absent", "x", 0, 0));
    }

    // Row and count must fit the list together. Two rows from row 2 need four presets: with three,
    // 2 + 2 = 4 goes past the end and the call is refused whole, so row 2 is not removed either.
    void removeRows_data() {
        QTest::addColumn<int>("presets");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("2 from row 2 of 3") << 3 << 2 << 2 << false << QStringList{"P0", "P1", "P2"};
        QTest::newRow("2 from row 2 of 4") << 4 << 2 << 2 << true << QStringList{"P0", "P1"};
        QTest::newRow("first of 3") << 3 << 0 << 1 << true << QStringList{"P1", "P2"};
        QTest::newRow("negative row") << 3 << -1 << 1 << false << QStringList{"P0", "P1", "P2"};
        // Removing nothing counts as refused, not as a success without effect.
        QTest::newRow("zero count") << 3 << 0 << 0 << false << QStringList{"P0", "P1", "P2"};
    }
    void removeRows() {
        QFETCH(int, presets);
        OptionsTestFolder folder;
        StatusModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The names P0, P1 and so on are distinct already, so none gets a number added and the
        // remaining names can be compared exactly.
        for (int i = 0; i < presets; ++i) model.addPreset(QStringLiteral("P%1").arg(i), "m", 0, -1, 0);
        QFETCH(int, row);
        QFETCH(int, count);
        QTEST(model.removeRows(row, count), "accepted");
        QTEST(names(model), "left");
        // A removed name is free again.
        if (presets == 4) QCOMPARE(model.index(model.addPreset("P3", "m", 0, -1, 0).row(), 1).data().toString(), QString("P3"));
    }

    void rowOutsideList() {
        OptionsTestFolder folder;
        LogRecorder log;
        StatusModel model;
        model.addPreset("A", "m", 0, -1, 0);
        // An index made for another model's shape: a row the list lacks.
        const QModelIndex foreign = model.index(0, 0).siblingAtRow(0);
        // A plain QModelIndex does not follow changes of the model. It stays valid by its own
        // account after its row is removed, so the model has to check the row itself.
        QVERIFY(foreign.isValid());
        model.removeRows(0, 1);
        QVERIFY(!model.data(foreign).isValid());
        QVERIFY(!model.setData(foreign, "x", Qt::EditRole));
        // One line from data() and one from setData(): both test the row before they touch the
        // list.
        QCOMPARE(log.count("index.row() < m_presets.size()"), 2);
    }

    void presetsOfTypeAndServices() {
        OptionsTestFolder folder;
        StatusModel model;
        model.addPreset("Lunch", "back at two", 0, -1, 0);
        model.addPreset("Spam", "bye", 1, 0, 5);
        model.addPreset("Meeting", "in a meeting", 0, -1, 0);
        // Needed because presetsOfType() is static and reads the table; presets that exist just in
        // this model would not be found.
        model.savePresets();
        QStringList away;
        for (const StatusPreset& p : StatusModel::presetsOfType(0)) away.append(p.name);
        away.sort();
        QCOMPARE(away, (QStringList{"Lunch", "Meeting"}));
        QCOMPARE(StatusModel::presetsOfType(1).size(), 1);

        StatusPresetServices services;
        // The services object is not given the model, so equal names show that it reads the same
        // stored presets and leaves out the ban.
        QStringList seamNames = services.awayPresets();
        seamNames.sort();
        QCOMPARE(seamNames, away);
        QCOMPARE(services.awayPresetMessage("Lunch"), QString("back at two"));
        // The away dialog's store writes through the model's stored form.
        QList<AwayPresetStore::Preset> list = services.loadPresets();
        // Unlike awayPresets(), this list holds presets of both types. The store saves the whole
        // list back, so a list without the ban would delete it.
        QCOMPARE(list.size(), 3);
        list.append(AwayPresetStore::Preset{"Gone", "gone\nfishing", 0, -1, 0});
        services.savePresets(list);
        RawDatabase raw(folder.databaseFile());
        QCOMPARE(raw.cell(kTable, "Gone").bytes, QByteArray("Message=gonefishing\nType=0\nIndex=-1\nTime=0"));
        // Three presets from before and the new one: saving through the store lost none of them.
        QCOMPARE(folder.db()->getKeys(kTable).size(), 4);
    }

    // Values another program or a broken file could leave in the table.
    void hostileStoredValues() {
        OptionsTestFolder folder;
        // Grows to at least 1 MiB (1 << 20) by repeating three lines. The first round gives
        // "Message=a=b" and "Type=9"; later rounds add more Type lines and lines with unknown or
        // empty keys, which must change nothing.
        QString huge = QStringLiteral("Message=");
        huge.reserve(1 << 20);
        while (huge.size() < (1 << 20)) huge += QStringLiteral("a=b\nType=9\n==\n");
        folder.db()->setValue(kTable, "Huge", huge);
        // An empty key cannot stay a preset's name, so loading gives it a new one by the rule for
        // added presets. As "New Preset" exists in the table as well, one of the two has to be
        // numbered.
        folder.db()->setValue(kTable, "", "Message=from the empty key");
        folder.db()->setValue(kTable, "New Preset", "Message=real");
        StatusModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.loadPresets();
        QCOMPARE(model.rowCount(), 3);
        QStringList n = names(model);
        // Sorted, the list does not say which of the two entries got the number. The test fixes
        // the set of names, not the order of loading.
        n.sort();
        QCOMPARE(n, (QStringList{"Huge", "New Preset", "New Preset1"}));
        const StatusPreset h = StatusModel::readPreset("Huge");
        QCOMPARE(h.message, QString("a=b"));
        QCOMPARE(h.type, 9);
        // Saved again, the empty key's preset keeps its new name.
        QVERIFY(model.savePresets());
        QVERIFY(!folder.db()->getKeys(kTable).contains(QString()));
        QCOMPARE(folder.db()->getKeys(kTable).size(), 3);
    }

    void tenThousandPresets() {
        OptionsTestFolder folder;
        // One transaction for all 10000 writes; committing them one at a time would make the setup
        // slow.
        folder.db()->beginTransaction();
        for (int i = 0; i < 10000; ++i)
            folder.db()->setValue(kTable, QStringLiteral("Preset %1").arg(i), QStringLiteral("Message=m%1\nType=%2").arg(i).arg(i % 2));
        folder.db()->commitTransaction();
        StatusModel model;
        model.loadPresets();
        QCOMPARE(model.rowCount(), 10000);
        // A further add still finds a free name among them all: "Preset 5"
        // with 1 up to 999 appended is taken already.
        const QModelIndex idx = model.addPreset("Preset 5", "", 0, -1, 0);
        // Numbers 1 to 9 give "Preset 51" to "Preset 59", 10 to 99 give 510 to 599, 100 to 999
        // give 5100 to 5999, all below 10000 and taken. 1000 gives 51000, the first free name.
        QCOMPARE(idx.siblingAtColumn(1).data().toString(), QString("Preset 51000"));
        QVERIFY(model.savePresets());
        QCOMPARE(folder.db()->getKeys(kTable).size(), 10001);
        // Odd numbers got type 1, which makes 5000 of 10000. The preset added above has type 0 and
        // does not change that.
        QCOMPARE(StatusModel::presetsOfType(1).size(), 5000);
    }

    // Two names that differ only by a line feed are two presets in the list
    // but one key in the table: the second row is refused inside a commit
    // that succeeds, and the save must not report that as stored.
    void savingPresetsThatShareAKeyFails() {
        OptionsTestFolder folder;
        StatusModel model;
        // The line feed is dropped from the key when saving, so this name becomes "LunchBreak",
        // the same as the next one. In the list they differ, so neither is numbered.
        model.addPreset("Lunch\nBreak", "first", 0, -1, 0);
        model.addPreset("LunchBreak", "second", 0, -1, 0);
        QCOMPARE(model.rowCount(), 2);
        QVERIFY(!model.savePresets());
        // The first row is stored and the second does not overwrite it, so the message read back
        // is "first". A false result therefore does not mean that nothing was written.
        QCOMPARE(folder.db()->getKeys(kTable), QStringList{"LunchBreak"});
        QCOMPARE(StatusModel::readPreset("LunchBreak").message, QString("first"));
        // Without the clash the same list saves.
        QVERIFY(model.removeRows(1, 1, {}));
        QVERIFY(model.savePresets());
    }
};

// QTEST_MAIN creates the application object and runs the private slots as tests. The moc include
// has to follow because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestStatusModel)
#include "tst_statusmodel.moc"
