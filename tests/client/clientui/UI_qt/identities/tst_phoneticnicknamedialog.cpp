// The phonetic nickname dialog: the single instance, the no-engine form,
// what Play hands the speech engine, and what OK hands back.
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "foundation/uilog.h"
#include "identities/phoneticnicknamedialog.h"
#include "ui_phoneticnicknamedialog.h"

// Each test opens the dialog through the static showPhoneticNicknameDialog() and works on its form
// widgets directly. The open instance and the speaker both outlive a test function, so the tests
// stay independent because cleanup() resets the two.
class PhoneticNicknameDialogTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void noEngineLeavesOnlyCancel();
    void secondOpenReturnsNothing();
    void playSpeaksUtf8_data();
    void playSpeaksUtf8();
    void okHandsBackTheText();
    void fieldHeldTo30Characters();
};

// Qt Test runs this after each test function and each data row, failed ones included. The instance
// has to go because an open dialog makes the next showPhoneticNicknameDialog() return null. The
// empty speaker restores the no-engine state that noEngineLeavesOnlyCancel() starts from. If the
// dialog has already gone, deleting null does nothing.
void PhoneticNicknameDialogTest::cleanup() {
    delete PhoneticNicknameDialog::instance();
    PhoneticNicknameDialog::setSpeaker({});
}

void PhoneticNicknameDialogTest::noEngineLeavesOnlyCancel() {
    QStringList lines;
    uilog::setObserverForTesting([&](int, const QString& text, const QString&) { lines << text; });
    PhoneticNicknameDialog* d = PhoneticNicknameDialog::showPhoneticNicknameDialog(nullptr, QStringLiteral("jo"));
    // The observer refers to the local list, so it is removed before the first QVERIFY, which
    // returns from the function on failure.
    uilog::setObserverForTesting({});
    QVERIFY(d != nullptr);
    QVERIFY(!d->form()->playButton->isEnabled());
    QVERIFY(!d->form()->phoneticNicknameLineEdit->isEnabled());
    QVERIFY(!d->form()->buttonBox->button(QDialogButtonBox::Ok)->isEnabled());
    QVERIFY(d->form()->buttonBox->button(QDialogButtonBox::Cancel)->isEnabled());
    QCOMPARE(lines, QStringList{QStringLiteral("No text-to-speech engine available")});
}

void PhoneticNicknameDialogTest::secondOpenReturnsNothing() {
    PhoneticNicknameDialog* first = PhoneticNicknameDialog::showPhoneticNicknameDialog(nullptr, QStringLiteral("a"));
    QVERIFY(first != nullptr);
    QVERIFY(PhoneticNicknameDialog::showPhoneticNicknameDialog(nullptr, QStringLiteral("b")) == nullptr);
    QCOMPARE(first->form()->phoneticNicknameLineEdit->text(), QStringLiteral("a"));
    // The system menu and nothing more asked of the window manager.
    QVERIFY(first->windowFlags().testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!first->windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

void PhoneticNicknameDialogTest::playSpeaksUtf8_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("spoken");
    QTest::addColumn<int>("calls");
    QTest::newRow("plain") << QStringLiteral("joe") << QByteArray("joe") << 1;
    // In UTF-8, Ł (U+0141) is c5 81 and ø (U+00F8) is c3 b8. Latin-1 has no Ł, so a conversion to
    // it could not give these bytes.
    QTest::newRow("letters beyond Latin-1") << QStringLiteral("Łukasz ø") << QByteArray("\xc5\x81ukasz \xc3\xb8") << 1;
    QTest::newRow("empty does nothing") << QString() << QByteArray() << 0;
}

void PhoneticNicknameDialogTest::playSpeaksUtf8() {
    QFETCH(QString, text);
    QFETCH(QByteArray, spoken);
    QFETCH(int, calls);
    QList<QByteArray> said;
    PhoneticNicknameDialog::setSpeaker([&](const QByteArray& name) { said << name; });
    PhoneticNicknameDialog* d = PhoneticNicknameDialog::showPhoneticNicknameDialog(nullptr, text);
    d->form()->playButton->click();
    QCOMPARE(said.size(), calls);
    // first() needs a non-empty list, so the row that expects no call ends at the count.
    if (calls > 0) QCOMPARE(said.first(), spoken);
}

void PhoneticNicknameDialogTest::okHandsBackTheText() {
    // Without a speaker OK is disabled, and click() on a disabled button does nothing.
    PhoneticNicknameDialog::setSpeaker([](const QByteArray&) {});
    QPointer<PhoneticNicknameDialog> d = PhoneticNicknameDialog::showPhoneticNicknameDialog(nullptr, QStringLiteral("a"));
    QSignalSpy changed(d.data(), &PhoneticNicknameDialog::phoneticNicknameChanged);
    d->form()->phoneticNicknameLineEdit->setText(QStringLiteral("ay-bee"));
    d->form()->buttonBox->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toString(), QStringLiteral("ay-bee"));
    // This polls while events are processed, so the dialog may be deleted after click() has
    // returned; the QPointer turns null at deletion.
    QTRY_VERIFY(d.isNull());
    QVERIFY(PhoneticNicknameDialog::instance() == nullptr);
}

void PhoneticNicknameDialogTest::fieldHeldTo30Characters() {
    PhoneticNicknameDialog::setSpeaker([](const QByteArray&) {});
    PhoneticNicknameDialog* d = PhoneticNicknameDialog::showPhoneticNicknameDialog(nullptr, QString(29, QLatin1Char('x')));
    // The 29 characters leave room for one more: y becomes the 30th and z is dropped. Typing needs
    // an enabled field, hence the speaker set above.
    QTest::keyClicks(d->form()->phoneticNicknameLineEdit, QStringLiteral("yz"));
    QCOMPARE(d->form()->phoneticNicknameLineEdit->text(), QString(29, QLatin1Char('x')) + QLatin1Char('y'));
}

QTEST_MAIN(PhoneticNicknameDialogTest)
#include "tst_phoneticnicknamedialog.moc"
