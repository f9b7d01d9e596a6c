// The category value dialog offscreen: its starting values follow the own
// "i_group_modify_power" (clamped to the spin box), OK hands back what the
// form shows with the category's index and group, Cancel hands back nothing.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QtTest>

#include "permissions/permissionsmanager.h"
#include "permissions/permissionvaluesdialog.h"
#include "ui_permissionvaluesdialog.h"

// Two tests drive the dialog's own widgets. The data-driven one feeds a permissions manager first
// and then hands it to reset(), since reset() is the step that writes the starting values into the
// form. The button test resets without a manager and collects editGroupFinished in local variables
// through a lambda, which the checks after each click compare. Each round of that test shows the
// dialog again before pressing a button.
Q_DECLARE_METATYPE(const PermGroupValues*)

class TestPermissionValuesDialog : public QObject {
    Q_OBJECT
private slots:
    void startingValue_data();
    void startingValue();
    void okAndCancel();
};

void TestPermissionValuesDialog::startingValue_data()
{
    QTest::addColumn<bool>("reported");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("shown");
    QTest::newRow("reported 75") << true << 75 << 75;
    // The permission's name is known here but no value arrives for it, and the form is expected to
    // start at 0.
    QTest::newRow("not reported") << false << 0 << 0;
    QTest::newRow("above the range") << true << 5000000 << 999999;
    QTest::newRow("below the range") << true << -5000000 << -999999;
}

void TestPermissionValuesDialog::startingValue()
{
    QFETCH(bool, reported);
    QFETCH(int, value);
    QFETCH(int, shown);
    QObject tab;
    PermissionsManager manager(11, &tab);
    // This ties ID 159 to the name. The value on the next line arrives under the ID alone, so the
    // name has to be known for it to be found.
    manager.onPermissionList(159, QStringLiteral("i_group_modify_power"));
    if (reported) manager.onClientNeededPermission(159, value);
    PermissionValuesDialog dialog(nullptr, 6, QModelIndex());
    // The form is first put into a state that differs from what every row expects. A reset() that
    // left a field alone would then show up as 12, unchecked or skipped.
    dialog.form()->iValSpinBox->setValue(12);
    dialog.form()->bValCheckBox->setChecked(false);
    dialog.form()->skipCheckBox->setChecked(true);
    dialog.reset(&manager);
    QCOMPARE(dialog.form()->iValSpinBox->value(), shown);
    QVERIFY(dialog.form()->bValCheckBox->isChecked());
    QVERIFY(!dialog.form()->skipCheckBox->isChecked());
    QVERIFY(!dialog.form()->negatedCheckBox->isChecked());
}

void TestPermissionValuesDialog::okAndCancel()
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("Channel")));
    const QModelIndex category = model.index(0, 0);
    PermissionValuesDialog dialog(nullptr, 6, category);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Permissions group"));
    dialog.reset(nullptr);
    PermGroupValues seen;
    QPersistentModelIndex seenIndex;
    uint64 seenGroup = 0;
    int calls = 0;
    // The lambda runs inside click(), because sender and context live in the same thread. The
    // counts can therefore be compared right after each click without waiting.
    connect(&dialog, &PermissionValuesDialog::editGroupFinished, this,
            [&](const QPersistentModelIndex& index, uint64 group, const PermGroupValues* values) {
                seenIndex = index;
                seenGroup = group;
                // The pointed-to values are copied while the signal is being delivered, so the
                // later checks do not depend on how long the dialog keeps them.
                seen = *values;
                ++calls;
            });
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(buttons != nullptr);
    // Cancel emits nothing.
    dialog.show();
    buttons->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(calls, 0);
    QVERIFY(!dialog.isVisible());
    // OK with the defaults.
    dialog.show();
    buttons->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(calls, 1);
    QCOMPARE(seenIndex, QPersistentModelIndex(category));
    QCOMPARE(seenGroup, uint64(6));
    QVERIFY(seen.boolValue);
    QVERIFY(!seen.skip);
    QVERIFY(!seen.negated);
    QCOMPARE(seen.intValue, 0);
    // OK with every field changed.
    dialog.show();
    // Each field now holds the opposite of its default, or a negative number, so a value left over
    // from the previous OK would fail a check below.
    dialog.form()->iValSpinBox->setValue(-40);
    dialog.form()->bValCheckBox->setChecked(false);
    dialog.form()->skipCheckBox->setChecked(true);
    dialog.form()->negatedCheckBox->setChecked(true);
    buttons->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(calls, 2);
    QCOMPARE(seen.intValue, -40);
    QVERIFY(!seen.boolValue);
    QVERIFY(seen.skip);
    QVERIFY(seen.negated);
}

QTEST_MAIN(TestPermissionValuesDialog)
#include "tst_permissionvaluesdialog.moc"
