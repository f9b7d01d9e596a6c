// The Security page on a real settings file and a real secrets file: the
// round trip of its three stored boxes, the three master-password flows
// (switched on, changed, switched off; the file encrypted or plain after
// apply, a wrong or cancelled password changing nothing), a password that
// was switched off not coming back unasked, the channel passwords cleared
// and no longer stored, the cache dialog opened, and no password in any log
// line.

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "foundation/channelpasswordcache.h"
#include "foundation/configlocation.h"
#include "foundation/passwordconfigfile.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingstestsupport.h"
#include "options/securitysetupdialog.h"
#include "pagequestions.h"

namespace {
// Section name of the page's settings, used both through SettingsDatabase and by stored() when it
// reads the database file directly.
const QString kApplication = QStringLiteral("Application");
// init() writes this text into the secrets file. Finding it in the raw bytes means the file is
// plain, and missing it after a switch-on means the content was encrypted.
const QString kMarker = QStringLiteral("plain-marker-7b1");
// The three passwords share no full text, so a search hit tells which one leaked. The joined
// password in change() contains kFirst and kSecond whole, so searches for those two cover it as
// well.
const QString kFirst = QStringLiteral("first-secret-1");
const QString kSecond = QStringLiteral("second-secret-2");
const QString kWrong = QStringLiteral("wrong-secret-3");
// Recorded questions have the form kind|title|text, and the tests compare that whole string. A
// changed word or line break in the dialog therefore fails the test.
const QString kWarningText = QStringLiteral(
    "warning|Warning|Saving channel passwords to your computer might pose a security risk.\nThe passwords are saved "
    "to a file, which might be compromised if anyone gets access to it.\nIf you do not trust everybody who uses your "
    "computer, this option should not be enabled.");
}  // namespace

// Drives the page as a user would. A test queues its answers in m_questions first, then clicks or
// applies, because the click itself runs the dialog and takes the answer. Afterwards it compares
// the questions asked, the page state and the bytes on disk. Settings, secrets file and folder are
// shared by all tests, so init() puts them back to a known state before each test and data row,
// and cleanup() searches the caught log lines.
class TstSecuritySetup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nothingStored();
    void roundTrip_data();
    void roundTrip();
    void saveChannelPasswordsWarnsWhenTurnedOn();
    void switchOn();
    void switchOnCancelledOrTooShort_data();
    void switchOnCancelledOrTooShort();
    void change();
    void changeNeedsTheCurrentPassword();
    void switchOffWrongOrCancelled_data();
    void switchOffWrongOrCancelled();
    void switchOff();
    void switchedOffPasswordComesBackOnRecheck();
    void setThenUncheckedBeforeApplyWritesNothing();
    void uncheckRecheckIsUnchanged();
    void clearChannelPasswords();
    void channelPasswordsLeaveTheFileWhileNotSaved();
    void clearCacheOpensTheDialog();
    void noPasswordInAnyLine();

private:
    // Reads the file past QSettings, so tests see what is really on disk and not a cached value. A
    // file that cannot be opened gives an empty array, which the marker check in init() would
    // catch.
    QByteArray secretsBytes() const {
        QFile file(PasswordConfigFile::filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Sets a master password through the page (switch-on flow).
    void encryptWith(const QString& password) {
        // This page is local and gone when the helper returns, so the page a test builds next has
        // to take its state from what was applied here.
        SecuritySetupDialog page;
        // The arguments are the current password, the new one and its repetition. The first stays
        // null because no password is set yet.
        m_questions->execAnswers << PageQuestions::typePasswords(QString(), password, password);
        page.masterPasswordCheckBox->click();
        page.apply();
        // Drops the record of the switch-on dialog, so callers can count questions from zero.
        // switchOffWrongOrCancelled() relies on that when it expects none after its first click.
        m_questions->clear();
    }
    // Opens settings.db separately from SettingsDatabase, so the result is the text as stored,
    // such as "true", and not a value converted on the way.
    QString stored(const QString& key) const {
        RawDatabase raw(ConfigLocation::configPath() + QStringLiteral("settings.db"));
        return raw.text(kApplication, key);
    }

    // One folder for the whole run, deleted with the test object. What one test writes is still
    // there for the next unless init() resets it.
    QTemporaryDir m_config;
    // Holds the queued answers and the record of what was asked. It is made anew for each test, so
    // leftover answers cannot reach the next one.
    std::unique_ptr<PageQuestions> m_questions;
    // Made before m_questions and released after it, so lines logged while m_questions is set up
    // or torn down are caught too.
    std::unique_ptr<LineCatcher> m_lines;
};

// Runs once. The folder is redirected before the database is first asked for here, so that the
// tests work in the temporary folder. If a check fails, Qt Test skips the test functions.
void TstSecuritySetup::initTestCase() {
    QVERIFY(m_config.isValid());
    useConfigFolder(m_config.path());
    QVERIFY(SettingsDatabase::instance() != nullptr);
}

void TstSecuritySetup::init() {
    m_lines = std::make_unique<LineCatcher>();
    m_questions = std::make_unique<PageQuestions>();
    // Earlier tests leave values behind: roundTrip() ends with "false" stored, switchOff() with
    // "true" for ClearURLsOnClose. Without the removal nothingStored() would depend on the order
    // of the tests.
    for (const char* key : {"SaveChannelPasswords", "ClearCacheOnClose", "ClearURLsOnClose"})
        SettingsDatabase::instance()->remove(kApplication, QString::fromLatin1(key));
    // Tests such as change() end with an encrypted file. This takes the encryption off without
    // going through the page, and the two checks at the end of init() confirm it.
    PasswordConfigFile::forceWriteKey(QString());
    QSettings* secrets = PasswordConfigFile::settings();
    secrets->setValue(QStringLiteral("Marker/value"), kMarker);
    // QSettings may hold a new value in memory for a while. The sync writes it out now, so that
    // secretsBytes() finds the marker on disk.
    secrets->sync();
    QVERIFY(!PasswordConfigFile::isEncrypted());
    // Proves that the marker can be seen in a plain file. The later checks that it is absent mean
    // something because of this one.
    QVERIFY(secretsBytes().contains(kMarker.toUtf8()));
}

void TstSecuritySetup::cleanup() {
    // Released before the search, so that anything logged during its teardown is searched as well.
    m_questions.reset();
    // No secret in a log line or a Qt message of any case.
    for (const QString& secret : {kFirst, kSecond, kWrong})
        QVERIFY2(!m_lines->anyContains(secret), "a password reached a log line");
    m_lines.reset();
}

void TstSecuritySetup::nothingStored() {
    SecuritySetupDialog page;
    for (QCheckBox* box : {page.saveChannelPasswordsCheckBox, page.masterPasswordCheckBox,
                           page.clearCacheOnCloseCheckBox, page.clearURLsOnCloseCheckBox})
        QVERIFY(!box->isChecked());
    // With no password set there is nothing to change, so the button is closed until the box has
    // been switched on.
    QVERIFY(!page.changeMasterPasswordPushButton->isEnabled());
    QVERIFY(!page.hasChanged());
    QCOMPARE(page.objectName(), QStringLiteral("securitySetupDialog"));
    QCOMPARE(page.name(), QStringLiteral("Security"));
    QCOMPARE(page.description(), QStringLiteral("Configure Security"));
}

// Each row pairs the object name of a box with the key it is stored under. The test finds the box
// by that name, so renaming the widget breaks the row.
void TstSecuritySetup::roundTrip_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("key");
    QTest::newRow("save channel passwords") << "saveChannelPasswordsCheckBox" << "SaveChannelPasswords";
    QTest::newRow("clear cache on exit") << "clearCacheOnCloseCheckBox" << "ClearCacheOnClose";
    QTest::newRow("clear links on exit") << "clearURLsOnCloseCheckBox" << "ClearURLsOnClose";
}

// Follows one box through two pages: switched on and applied in the first, read back and switched
// off in the second. In the channel password row the warning also appears; it is recorded but not
// checked here.
void TstSecuritySetup::roundTrip() {
    QFETCH(QString, control);
    QFETCH(QString, key);
    auto page = std::make_unique<SecuritySetupDialog>();
    auto* box = page->findChild<QCheckBox*>(control);
    QVERIFY(box != nullptr);
    QVERIFY(!box->isChecked());
    box->click();
    QVERIFY(page->hasChanged());
    // A second click returns to the loaded state, and hasChanged() must turn false again. It
    // compares values and does not merely remember that something was clicked.
    box->click();
    QVERIFY(!page->hasChanged());
    box->click();
    page->apply();
    QVERIFY(!page->hasChanged());
    QCOMPARE(stored(key), QStringLiteral("true"));
    // The first page is destroyed before the second is built, so the checked box below can come
    // only from the stored value.
    page.reset();
    SecuritySetupDialog restored;
    QVERIFY(restored.findChild<QCheckBox*>(control)->isChecked());
    QVERIFY(!restored.hasChanged());
    restored.findChild<QCheckBox*>(control)->click();
    restored.apply();
    // Switching off stores the text "false"; the key is not removed.
    QCOMPARE(stored(key), QStringLiteral("false"));
    // No master password came into it.
    QVERIFY(!PasswordConfigFile::isEncrypted());
}

void TstSecuritySetup::saveChannelPasswordsWarnsWhenTurnedOn() {
    SecuritySetupDialog page;
    page.saveChannelPasswordsCheckBox->click();
    QCOMPARE(m_questions->asked, QStringList{kWarningText});
    // The box only warns: the check stays.
    QVERIFY(page.saveChannelPasswordsCheckBox->isChecked());
    // Switching off asks nothing, so the count stays at 1. Switching on again adds a second
    // warning, so the warning is not limited to once per page.
    page.saveChannelPasswordsCheckBox->click();
    QCOMPARE(m_questions->asked.size(), 1);
    page.saveChannelPasswordsCheckBox->click();
    QCOMPARE(m_questions->asked.size(), 2);
    // Restore raises no question.
    page.restore();
    QCOMPARE(m_questions->asked.size(), 2);
}

void TstSecuritySetup::switchOn() {
    SecuritySetupDialog page;
    // Starts as true, so the false expected below also proves that the queued answer ran. change()
    // starts its flag the other way round for the same reason.
    bool currentShown = true;
    // The outer answer notes whether the dialog showed its field for the current password, then
    // lets the inner one type. On a first switch-on that field has to be hidden.
    m_questions->execAnswers << PageQuestions::recordCurrentFieldShown(
        &currentShown, PageQuestions::typePasswords(QString(), kFirst, kFirst));
    page.masterPasswordCheckBox->click();
    QCOMPARE(m_questions->asked, QStringList{QStringLiteral("exec|ChangeMasterPasswordDialog")});
    QVERIFY(!currentShown);
    QVERIFY(page.masterPasswordCheckBox->isChecked());
    QVERIFY(page.changeMasterPasswordPushButton->isEnabled());
    QVERIFY(page.hasChanged());
    // Nothing is written before apply.
    QVERIFY(!PasswordConfigFile::isEncrypted());

    page.apply();
    QVERIFY(!page.hasChanged());
    QVERIFY(PasswordConfigFile::isEncrypted());
    // QVERIFY on a comparison prints the expression when it fails, while QCOMPARE would print both
    // values and so put the password into the test output.
    QVERIFY(PasswordConfigFile::masterPassword() == kFirst);
    const QByteArray bytes = secretsBytes();
    QVERIFY(!bytes.contains(kMarker.toUtf8()));
    // The password must not stand in the file it protects, so its own text is searched for besides
    // the marker.
    QVERIFY(!bytes.contains(kFirst.toUtf8()));
    // The file still reads under the password.
    QVERIFY(PasswordConfigFile::checkMasterPassword());
    QCOMPARE(PasswordConfigFile::settings()->value(QStringLiteral("Marker/value")).toString(), kMarker);
    // Still the one dialog from the click: apply() used the password already entered and asked
    // nothing more.
    QCOMPARE(m_questions->asked.size(), 1);
}

// Three ways to leave the dialog without a usable password. Five characters are refused, while
// kFirst with its 14 is accepted elsewhere. In the last row both entries are long enough, so the
// difference alone is what refuses them.
void TstSecuritySetup::switchOnCancelledOrTooShort_data() {
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("again");
    QTest::newRow("cancelled") << QString() << QString();
    QTest::newRow("five characters") << "12345" << "12345";
    QTest::newRow("entries differ") << kFirst << kSecond;
}

void TstSecuritySetup::switchOnCancelledOrTooShort() {
    QFETCH(QString, fresh);
    QFETCH(QString, again);
    SecuritySetupDialog page;
    // A null entry marks the cancelled row. Nothing is queued then, and the dialog counts as
    // cancelled, though it is still recorded as asked.
    if (!fresh.isNull()) m_questions->execAnswers << PageQuestions::typePasswords(QString(), fresh, again);
    page.masterPasswordCheckBox->click();
    QCOMPARE(m_questions->asked.size(), 1);
    QVERIFY(!page.masterPasswordCheckBox->isChecked());
    QVERIFY(!page.changeMasterPasswordPushButton->isEnabled());
    QVERIFY(!page.hasChanged());
    // Applying after the failed attempt must not encrypt with a half-entered password.
    page.apply();
    QVERIFY(!PasswordConfigFile::isEncrypted());
}

// Changes the password twice on one page and applies once. Only the last one, kFirst + kSecond,
// may end up protecting the file.
void TstSecuritySetup::change() {
    encryptWith(kFirst);
    SecuritySetupDialog page;
    QVERIFY(page.masterPasswordCheckBox->isChecked());
    QVERIFY(page.changeMasterPasswordPushButton->isEnabled());
    QVERIFY(!page.hasChanged());
    bool currentShown = false;
    m_questions->execAnswers << PageQuestions::recordCurrentFieldShown(
        &currentShown, PageQuestions::typePasswords(kFirst, kSecond, kSecond));
    page.changeMasterPasswordPushButton->click();
    QVERIFY(currentShown);
    QVERIFY(page.hasChanged());
    // Two changes before one apply chain: the second asks for the first's.
    m_questions->execAnswers << PageQuestions::typePasswords(kSecond, kFirst + kSecond, kFirst + kSecond);
    // The answer queued for this click gives kSecond as the current password, although the file is
    // still under kFirst. It is accepted because the dialog checks against the pending password.
    page.changeMasterPasswordPushButton->click();
    page.apply();
    QVERIFY(!page.hasChanged());
    QVERIFY(PasswordConfigFile::isEncrypted());
    QVERIFY(PasswordConfigFile::masterPassword() == kFirst + kSecond);
    QVERIFY(!secretsBytes().contains(kMarker.toUtf8()));
}

// The new password is valid and typed the same twice, so the wrong current password is the single
// reason for the refusal.
void TstSecuritySetup::changeNeedsTheCurrentPassword() {
    encryptWith(kFirst);
    const QByteArray before = secretsBytes();
    SecuritySetupDialog page;
    m_questions->execAnswers << PageQuestions::typePasswords(kWrong, kSecond, kSecond);
    page.changeMasterPasswordPushButton->click();
    // The dialog kept OK closed; the box stays checked (a password is set).
    QVERIFY(page.masterPasswordCheckBox->isChecked());
    QVERIFY(!page.hasChanged());
    page.apply();
    QVERIFY(PasswordConfigFile::masterPassword() == kFirst);
    // Byte for byte the same, so applying an unchanged page did not encrypt the file anew with a
    // different result.
    QCOMPARE(secretsBytes(), before);
}

// The value is the OK flag of the password prompt. Both rows supply kWrong; in the cancelled row
// the flag is false, so the text is not judged and no error box follows.
void TstSecuritySetup::switchOffWrongOrCancelled_data() {
    QTest::addColumn<bool>("answered");
    QTest::newRow("wrong password") << true;
    QTest::newRow("cancelled") << false;
}

void TstSecuritySetup::switchOffWrongOrCancelled() {
    QFETCH(bool, answered);
    encryptWith(kFirst);
    const QByteArray before = secretsBytes();
    // Kept for comparison with the value after the refused apply, so the test need not assume how
    // an absent key reads.
    const QString clearCacheBefore = stored(QStringLiteral("ClearCacheOnClose"));
    SecuritySetupDialog page;
    page.masterPasswordCheckBox->click();
    // Unchecking asks nothing by itself. The password is asked for in apply(), when the encryption
    // would really be removed.
    QCOMPARE(m_questions->asked.size(), 0);
    // A second, unrelated edit shows that a refused password stops the whole apply. If other
    // settings were written before the prompt, the stored value would differ below.
    page.clearCacheOnCloseCheckBox->click();
    QVERIFY(page.hasChanged());
    m_questions->textAnswers << PageQuestions::TextAnswer{kWrong, answered};
    page.apply();
    QStringList expected{QStringLiteral("text|Password|Enter master password to remove encryption:")};
    if (answered) expected << QStringLiteral("critical|Invalid password|Invalid master password. Encryption not removed.");
    QCOMPARE(m_questions->asked, expected);
    // The prompt must hide what is typed.
    QCOMPARE(m_questions->echoModes.value(0), QLineEdit::Password);
    // Nothing of the page was applied: the encryption, the file and the
    // other edit stay as they were, and the page can be applied again.
    QVERIFY(PasswordConfigFile::isEncrypted());
    QVERIFY(PasswordConfigFile::masterPassword() == kFirst);
    QCOMPARE(secretsBytes(), before);
    QCOMPARE(stored(QStringLiteral("ClearCacheOnClose")), clearCacheBefore);
    QVERIFY(page.hasChanged());
    QVERIFY(page.clearCacheOnCloseCheckBox->isChecked());
    QVERIFY(!page.masterPasswordCheckBox->isChecked());
}

void TstSecuritySetup::switchOff() {
    encryptWith(kFirst);
    SecuritySetupDialog page;
    page.masterPasswordCheckBox->click();
    // The counterpart to the refused case: with the right password the unrelated edit is stored in
    // the same apply.
    page.clearURLsOnCloseCheckBox->click();
    m_questions->textAnswers << PageQuestions::TextAnswer{kFirst, true};
    page.apply();
    QCOMPARE(m_questions->asked, QStringList{QStringLiteral("text|Password|Enter master password to remove encryption:")});
    QVERIFY(!PasswordConfigFile::isEncrypted());
    QVERIFY(PasswordConfigFile::masterPassword().isEmpty());
    // The marker is readable in the raw bytes again, so the content was written back plain and not
    // just reported as such.
    QVERIFY(secretsBytes().contains(kMarker.toUtf8()));
    QCOMPARE(stored(QStringLiteral("ClearURLsOnClose")), QStringLiteral("true"));
    QVERIFY(!page.hasChanged());
    // The removed password is still pending (apply does not restore), so
    // the change button stays open.
    QVERIFY(page.changeMasterPasswordPushButton->isEnabled());
}

void TstSecuritySetup::switchedOffPasswordComesBackOnRecheck() {
    encryptWith(kFirst);
    SecuritySetupDialog page;
    page.masterPasswordCheckBox->click();
    m_questions->textAnswers << PageQuestions::TextAnswer{kFirst, true};
    page.apply();
    QVERIFY(!PasswordConfigFile::isEncrypted());
    // Forgets the prompt of the switch-off, so the empty lists below speak for the second
    // switch-on alone.
    m_questions->clear();

    // Apply does not restore the page: the removed password is still the
    // pending one, so checking the box again asks nothing and the next
    // apply encrypts under it once more.
    page.masterPasswordCheckBox->click();
    QVERIFY(m_questions->asked.isEmpty());
    QVERIFY(page.masterPasswordCheckBox->isChecked());
    QVERIFY(page.changeMasterPasswordPushButton->isEnabled());
    QVERIFY(page.hasChanged());
    page.apply();
    QVERIFY(m_questions->asked.isEmpty());
    QVERIFY(PasswordConfigFile::isEncrypted());
    QVERIFY(PasswordConfigFile::masterPassword() == kFirst);
    QVERIFY(!page.hasChanged());
}

// A password entered but never applied is given up by unchecking. Checked and unchecked again, the
// page matches the plain file, so there is no change to report or write.
void TstSecuritySetup::setThenUncheckedBeforeApplyWritesNothing() {
    const QByteArray before = secretsBytes();
    SecuritySetupDialog page;
    m_questions->execAnswers << PageQuestions::typePasswords(QString(), kFirst, kFirst);
    page.masterPasswordCheckBox->click();
    page.masterPasswordCheckBox->click();
    QVERIFY(!page.hasChanged());
    page.apply();
    // No question: no password was set yet.
    QCOMPARE(m_questions->asked.size(), 1);
    QVERIFY(!PasswordConfigFile::isEncrypted());
    QCOMPARE(secretsBytes(), before);
}

void TstSecuritySetup::uncheckRecheckIsUnchanged() {
    encryptWith(kFirst);
    SecuritySetupDialog page;
    page.masterPasswordCheckBox->click();
    // Unchecking counts as a change before any password is asked for. Only the second click takes
    // it back.
    QVERIFY(page.hasChanged());
    page.masterPasswordCheckBox->click();
    // The pending password is still the current one: no dialog, no change.
    QVERIFY(m_questions->asked.isEmpty());
    QVERIFY(!page.hasChanged());
}

void TstSecuritySetup::clearChannelPasswords() {
    // Answers the save setting with true for this test, since init() removed the stored one. The
    // empty function at the end takes the override away again.
    ChannelPasswordCache::setSaveSettingForTesting([] { return true; });
    ChannelPasswordCache* cache = ChannelPasswordCache::forServer(7);
    cache->setPassword(3, QStringLiteral("channel-pw"));
    cache->save(QStringLiteral("serverKey="));
    // Makes sure the group is in the file first; otherwise its absence at the end would prove
    // nothing.
    QVERIFY(PasswordConfigFile::settings()->childGroups().contains(QStringLiteral("ChannelPasswords")));
    {
        SecuritySetupDialog page;
        m_questions->questionAnswers << QMessageBox::No;
        page.clearChannelPasswordsPushButton->click();
        QCOMPARE(m_questions->asked.value(0),
                 QStringLiteral("question|Clear Channel Passwords|This will remove all stored channel passwords.\n\n"
                                "Are you sure you want to proceed?"));
        // No is the preselected button, so pressing Enter by accident deletes nothing.
        QCOMPARE(m_questions->questionDefaults.value(0), QMessageBox::No);
        // After No both copies must remain, the one in memory and the one in the file. After Yes
        // both must be gone.
        QVERIFY(cache->contains(3));
        QVERIFY(PasswordConfigFile::settings()->childGroups().contains(QStringLiteral("ChannelPasswords")));
        m_questions->questionAnswers << QMessageBox::Yes;
        page.clearChannelPasswordsPushButton->click();
        // The page is dropped without apply: the removal happened anyway.
    }
    QVERIFY(!cache->contains(3));
    QVERIFY(!PasswordConfigFile::settings()->childGroups().contains(QStringLiteral("ChannelPasswords")));
    // Comes after the last use of the cache pointer, which belongs to the server entry ended here.
    ChannelPasswordCache::destroyForServer(7);
    ChannelPasswordCache::setSaveSettingForTesting({});
}

void TstSecuritySetup::channelPasswordsLeaveTheFileWhileNotSaved() {
    QSettings* secrets = PasswordConfigFile::settings();
    // Written past the cache, as a remnant from a time when saving was on. No box is touched
    // afterwards, so applying with saving switched off is what clears the group.
    secrets->setValue(QStringLiteral("ChannelPasswords/x"), QStringLiteral("y"));
    secrets->sync();
    SecuritySetupDialog page;
    QVERIFY(!page.saveChannelPasswordsCheckBox->isChecked());
    page.apply();
    QVERIFY(!secrets->childGroups().contains(QStringLiteral("ChannelPasswords")));
    // Checks the bytes too, because the group could be gone from QSettings in memory while still
    // in the file.
    QVERIFY(!secretsBytes().contains("ChannelPasswords"));
}

void TstSecuritySetup::clearCacheOpensTheDialog() {
    SecuritySetupDialog page;
    // QPointer turns null when the dialog is destroyed, which is how the last check sees that the
    // page did not keep it.
    QPointer<QDialog> shown;
    m_questions->execAnswers << [&shown](QDialog* dialog) {
        shown = dialog;
        return int(QDialog::Rejected);
    };
    page.clearLocalDataButton->click();
    QCOMPARE(m_questions->asked, QStringList{QStringLiteral("exec|CacheClearer")});
    // Made for one use and gone afterwards.
    QVERIFY(shown.isNull());
}

void TstSecuritySetup::noPasswordInAnyLine() {
    // Every flow once more, with the library's own log lines caught as well.
    encryptWith(kFirst);
    {
        SecuritySetupDialog page;
        // Besides the change, the block runs a refused and a successful switch-off, so the error
        // path is searched for passwords as well.
        m_questions->execAnswers << PageQuestions::typePasswords(kFirst, kSecond, kSecond);
        page.changeMasterPasswordPushButton->click();
        page.apply();
        page.masterPasswordCheckBox->click();
        // One answer for each of the two applies below: the first is refused and leaves the page
        // changed, the second removes the encryption.
        m_questions->textAnswers << PageQuestions::TextAnswer{kWrong, true} << PageQuestions::TextAnswer{kSecond, true};
        page.apply();
        page.apply();
        QVERIFY(!PasswordConfigFile::isEncrypted());
        // Nor in a tool tip of the page.
        for (QWidget* widget : page.findChildren<QWidget*>())
            for (const QString& secret : {kFirst, kSecond, kWrong}) QVERIFY(!widget->toolTip().contains(secret));
    }
    for (const QString& secret : {kFirst, kSecond, kWrong}) {
        QVERIFY(!m_lines->anyContains(secret));
        QVERIFY(!SettingsDatabase::instance()->getValue(kApplication, QStringLiteral("x"), QString()).toString().contains(secret));
    }
    RawDatabase raw(ConfigLocation::configPath() + QStringLiteral("settings.db"));
    QFile db(ConfigLocation::configPath() + QStringLiteral("settings.db"));
    QVERIFY(db.open(QIODevice::ReadOnly));
    // Searches the whole database file and not single keys, so a password stored under an
    // unexpected name would be found too.
    const QByteArray all = db.readAll();
    for (const QString& secret : {kFirst, kSecond, kWrong}) QVERIFY(!all.contains(secret.toUtf8()));
}

// QTEST_MAIN supplies the application object the widgets need. The moc include below it is
// required because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TstSecuritySetup)
#include "tst_securitysetup.moc"
