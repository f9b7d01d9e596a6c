// The Whisper page against a received-whispers service that reads and
// writes the real settings file: each control's round trip, the stored
// values the page must cope with, and mode changes made elsewhere.

#include <QButtonGroup>
#include <QSignalSpy>
#include <QtTest>

#include "settingsfolder.h"
#include "options/whispersetup.h"
#include "whisperservicedouble.h"

// Runs the page on real widgets and compares three views of the same four values: the controls,
// the service's fields and the rows in the settings table. Each test makes its own settings folder
// first, because the service reads the table once, in its constructor, and the page is then built
// on that service. Edits stay in the controls until apply hands them to the service and has it
// save, and hasChanged compares controls with service. A later change in the table is therefore
// seen only by a newly built service.
class TestWhisperSetup : public QObject {
    Q_OBJECT

private slots:
    void defaults() {
        OptionsTestFolder folder;
        WhisperServiceDouble service;
        WhisperSetup page(nullptr, &service);
        QCOMPARE(page.objectName(), QString("WhisperSetup"));
        QCOMPARE(page.name(), QString("Whisper"));
        QCOMPARE(page.description(), QString("Configure Whispering"));
        QVERIFY(page.allowRadioButton3->isChecked());
        // The group's ids are the stored mode values and do not follow the button numbers: button
        // 3 is mode 0, button 4 is mode 1, button 2 is mode 2.
        QCOMPARE(page.allowGroup()->checkedId(), 0);
        QCOMPARE(page.allowGroup()->id(page.allowRadioButton4), 1);
        QCOMPARE(page.allowGroup()->id(page.allowRadioButton2), 2);
        QVERIFY(page.playNotifyCheckBox->isChecked());
        QVERIFY(page.autoShowHistoryCheckBox->isChecked());
        QCOMPARE(page.removeHistoryClientsSpinBox->value(), 5);
        QCOMPARE(page.removeHistoryClientsSpinBox->minimum(), 1);
        QCOMPARE(page.removeHistoryClientsSpinBox->maximum(), 999);
        QCOMPARE(page.removeHistoryClientsSpinBox->suffix(), QString(" mins"));
        QVERIFY(!page.hasChanged());
    }

    // restore -> edit -> change check -> apply -> restore, per control.
    void roundTrip_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("stored");
        // Every row's value must differ from its default (mode 0, both boxes on, delay 5),
        // otherwise the edit would leave the page unchanged.
        QTest::newRow("deny everyone") << "allowRadioButton2" << "AllowWhisperMode" << QByteArray("2");
        QTest::newRow("else deny") << "allowRadioButton4" << "AllowWhisperMode" << QByteArray("1");
        QTest::newRow("notify sound off") << "playNotifyCheckBox" << "PlayNotifySound" << QByteArray("false");
        QTest::newRow("history off") << "autoShowHistoryCheckBox" << "AutoShowHistory" << QByteArray("false");
        QTest::newRow("delay 42") << "removeHistoryClientsSpinBox" << "RemoveHistoryClientDelay" << QByteArray("42");
    }
    void roundTrip() {
        QFETCH(QString, control);
        QFETCH(QString, key);
        OptionsTestFolder folder;
        WhisperServiceDouble service;
        WhisperSetup page(nullptr, &service);
        QSignalSpy changed(&page, &AbstractOptionsPage::changed);
        auto* widget = page.findChild<QWidget*>(control);
        QVERIFY(widget);
        // A click toggles the buttons, but the spin box needs a value; 42 has to match the
        // "stored" column of its row.
        if (auto* spin = qobject_cast<QSpinBox*>(widget))
            spin->setValue(42);
        else
            QTest::mouseClick(static_cast<QAbstractButton*>(widget), Qt::LeftButton);
        QVERIFY(page.hasChanged());
        QCOMPARE(changed.last().first().toBool(), true);
        // Not stored before apply.
        QVERIFY(!folder.db()->getKeys(WhisperServiceDouble::kTable).contains(key));
        page.apply();
        QVERIFY(!page.hasChanged());
        QCOMPARE(service.saves, 1);
        // Reads the cell from the database file by path, so the exact stored bytes are compared,
        // for example the text "false" and not a converted bool.
        RawDatabase raw(folder.databaseFile());
        QTEST(raw.cell(WhisperServiceDouble::kTable, key).bytes, "stored");
        // Apply writes all four keys.
        QCOMPARE(folder.db()->getKeys(WhisperServiceDouble::kTable).size(), 4);
        // A fresh service and page read it back.
        WhisperServiceDouble again;
        WhisperSetup page2(nullptr, &again);
        QVERIFY(!page2.hasChanged());
        // One comparison serves all rows: a spin box is read through its "value" property, a radio
        // button or check box through "checked".
        QCOMPARE(page2.findChild<QWidget*>(control)->property(qobject_cast<QSpinBox*>(widget) ? "value" : "checked"),
                 widget->property(qobject_cast<QSpinBox*>(widget) ? "value" : "checked"));
        // Editing back to the service's value reports the page clean again.
        if (auto* spin = page2.findChild<QSpinBox*>(control)) {
            // Entered only for the delay row, where the second service holds 42: 7 differs from
            // it, 42 matches again.
            spin->setValue(7);
            QVERIFY(page2.hasChanged());
            spin->setValue(42);
            QVERIFY(!page2.hasChanged());
        }
    }

    void storedEdgeCases_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("delay");
        QTest::addColumn<int>("checkedId");
        QTest::addColumn<int>("shownDelay");
        QTest::addColumn<bool>("changedAtOnce");
        // The service raises 0 to 1 while reading, so box and service agree and the page starts
        // clean.
        QTest::newRow("delay 0 shows 1") << "0" << "0" << 0 << 1 << false;
        // No button has id 7, so the group reports -1 while the service holds 7: the page counts
        // as changed without an edit.
        QTest::newRow("mode 7: nothing checked") << "7" << "5" << -1 << 5 << true;
        QTest::newRow("mode -1: the group's own none") << "-1" << "5" << -1 << 5 << false;
        // The failed number conversion makes the service fall back to mode 0.
        QTest::newRow("mode not a number") << "abc" << "5" << 0 << 5 << false;
        // The service has no upper limit and keeps 5000, while the box stops at its maximum of
        // 999; the two differ from the start.
        QTest::newRow("delay beyond the box") << "1" << "5000" << 1 << 999 << true;
    }
    void storedEdgeCases() {
        OptionsTestFolder folder;
        QFETCH(QString, mode);
        QFETCH(QString, delay);
        // Both values must be in the table before the service is constructed.
        folder.db()->setValue(WhisperServiceDouble::kTable, "AllowWhisperMode", mode);
        folder.db()->setValue(WhisperServiceDouble::kTable, "RemoveHistoryClientDelay", delay);
        WhisperServiceDouble service;
        WhisperSetup page(nullptr, &service);
        QTEST(page.allowGroup()->checkedId(), "checkedId");
        QTEST(page.removeHistoryClientsSpinBox->value(), "shownDelay");
        QTEST(page.hasChanged(), "changedAtOnce");
    }

    // With no button checked the page hands over the group's checked id,
    // -1, which the service stores; the page is clean after.
    void applyWithNothingChecked() {
        OptionsTestFolder folder;
        folder.db()->setValue(WhisperServiceDouble::kTable, "AllowWhisperMode", "7");
        WhisperServiceDouble service;
        WhisperSetup page(nullptr, &service);
        QVERIFY(page.hasChanged());
        page.apply();
        QCOMPARE(service.modeSets, 1);
        QCOMPARE(service.mode, -1);
        QCOMPARE(folder.db()->getValue(WhisperServiceDouble::kTable, "AllowWhisperMode").toString(), QStringLiteral("-1"));
        QVERIFY(!page.hasChanged());
    }

    void applyDelayOnlyKeepsMode() {
        OptionsTestFolder folder;
        WhisperServiceDouble service;
        WhisperSetup page(nullptr, &service);
        int told = 0;
        service.addModeChangedObserver([&told](int, int) { ++told; });
        page.removeHistoryClientsSpinBox->setValue(9);
        page.apply();
        // The setter returns early for an equal mode, so listeners stay silent, yet saving still
        // writes all four keys.
        QCOMPARE(told, 0);
        QCOMPARE(folder.db()->getKeys(WhisperServiceDouble::kTable).size(), 4);
    }

    void followsModeChangedElsewhere() {
        OptionsTestFolder folder;
        WhisperServiceDouble service;
        // On the heap, so that the page can be destroyed while the service lives on.
        auto* page = new WhisperSetup(nullptr, &service);
        QVERIFY(!page->hasChanged());
        service.changeModeElsewhere(2);
        QVERIFY(page->allowRadioButton2->isChecked());
        // The service's own mode is 2 as well, so following it is not an edit.
        QVERIFY(!page->hasChanged());
        service.changeModeElsewhere(7);
        QCOMPARE(page->allowGroup()->checkedId(), -1);
        // A page gone leaves no listener behind.
        delete page;
        QVERIFY(service.observers.isEmpty());
        // Going from 7 to 1 is a real change, so the setter does walk its observers; repeating 7
        // would return before that.
        service.changeModeElsewhere(1);
    }

    void whisperListsButton() {
        OptionsTestFolder folder;
        WhisperServiceDouble service;
        WhisperSetup page(nullptr, &service);
        QTest::mouseClick(page.whisperListsButton, Qt::LeftButton);
        QCOMPARE(service.dialogs, 1);
    }

    // Without the whisper lists subsystem the stand-in answers the defaults.
    void standIn() {
        OptionsTestFolder folder;
        WhisperSetup page;
        QCOMPARE(page.allowGroup()->checkedId(), 0);
        QCOMPARE(page.removeHistoryClientsSpinBox->value(), 5);
        page.apply();
        QVERIFY(!page.hasChanged());
    }
};

// Provides main() with the application object that widgets need. The moc include must follow
// because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestWhisperSetup)
#include "tst_whispersetup.moc"
