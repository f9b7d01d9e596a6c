// The talking-while-muted explanation on a settings file of its own: shown
// once per configuration (marked when it is built, also when closed by the
// title bar), "Disable" turns the warning off and tells the owner, "Keep
// Enabled" changes nothing, "Reset Confirmations" makes it show again.
#include <QDir>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QtTest>

#include "audio/warnwhenmutedinfodialog.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingstestsupport.h"

namespace {
// The "<absent>" default tells a key that was never written apart from one stored as false or as
// an empty string.
QVariant setting(const QString& group, const QString& key) {
    return SettingsDatabase::instance()->getValue(group, key, QStringLiteral("<absent>"));
}
}  // namespace

// QtTest runs the private slots in the order they are declared, and the functions share one
// settings file and the dialog's cached mark. shownOnceAndMarkedAtConstruction needs both
// untouched, so it has to stay first.
class TstWarnWhenMuted : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void shownOnceAndMarkedAtConstruction();
    void buttons_data();
    void buttons();
    void resetShowsAgain();
    void explanationTakesTheWidth();

private:
    QTemporaryDir m_config;
};

void TstWarnWhenMuted::initTestCase() {
    // A failed check in initTestCase makes QtTest skip the test functions, so none of them runs
    // without the temporary folder or an open database.
    QVERIFY(m_config.isValid());
    useConfigFolder(m_config.path());
    QVERIFY(SettingsDatabase::instance()->database().isOpen());
}

void TstWarnWhenMuted::shownOnceAndMarkedAtConstruction() {
    QVERIFY(!WarnWhenMutedInfoDialog::showIfNeeded());
    QWidget owner;
    // The dialog is held by QPointer because it deletes itself: the pointer turns null at that
    // moment, which the test can wait for.
    QPointer<WarnWhenMutedInfoDialog> dialog = new WarnWhenMutedInfoDialog(&owner);
    // Asked before show(), so building the dialog is enough to set the mark.
    QVERIFY(WarnWhenMutedInfoDialog::showIfNeeded());
    QCOMPARE(setting(QStringLiteral("Misc"), QStringLiteral("WarnWhenMutedInfoShown")).toBool(), true);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Information"));
    QVERIFY(!dialog->icon()->pixmap().isNull());
    QVERIFY(!dialog->isModal());
    dialog->show();
    // The picture is a by-product: when the folder can't be made the test goes on without it.
    const QString folder = QString::fromLocal8Bit(qgetenv("VMX_BINARY_DIR")) + QStringLiteral("/screenshots");
    if (QDir().mkpath(folder)) dialog->grab().save(folder + QStringLiteral("/warnwhenmuted.png"));
    // Closed by the title bar: still counts as shown, deletes itself.
    dialog->close();
    // QTRY_VERIFY keeps the event loop running while it waits, which a deletion posted by close()
    // needs in order to happen.
    QTRY_VERIFY(dialog.isNull());
    QVERIFY(WarnWhenMutedInfoDialog::showIfNeeded());
    // Closing by the title bar must write no choice at all. This holds only while buttons(), which
    // stores WarnTalkMuted, runs later.
    QCOMPARE(setting(QStringLiteral("Application"), QStringLiteral("WarnTalkMuted")).toString(), QStringLiteral("<absent>"));
}

void TstWarnWhenMuted::buttons_data() {
    QTest::addColumn<bool>("disable");
    QTest::newRow("Disable") << true;
    QTest::newRow("Keep Enabled") << false;
}

void TstWarnWhenMuted::buttons() {
    QFETCH(bool, disable);
    // Starting from true gives both rows a known state: "Disable" has to change it to false, "Keep
    // Enabled" has to leave it.
    SettingsDatabase::instance()->setValue(QStringLiteral("Application"), QStringLiteral("WarnTalkMuted"), true);
    QWidget owner;
    QPointer<WarnWhenMutedInfoDialog> dialog = new WarnWhenMutedInfoDialog(&owner);
    QSignalSpy disabled(dialog.data(), &WarnWhenMutedInfoDialog::warningDisabled);
    dialog->show();
    (disable ? dialog->disable() : dialog->keepEnabled())->click();
    QTRY_VERIFY(dialog.isNull());
    // The spy keeps its own list of emissions, so it can still be counted after the dialog is
    // gone.
    QCOMPARE(disabled.size(), disable ? 1 : 0);
    QCOMPARE(setting(QStringLiteral("Application"), QStringLiteral("WarnTalkMuted")).toBool(), !disable);
}

void TstWarnWhenMuted::resetShowsAgain() {
    { QWidget owner; new WarnWhenMutedInfoDialog(&owner); }
    // The owner's end of scope deleted the dialog, which was never shown or closed, and the mark
    // is still there.
    QVERIFY(WarnWhenMutedInfoDialog::showIfNeeded());
    WarnWhenMutedInfoDialog::resetShown();
    QCOMPARE(setting(QStringLiteral("Misc"), QStringLiteral("WarnWhenMutedInfoShown")).toString(), QStringLiteral("<absent>"));
    QVERIFY(!WarnWhenMutedInfoDialog::showIfNeeded());
    // A stored mark from an earlier run is read.
    SettingsDatabase::instance()->setValue(QStringLiteral("Misc"), QStringLiteral("WarnWhenMutedInfoShown"), true);
    // The query before the write cached "not shown", which hides the stored true.
    QVERIFY(!WarnWhenMutedInfoDialog::showIfNeeded());  // cached until reset
    WarnWhenMutedInfoDialog::resetShown();
    // Written a second time because resetShown() drops the stored mark together with the cached
    // one.
    SettingsDatabase::instance()->setValue(QStringLiteral("Misc"), QStringLiteral("WarnWhenMutedInfoShown"), true);
    QVERIFY(WarnWhenMutedInfoDialog::showIfNeeded());
}

// The explanation, not the icon's column, takes the room the top row has.
void TstWarnWhenMuted::explanationTakesTheWidth() {
    QWidget owner;
    auto* dialog = new WarnWhenMutedInfoDialog(&owner);
    auto* row = dialog->findChild<QHBoxLayout*>(QStringLiteral("horizontalLayout_2"));
    QVERIFY(row != nullptr);
    QCOMPARE(row->count(), 2);
    QCOMPARE(row->stretch(0), 0);
    // With stretch 0 against 1, width beyond what the icon's column needs goes to infoLabel.
    QCOMPARE(row->stretch(1), 1);
    QCOMPARE(row->itemAt(1)->widget()->objectName(), QStringLiteral("infoLabel"));
    auto* column = dialog->findChild<QVBoxLayout*>(QStringLiteral("verticalLayout"));
    QVERIFY(column != nullptr);
    // The outer items share the height 1 to 2 as far as their size limits allow, while the middle
    // one, with stretch 0, keeps to its own size.
    QCOMPARE(QList<int>({column->stretch(0), column->stretch(1), column->stretch(2)}), QList<int>({1, 0, 2}));
    delete dialog;
}

QTEST_MAIN(TstWarnWhenMuted)
#include "tst_warnwhenmuted.moc"
