// The Messages page on a real settings file: the disconnect message's
// round trip and limits, and the preset table as a user edits it (adding,
// renaming onto another preset, the type combo box, deleting), with
// nothing stored before apply.

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QToolTip>
#include <QtTest>

#include "settingsfolder.h"
#include "options/messagessetup.h"
#include "options/statusmodel.h"

// Checks that edits on the page stay in its widgets and preset model until apply writes them to
// the settings store. Each slot creates an OptionsTestFolder first and the page after it, because
// the page takes its values at construction: whatever a slot stores beforehand, by setValue or by
// a seed model's savePresets, has to be there by then. Preset edits go through proxyModel, whose
// columns are 0 for the type, 1 for the name and 2 for the message, and are read back from
// presetsModel or from the stored keys.
class TestMessagesSetup : public QObject {
    Q_OBJECT

private slots:
    // With nothing stored the message falls back to "leaving", and filling the widgets with
    // defaults must not count as an edit. No row exists yet, so there is nothing to delete.
    void defaults() {
        OptionsTestFolder folder;
        MessagesSetup page;
        QCOMPARE(page.objectName(), QString("MessagesSetup"));
        QCOMPARE(page.name(), QString("Messages"));
        QCOMPARE(page.description(), QString("Personalize Messages"));
        QCOMPARE(page.disconnectMsgLineEdit->text(), QString("leaving"));
        QCOMPARE(page.disconnectMsgLineEdit->maxLength(), 80);
        QVERIFY(!page.deleteButton->isEnabled());
        QVERIFY(!page.hasChanged());
        QCOMPARE(page.deleteButton->shortcut(), QKeySequence(QKeySequence::Delete));
        QCOMPARE(page.addButton->shortcut(), QKeySequence(QKeySequence::New));
        QVERIFY(page.messageTable->isSortingEnabled());
        // With dynamic sorting a row can move as soon as its sorted cell changes, so a proxy row
        // number taken before an edit may stand for another preset after it.
        QVERIFY(page.proxyModel()->dynamicSortFilter());
    }

    void disconnectMessage_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "bye" << "bye";
        // The line edit's limit of 80 also cuts text loaded from the store, so the last 20
        // characters are not shown.
        QTest::newRow("100 characters") << QString(100, 'x') << QString(80, 'x');
        // The line feed is dropped, not replaced by a space: seven characters stored, six shown.
        QTest::newRow("line feed") << "see\nyou" << "seeyou";
        QTest::newRow("markup") << "<b>bye</b>" << "<b>bye</b>";
    }
    void disconnectMessage() {
        OptionsTestFolder folder;
        QFETCH(QString, stored);
        folder.db()->setValue("Messages", "Disconnect", stored);
        MessagesSetup page;
        QTEST(page.disconnectMsgLineEdit->text(), "shown");
    }

    void disconnectRoundTrip() {
        OptionsTestFolder folder;
        MessagesSetup page;
        QSignalSpy changed(&page, &AbstractOptionsPage::changed);
        // Typing then replaces the default "leaving" instead of adding to it.
        page.disconnectMsgLineEdit->selectAll();
        QTest::keyClicks(page.disconnectMsgLineEdit, "gone fishing");
        QVERIFY(page.hasChanged());
        // Looks for the key itself, since reading the value could hand back a default and hide an
        // early write.
        QVERIFY(!folder.db()->getKeys("Messages").contains("Disconnect"));
        page.apply();
        QVERIFY(!page.hasChanged());
        // Reads the cell from the database file, not through folder.db(), so the check covers what
        // apply really left there.
        RawDatabase raw(folder.databaseFile());
        QCOMPARE(raw.cell("Messages", "Disconnect").bytes, QByteArray("gone fishing"));
        page.disconnectMsgLineEdit->setText("other");
        // Restore goes back to the last applied text, not to the default "leaving".
        page.restore();
        QCOMPARE(page.disconnectMsgLineEdit->text(), QString("gone fishing"));
        QVERIFY(!page.hasChanged());
    }

    void addDeleteAndApply() {
        OptionsTestFolder folder;
        MessagesSetup page;
        page.show();
        // Watches the proxy through all the adding and deleting below; a broken insert or remove
        // signal fails the slot.
        QAbstractItemModelTester tester(page.proxyModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTest::mouseClick(page.addButton, Qt::LeftButton);
        QVERIFY(page.hasChanged());
        QVERIFY(page.deleteButton->isEnabled());
        // The new row's type editor is open.
        QVERIFY(page.messageTable->indexWidget(page.messageTable->currentIndex()) ||
                page.messageTable->findChild<QComboBox*>());
        QTest::mouseClick(page.addButton, Qt::LeftButton);
        StatusModel* model = page.presetsModel();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->presets().at(0).name, QString("New Preset"));
        // The plain name is taken by the first row, so the second gets a number appended and names
        // stay unique.
        QCOMPARE(model->presets().at(1).name, QString("New Preset1"));
        QCOMPARE(model->presets().at(1).type, 0);
        QCOMPARE(model->presets().at(1).index, -1);
        // Not stored before apply.
        QVERIFY(folder.db()->getKeys("Presets").isEmpty());
        page.apply();
        // One key is stored per preset.
        QCOMPARE(folder.db()->getKeys("Presets").size(), 2);
        QVERIFY(!page.hasChanged());
        // Deleting both: the button goes off; the table keeps them until apply.
        page.messageTable->setCurrentIndex(page.proxyModel()->index(0, 1));
        page.on_deleteButton_clicked();
        QVERIFY(page.deleteButton->isEnabled());
        // The index is fetched again because proxy row 0 is now the preset that remained after the
        // first deletion.
        page.messageTable->setCurrentIndex(page.proxyModel()->index(0, 1));
        page.on_deleteButton_clicked();
        QVERIFY(!page.deleteButton->isEnabled());
        // Deletions wait for apply just as additions do, so both keys are still stored.
        QCOMPARE(folder.db()->getKeys("Presets").size(), 2);
        // Delete with no current row does nothing.
        page.on_deleteButton_clicked();
        page.apply();
        QVERIFY(folder.db()->getKeys("Presets").isEmpty());
        QTest::mouseClick(page.addButton, Qt::LeftButton);
        QVERIFY(page.deleteButton->isEnabled());
    }

    void renameOntoAnother() {
        OptionsTestFolder folder;
        StatusModel seed;
        seed.addPreset("Alpha", "a", 0, -1, 0);
        seed.addPreset("Beta", "b", 0, -1, 0);
        seed.savePresets();
        MessagesSetup page;
        page.resize(500, 400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Sorting by name fixes the rows used below: Alpha is 0 and Beta is 1.
        page.messageTable->sortByColumn(1, Qt::AscendingOrder);
        // Beta's row gets Alpha's name: refused, hint at the row after ~100 ms.
        const QModelIndex beta = page.proxyModel()->index(1, 1);
        QCOMPARE(beta.data().toString(), QString("Beta"));
        QVERIFY(!page.proxyModel()->setData(beta, "Alpha", Qt::EditRole));
        QCOMPARE(page.pendingTooltipRow(), 1);
        // The pending row falls back to -1 once the hint's delay has run out, so the tooltip text
        // is read only after that.
        QTRY_COMPARE_WITH_TIMEOUT(page.pendingTooltipRow(), -1, 5000);
        QCOMPARE(QToolTip::text(), QString("The preset name already exists"));
        QCOMPARE(beta.data().toString(), QString("Beta"));
        // Takes the first hint down, because the second refusal is expected to show the same
        // words.
        QToolTip::hideText();
        // The first row of the view is a row like any other.
        QVERIFY(!page.proxyModel()->setData(page.proxyModel()->index(0, 1), "Beta", Qt::EditRole));
        // Row 0 is a valid pending row, which is why "none pending" has to be -1.
        QCOMPARE(page.pendingTooltipRow(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(page.pendingTooltipRow(), -1, 5000);
        QCOMPARE(QToolTip::text(), QString("The preset name already exists"));
    }

    void typeEditor() {
        OptionsTestFolder folder;
        StatusModel seed;
        seed.addPreset("Alpha", "a", 0, -1, 0);
        seed.savePresets();
        MessagesSetup page;
        QAbstractItemDelegate* delegate = page.messageTable->itemDelegate();
        const QModelIndex type = page.proxyModel()->index(0, 0);
        // Owns the editors created below and deletes them at the end of the slot, before the page
        // goes.
        QWidget parent;
        auto* combo = qobject_cast<QComboBox*>(delegate->createEditor(&parent, {}, type));
        QVERIFY(combo);
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QString("Away"));
        QCOMPARE(combo->itemText(1), QString("Ban"));
        delegate->setEditorData(combo, type);
        // The combo box row equals the stored type: 0 is Away, 1 is Ban.
        QCOMPARE(combo->currentIndex(), 0);
        // The item it already has writes nothing and leaves the page clean.
        delegate->setModelData(combo, page.proxyModel(), type);
        QVERIFY(!page.hasChanged());
        combo->setCurrentIndex(1);
        delegate->setModelData(combo, page.proxyModel(), type);
        QCOMPARE(page.presetsModel()->presets().at(0).type, 1);
        QVERIFY(page.hasChanged());
        // Line editors: 30 for a name, 80 for a message; line feeds dropped.
        auto* name = qobject_cast<QLineEdit*>(delegate->createEditor(&parent, {}, page.proxyModel()->index(0, 1)));
        auto* message = qobject_cast<QLineEdit*>(delegate->createEditor(&parent, {}, page.proxyModel()->index(0, 2)));
        QVERIFY(name && message);
        QCOMPARE(name->maxLength(), 30);
        QCOMPARE(message->maxLength(), 80);
        message->setText("two\nlines");
        // Nine characters go in and eight reach the model, since the line feed is lost without a
        // space in its place.
        delegate->setModelData(message, page.proxyModel(), page.proxyModel()->index(0, 2));
        QCOMPARE(page.presetsModel()->presets().at(0).message, QString("twolines"));
    }
};

QTEST_MAIN(TestMessagesSetup)
#include "tst_messagessetup.moc"
