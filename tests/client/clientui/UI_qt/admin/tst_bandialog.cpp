// The ban dialogs offscreen: the duration arithmetic and pattern
// conversions as tables, the limits of the own maximum ban time, what the
// signals carry, the remembered values and the presets in a real settings
// file.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <climits>

#include "admin/bandialog.h"
#include "banfixture.h"
#include "options/statusmodel.h"
#include "ui_banadddialog.h"
#include "ui_banclientdialog.h"
#include "widgets/singlelinetextedit.h"

namespace {

// Checks the ban dialogs without a server. Static conversions for durations and patterns run from
// data tables; the other tests set the permitted maximum in a BanFixture, construct a dialog,
// change its widgets, click OK and read the emitted signal or the stored settings. The order
// matters: the maximum, the remembered duration and the presets are prepared before the dialog,
// because it reads them while it is built. Signals that Qt sends just for user input are emitted
// by hand, and questions and nested dialogs are answered from queues in the fixture that must be
// filled before the click.
QPushButton* okButton(QDialogButtonBox* box) { return box->button(QDialogButtonBox::Ok); }

// Fills the preset dialog and accepts it.
std::function<int(QDialog*)> savePresetAs(const QString& name, bool withDuration)
{
    // Captures by value, because the function is stored in a queue and runs later, when the Save
    // button opens the dialog; a reference to the name could be dangling by then.
    return [name, withDuration](QDialog* dialog) {
        // The cast is unchecked, so this answer may be queued only for a click that opens the
        // preset dialog.
        auto* save = static_cast<SavePresetDialog*>(dialog);
        save->nameEdit()->setText(name);
        save->durationCheckBox()->setChecked(withDuration);
        // Stands in for the result of exec(), so the caller goes on as if the user had pressed OK.
        return int(QDialog::Accepted);
    };
}

}  // namespace

class TestBanDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row. Renaming one of them alone leaves the test without its table.
    void units_data();
    void units();
    void maxBanTime_data();
    void maxBanTime();
    void patterns_data();
    void patterns();
    void sentPatterns_data();
    void sentPatterns();
    void regularExpressionCheck_data();
    void regularExpressionCheck();

    void unlimitedMaximum();
    void limitedMaximumReplacesRemembered();
    void noPermissionsManagerDisablesOk();
    void maximumButton();
    void editedRuleKeepsItsOwnLength();
    void editedRuleBeyondMaximumSendsShownLength_data();
    void editedRuleBeyondMaximumSendsShownLength();
    void editedRuleShownAsWildcardOrAsReceived();
    void addNeedsUidWithoutPatterns();
    void addSendsConvertedPatterns();
    void clientDialogSignalByDatabaseId();
    void returnInReasonAcceptsOnlyWhenValid();
    void rememberedDurationAndReason();
    void reasonLimit();

    void presetComboAndApply();
    void savePresetWithoutDuration();
    void editedRuleAfterPresetWithoutDurationSendsShownLength();
    void overwriteAwayPresetKeepsKind();
    void hostileTexts();
};

void TestBanDialog::units_data()
{
    // Column names and types must match the QFETCH lines of the test; a mismatch shows up at run
    // time, not when compiling.
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<int>("best");
    QTest::addColumn<qint64>("inBest");
    // The expected unit is the largest one that divides the length without a rest: 86400 is 1 day,
    // while 7200 is no whole day but 2 hours.
    QTest::newRow("days") << qint64(86400) << int(BanDialogBase::Days) << qint64(1);
    QTest::newRow("hours") << qint64(7200) << int(BanDialogBase::Hours) << qint64(2);
    QTest::newRow("minutes") << qint64(120) << int(BanDialogBase::Minutes) << qint64(2);
    // 90 seconds is one and a half minutes, so it stays in seconds and nothing is rounded.
    QTest::newRow("seconds") << qint64(90) << int(BanDialogBase::Seconds) << qint64(90);
    // Zero divides evenly by each unit, so the largest one wins. As a plain number it is not
    // turned into Permanent here.
    QTest::newRow("zero is days") << qint64(0) << int(BanDialogBase::Days) << qint64(0);
    // Both -1 and the largest unsigned 32-bit number mean a ban without end; the count is passed
    // through unchanged for them.
    QTest::newRow("minus one") << qint64(-1) << int(BanDialogBase::Permanent) << qint64(-1);
    QTest::newRow("no end") << qint64(0xFFFFFFFF) << int(BanDialogBase::Permanent) << qint64(0xFFFFFFFF);
    // A large count of the largest unit: 9999 * 86400 = 863913600.
    QTest::newRow("9999 days") << qint64(863913600) << int(BanDialogBase::Days) << qint64(9999);
}

void TestBanDialog::units()
{
    QFETCH(qint64, seconds);
    QFETCH(int, best);
    QFETCH(qint64, inBest);
    QCOMPARE(BanDialogBase::bestUnit(seconds), best);
    QCOMPARE(BanDialogBase::fromSeconds(seconds, best), inBest);
    // Permanent is left out of the way back, since it converts to 0 whatever the count is: -1
    // would return as 0.
    if (best != BanDialogBase::Permanent) QCOMPARE(BanDialogBase::toSeconds(inBest, best), seconds);
    // The count 5 has no effect here, because 0 seconds is how a permanent ban is sent.
    QCOMPARE(BanDialogBase::toSeconds(5, BanDialogBase::Permanent), qint64(0));
}

void TestBanDialog::maxBanTime_data()
{
    QTest::addColumn<int>("permission");
    QTest::addColumn<int>("maximum");
    // Only -1 means no limit. Other negative values lose their sign, as the row with -2 shows.
    QTest::newRow("unlimited") << -1 << -1;
    // Zero stays zero and must not be confused with -1: it is a maximum that permits nothing.
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("limit") << 7200 << 7200;
    QTest::newRow("minus two") << -2 << 2;
    // The positive counterpart of INT_MIN does not fit an int, so negating it would overflow; the
    // result stops at INT_MAX instead.
    QTest::newRow("INT_MIN saturates") << INT_MIN << INT_MAX;
    QTest::newRow("INT_MAX") << INT_MAX << INT_MAX;
}

void TestBanDialog::maxBanTime()
{
    QFETCH(int, permission);
    QFETCH(int, maximum);
    QCOMPARE(BanDialogBase::maxBanTimeFromPermission(permission), maximum);
    BanFixture fixture;
    // Set before the dialog is built, so the same value is checked twice: through the static
    // conversion and through what the dialog read itself.
    fixture.setMaxBanTime(permission);
    BanAddDialog dialog(BanFixture::kHandler, nullptr);
    QCOMPARE(dialog.getMaxBanTime(), maximum);
    // The spin box never takes a maximum below its minimum or above the
    // unit's share of the limit.
    QVERIFY(dialog.form()->banDurationSpinBox->maximum() >= 0);
}

void TestBanDialog::patterns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    QTest::addColumn<QString>("nameRegExp");
    QTest::addColumn<QString>("ipRegExp");
    QTest::newRow("plain") << "abc" << "abc" << "abc" << "abc";
    // One star has three outcomes: plain escaping leaves it alone, a name pattern turns it into
    // "anything", and an address pattern into one or more digits.
    QTest::newRow("star") << "abc*" << "abc*" << "abc.*" << "abc[0-9]+";
    // Digits cannot run across a dot, so each star in an address stands for one number between
    // dots. The literal dots are escaped, or they would match other characters too.
    QTest::newRow("ip") << "10.0.*.*" << "10\\.0\\.*\\.*" << "10\\.0\\..*\\..*" << "10\\.0\\.[0-9]+\\.[0-9]+";
    // The question mark is no wildcard in these dialogs; it is escaped and matches itself.
    QTest::newRow("question mark stays") << "a?b" << "a\\?b" << "a\\?b" << "a\\?b";
    // Holds each character that gets a backslash, the backslash itself included. The star is
    // missing because it is treated differently.
    QTest::newRow("every special") << "\\.[{()}]+?|^$" << "\\\\\\.\\[\\{\\(\\)\\}\\]\\+\\?\\|\\^\\$"
                                   << "\\\\\\.\\[\\{\\(\\)\\}\\]\\+\\?\\|\\^\\$"
                                   << "\\\\\\.\\[\\{\\(\\)\\}\\]\\+\\?\\|\\^\\$";
}

void TestBanDialog::patterns()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QFETCH(QString, nameRegExp);
    QFETCH(QString, ipRegExp);
    QCOMPARE(BanAddDialog::escapeRegExp(text), escaped);
    QCOMPARE(BanAddDialog::wildcardToRegExpName(text), nameRegExp);
    QCOMPARE(BanAddDialog::wildcardToRegExpIp(text), ipRegExp);
    // Without backslashes in the text the wildcard forms come back.
    if (!text.contains(QLatin1Char('\\'))) {
        // Converting back has to undo both steps: ".*" becomes a star again and "\." a dot. This
        // is how an existing rule can be shown in the form the user would type.
        QCOMPARE(BanAddDialog::regExpToWildcardName(nameRegExp), text);
        // For example "10\.0\.[0-9]+\.[0-9]+" returns as "10.0.*.*".
        QCOMPARE(BanAddDialog::regExpToWildcardIp(ipRegExp), text);
    }
}

void TestBanDialog::sentPatterns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("interpretation");
    QTest::addColumn<bool>("ip");
    QTest::addColumn<QString>("sent");
    // The flag for addresses decides what a wildcard star becomes, as this row and the next show.
    QTest::newRow("wildcard name") << "abc*" << int(BanAddDialog::Wildcard) << false << "abc.*";
    QTest::newRow("wildcard ip") << "10.0.*.*" << int(BanAddDialog::Wildcard) << true << "10\\.0\\.[0-9]+\\.[0-9]+";
    // In a fixed string the star is an ordinary character and gets its backslash as well, which
    // escapeRegExp alone does not do.
    QTest::newRow("fixed name") << "a.b*" << int(BanAddDialog::FixedString) << false << "a\\.b\\*";
    QTest::newRow("fixed ip") << "1.2.*" << int(BanAddDialog::FixedString) << true << "1\\.2\\.\\*";
    // A regular expression goes out untouched; escaping it would turn the class into literal
    // brackets.
    QTest::newRow("regexp as typed") << "a[bc]" << int(BanAddDialog::RegularExpression) << false << "a[bc]";
}

void TestBanDialog::sentPatterns()
{
    QFETCH(QString, text);
    QFETCH(int, interpretation);
    QFETCH(bool, ip);
    QFETCH(QString, sent);
    QCOMPARE(BanAddDialog::sentPattern(text, interpretation, ip), sent);
}

void TestBanDialog::regularExpressionCheck_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("open group") << "abc(" << false;
    // Look-behind is valid in the Perl-compatible syntax and must not be refused.
    QTest::newRow("look-behind") << "(?<=a)b" << true;
    QTest::newRow("class") << "a[bc]" << true;
    QTest::newRow("open class") << "a[bc" << false;
}

void TestBanDialog::regularExpressionCheck()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    BanFixture fixture;
    // Without a limit the duration cannot disable OK, so the button tells about the pattern alone.
    fixture.setMaxBanTime(-1);
    BanAddDialog dialog(BanFixture::kHandler, nullptr);
    Ui::BanAddDialog* ui = dialog.form();
    // The type is chosen before the text, because in add mode changing the type empties the name.
    ui->banTypeComboBox->setCurrentIndex(BanAddDialog::RegularExpression);
    ui->banNameLineEdit->setText(name);
    // setText() does not send textEdited, which Qt keeps for typing. The test sends it itself to
    // start the check of the pattern.
    emit ui->banNameLineEdit->textEdited(name);
    QCOMPARE(okButton(ui->buttonBox)->isEnabled(), valid);
    // The warning colour and the state of OK must agree: a valid pattern leaves the style sheet
    // empty, an invalid one fills it. The address field must stay unmarked, since only the name is
    // wrong.
    QCOMPARE(ui->banNameLineEdit->styleSheet().isEmpty(), valid);
    QVERIFY(ui->banIpLineEdit->styleSheet().isEmpty());
    // Wildcard takes any text; in add mode the change empties the name.
    ui->banTypeComboBox->setCurrentIndex(BanAddDialog::Wildcard);
    QVERIFY(ui->banNameLineEdit->text().isEmpty());
    ui->banNameLineEdit->setText(name);
    emit ui->banNameLineEdit->textEdited(name);
    // Even "abc(" is accepted now, because its special characters are escaped when a wildcard is
    // converted.
    QVERIFY(okButton(ui->buttonBox)->isEnabled());
    QVERIFY(ui->banNameLineEdit->styleSheet().isEmpty());
}

void TestBanDialog::unlimitedMaximum()
{
    BanFixture fixture;
    fixture.setMaxBanTime(-1);
    // The unique id gives the rule something to match, so OK does not stay disabled for lack of a
    // pattern.
    BanAddDialog dialog(BanFixture::kHandler, nullptr, QStringLiteral("uid="));
    Ui::BanAddDialog* ui = dialog.form();
    // Nothing remembered and no limit: permanent.
    QCOMPARE(ui->banDurationComboBox->currentIndex(), int(BanDialogBase::Permanent));
    QVERIFY(!ui->banDurationSpinBox->isEnabled());
    QVERIFY(okButton(ui->buttonBox)->isEnabled());
    // Relies on the units being consecutive numbers that are also the rows of the combo box, with
    // Seconds first and Permanent last.
    for (int unit = BanDialogBase::Seconds; unit <= BanDialogBase::Permanent; ++unit) {
        ui->banDurationComboBox->setCurrentIndex(unit);
        // With no limit to divide, the count may go up to the general maximum in each unit.
        QCOMPARE(ui->banDurationSpinBox->maximum(), BanDialogBase::kMaxCount);
        QCOMPARE(ui->banDurationSpinBox->isEnabled(), unit != BanDialogBase::Permanent);
    }
    ui->banDurationComboBox->setCurrentIndex(BanDialogBase::Minutes);
    ui->banDurationSpinBox->setValue(0);
    QVERIFY(okButton(ui->buttonBox)->isEnabled());  // 0 seconds is permanent, allowed here
    // The arguments of banAdded are read by position: 0 rule id, 1 address, 2 name, 3 unique id, 4
    // seconds, 5 reason.
    QSignalSpy added(&dialog, &BanAddDialog::banAdded);
    ui->banDurationComboBox->setCurrentIndex(BanDialogBase::Permanent);
    okButton(ui->buttonBox)->click();
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.at(0).at(3).toString(), QStringLiteral("uid="));
    // Permanent goes out as 0 seconds.
    QCOMPARE(added.at(0).at(4).toULongLong(), 0ULL);
}

void TestBanDialog::limitedMaximumReplacesRemembered()
{
    BanFixture fixture;
    fixture.setMaxBanTime(7200);
    // Stored before the dialog is built. 3 hours are 10800 seconds and exceed the limit of 7200,
    // so the dialog must offer the limit, 2 hours, instead.
    BanDialogBase::saveLastDuration(3, BanDialogBase::Hours);
    BanClientDialog dialog(nullptr, 5, QStringLiteral("Bob"), QStringLiteral("uid="), 0, nullptr);
    Ui::BanClientDialog* ui = dialog.form();
    QCOMPARE(ui->banDurationComboBox->currentIndex(), int(BanDialogBase::Hours));
    QCOMPARE(ui->banDurationSpinBox->value(), 2);
    QCOMPARE(ui->banDurationSpinBox->maximum(), 2);
    QVERIFY(okButton(ui->buttonBox)->isEnabled());
    ui->banDurationComboBox->setCurrentIndex(BanDialogBase::Seconds);
    // The spin box maximum is the limit divided by the unit: 7200 in seconds, but 2 in hours.
    QCOMPARE(ui->banDurationSpinBox->maximum(), 7200);
    ui->banDurationComboBox->setCurrentIndex(BanDialogBase::Permanent);
    // A ban without end is longer than a finite limit, so it cannot be sent, and both duration
    // fields turn red to show why.
    QVERIFY(!okButton(ui->buttonBox)->isEnabled());
    QCOMPARE(ui->banDurationSpinBox->styleSheet(), QStringLiteral("background:red;"));
    QCOMPARE(ui->banDurationComboBox->styleSheet(), QStringLiteral("background:red;"));
    // A remembered duration within the limit stays.
    BanDialogBase::saveLastDuration(90, BanDialogBase::Minutes);
    BanClientDialog second(nullptr, 5, QStringLiteral("Bob"), QStringLiteral("uid="), 0, nullptr);
    QCOMPARE(second.form()->banDurationComboBox->currentIndex(), int(BanDialogBase::Minutes));
    QCOMPARE(second.form()->banDurationSpinBox->value(), 90);
}

void TestBanDialog::noPermissionsManagerDisablesOk()
{
    BanFixture fixture;
    // No permissions manager exists for this handler. The unique id is passed so that an empty
    // rule cannot be what disables OK.
    BanAddDialog dialog(BanFixture::kHandler + 1, nullptr, QStringLiteral("uid="));
    // An unknown maximum counts as 0 and not as unlimited, so a missing manager grants no right to
    // ban.
    QCOMPARE(dialog.maxBanTime(), 0);
    QVERIFY(!okButton(dialog.form()->buttonBox)->isEnabled());
}

void TestBanDialog::maximumButton()
{
    BanFixture fixture;
    fixture.setMaxBanTime(90);
    BanAddDialog dialog(BanFixture::kHandler, nullptr, QStringLiteral("uid="));
    Ui::BanAddDialog* ui = dialog.form();
    // Starts from a duration that is neither of the expected results, so each click must really
    // change the fields.
    ui->banDurationComboBox->setCurrentIndex(BanDialogBase::Seconds);
    ui->banDurationSpinBox->setValue(10);
    fixture.setMaxBanTime(-1);  // read again on the button
    ui->maxButton->click();
    QCOMPARE(ui->banDurationComboBox->currentIndex(), int(BanDialogBase::Permanent));
    QCOMPARE(ui->banDurationSpinBox->value(), 0);
    fixture.setMaxBanTime(172800);
    ui->maxButton->click();
    // 172800 seconds make 2 whole days, and the largest fitting unit is chosen.
    QCOMPARE(ui->banDurationComboBox->currentIndex(), int(BanDialogBase::Days));
    QCOMPARE(ui->banDurationSpinBox->value(), 2);
}

void TestBanDialog::editedRuleKeepsItsOwnLength()
{
    BanFixture fixture;
    fixture.setMaxBanTime(-1);
    {
        // 20001 seconds do not fit the spin box; untouched, they are sent.
        BanAddDialog dialog(BanFixture::kHandler, 12, QString(), QStringLiteral("abc.*"), QString(), QStringLiteral("r"),
                            20001, QStringLiteral("abc.*"), nullptr);
        Ui::BanAddDialog* ui = dialog.form();
        // 20001 is no multiple of 60, so no larger unit can show it exactly.
        QCOMPARE(ui->banDurationComboBox->currentIndex(), int(BanDialogBase::Seconds));
        // The spin box stops at its own maximum. The shown number is therefore not the rule's
        // length, and the dialog has to keep the original beside it.
        QCOMPARE(ui->banDurationSpinBox->value(), BanDialogBase::kMaxCount);
        QSignalSpy added(&dialog, &BanAddDialog::banAdded);
        okButton(ui->buttonBox)->click();
        QCOMPARE(added.size(), 1);
        // The rule's id travels with the signal, so the receiver can tell an edit from a new rule,
        // which carries 0.
        QCOMPARE(added.at(0).at(0).toULongLong(), 12ULL);
        // Opening a rule and pressing OK must not shorten it to what the spin box could show.
        QCOMPARE(added.at(0).at(4).toULongLong(), 20001ULL);
    }
    {
        // Changed by the user, the shown count is what goes out.
        BanAddDialog dialog(BanFixture::kHandler, 12, QString(), QStringLiteral("abc.*"), QString(), QStringLiteral("r"),
                            20001, QStringLiteral("abc.*"), nullptr);
        QSignalSpy added(&dialog, &BanAddDialog::banAdded);
        // Changing the count gives up the kept length, so 100 is sent and not 20001.
        dialog.form()->banDurationSpinBox->setValue(100);
        okButton(dialog.form()->buttonBox)->click();
        QCOMPARE(added.at(0).at(4).toULongLong(), 100ULL);
    }
    {
        // A length no spin box shows, from a hostile list: no overflow, and
        // untouched it goes back as it came.
        const uint64 huge = std::numeric_limits<uint64>::max();
        BanAddDialog dialog(BanFixture::kHandler, 13, QString(), QStringLiteral("x"), QString(), QString(), huge,
                            QStringLiteral("x"), nullptr);
        QSignalSpy added(&dialog, &BanAddDialog::banAdded);
        // The length does not fit a signed 64-bit number either, so a careless conversion could
        // turn it negative or wrap it.
        QVERIFY(dialog.form()->banDurationSpinBox->value() <= BanDialogBase::kMaxCount);
        okButton(dialog.form()->buttonBox)->click();
        QCOMPARE(added.at(0).at(4).toULongLong(), huge);
    }
}

void TestBanDialog::editedRuleBeyondMaximumSendsShownLength_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<qulonglong>("rule");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("count");
    QTest::addColumn<qulonglong>("sent");
    // The unit follows the rule's own length and the count is cut to the limit's share in that
    // unit: 10800 seconds are 3 hours, of which 7200 seconds permit 2.
    QTest::newRow("3 hours under 7200 s: 2 hours shown and sent")
        << 7200 << 10800ULL << int(BanDialogBase::Hours) << 2 << 7200ULL;
    // 7201 fits no unit above seconds, so the cut length appears as 7200 seconds and not as 2
    // hours.
    QTest::newRow("one second over: the maximum in seconds")
        << 7200 << 7201ULL << int(BanDialogBase::Seconds) << 7200 << 7200ULL;
    QTest::newRow("4 days under 2 days") << 172800 << 345600ULL << int(BanDialogBase::Days) << 2 << 172800ULL;
    QTest::newRow("within the maximum: as it came") << 7200 << 5400ULL << int(BanDialogBase::Minutes) << 90 << 5400ULL;
    // The limit is inclusive: a rule exactly as long as the maximum is not cut.
    QTest::newRow("the maximum itself: as it came") << 7200 << 7200ULL << int(BanDialogBase::Hours) << 2 << 7200ULL;
}

// Untouched, an edited rule longer than the user's maximum goes out with
// the length the dialog shows, never with the longer one it came with.
void TestBanDialog::editedRuleBeyondMaximumSendsShownLength()
{
    QFETCH(int, maximum);
    QFETCH(qulonglong, rule);
    QFETCH(int, unit);
    QFETCH(int, count);
    QFETCH(qulonglong, sent);
    BanFixture fixture;
    // Must come before the dialog, which compares the rule with the maximum when it fills its
    // fields.
    fixture.setMaxBanTime(maximum);
    BanAddDialog dialog(BanFixture::kHandler, 21, QString(), QStringLiteral("abc.*"), QString(), QStringLiteral("r"),
                        rule, QStringLiteral("abc.*"), nullptr);
    Ui::BanAddDialog* ui = dialog.form();
    QCOMPARE(ui->banDurationComboBox->currentIndex(), unit);
    QCOMPARE(ui->banDurationSpinBox->value(), count);
    // The length was cut to a permitted one, so the rule can be sent without touching the
    // duration.
    QVERIFY(okButton(ui->buttonBox)->isEnabled());
    QSignalSpy added(&dialog, &BanAddDialog::banAdded);
    okButton(ui->buttonBox)->click();
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.at(0).at(4).toULongLong(), quint64(sent));
}

void TestBanDialog::editedRuleShownAsWildcardOrAsReceived()
{
    BanFixture fixture;
    fixture.setMaxBanTime(-1);
    BanAddDialog wild(BanFixture::kHandler, 1, QString(), QStringLiteral("abc.*"), QString(), QString(), 60,
                      QStringLiteral("abc.*"), nullptr);
    // "abc.*" can be written as a wildcard without loss, so the friendlier form is chosen.
    QCOMPARE(wild.form()->banTypeComboBox->currentIndex(), int(BanAddDialog::Wildcard));
    QCOMPARE(wild.form()->banNameLineEdit->text(), QStringLiteral("abc*"));
    QCOMPARE(wild.windowTitle(), QStringLiteral("Edit Ban"));
    // 60 seconds appear as 1 minute, by the same choice of unit as in the table of units.
    QCOMPARE(wild.form()->banDurationComboBox->currentIndex(), int(BanDialogBase::Minutes));
    QCOMPARE(wild.form()->banDurationSpinBox->value(), 1);

    // Decoded "A" shown elsewhere; the regular expression shows the raw text.
    BanAddDialog regexp(BanFixture::kHandler, 2, QStringLiteral("1.2.3.4"), QStringLiteral("a[bc]A"), QString(),
                        QString(), 0, QStringLiteral("a[bc]&#65;"), nullptr);
    // A character class has no wildcard form, so the rule falls back to a regular expression.
    QCOMPARE(regexp.form()->banTypeComboBox->currentIndex(), int(BanAddDialog::RegularExpression));
    QCOMPARE(regexp.form()->banNameLineEdit->text(), QStringLiteral("a[bc]&#65;"));
    QCOMPARE(regexp.form()->banIpLineEdit->text(), QStringLiteral("1.2.3.4"));
    // While editing, a change of type does not empty the name as it does when adding; it switches
    // from the raw text to the decoded one.
    regexp.form()->banTypeComboBox->setCurrentIndex(BanAddDialog::FixedString);
    QCOMPARE(regexp.form()->banNameLineEdit->text(), QStringLiteral("a[bc]A"));
}

void TestBanDialog::addNeedsUidWithoutPatterns()
{
    BanFixture fixture;
    fixture.setMaxBanTime(-1);
    BanAddDialog dialog(BanFixture::kHandler, nullptr);
    Ui::BanAddDialog* ui = dialog.form();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Add Ban"));
    // A rule that matches nobody may not be sent, even by a user without a time limit.
    QVERIFY(!okButton(ui->buttonBox)->isEnabled());
    ui->banUniqueIDLineEdit->setText(QStringLiteral("u"));
    emit ui->banUniqueIDLineEdit->textEdited(QStringLiteral("u"));
    QVERIFY(okButton(ui->buttonBox)->isEnabled());
    // The id is removed before the address is entered, so the address pattern alone must keep OK
    // enabled.
    ui->banUniqueIDLineEdit->clear();
    ui->banIpLineEdit->setText(QStringLiteral("1.*"));
    // clear() and setText() send no textEdited; this signal makes the dialog look at its fields
    // again.
    emit ui->banIpLineEdit->textEdited(QStringLiteral("1.*"));
    QVERIFY(okButton(ui->buttonBox)->isEnabled());
}

void TestBanDialog::addSendsConvertedPatterns()
{
    BanFixture fixture;
    fixture.setMaxBanTime(-1);
    BanAddDialog dialog(BanFixture::kHandler, nullptr);
    Ui::BanAddDialog* ui = dialog.form();
    // The type is left as it is on opening, and the stars come out converted below, so a new rule
    // starts as a wildcard.
    ui->banIpLineEdit->setText(QStringLiteral("10.0.*.*"));
    ui->banNameLineEdit->setText(QStringLiteral("B*"));
    ui->banReasonTextEdit->setPlainText(QStringLiteral("spam"));
    ui->banDurationComboBox->setCurrentIndex(BanDialogBase::Hours);
    ui->banDurationSpinBox->setValue(2);
    QSignalSpy added(&dialog, &BanAddDialog::banAdded);
    // click() does nothing on a disabled button. OK starts out disabled in an empty add dialog, so
    // the one signal also proves that the values set above enabled it.
    okButton(ui->buttonBox)->click();
    QCOMPARE(added.size(), 1);
    const QList<QVariant> args = added.at(0);
    QCOMPARE(args.at(0).toULongLong(), 0ULL);
    QCOMPARE(args.at(1).toString(), QStringLiteral("10\\.0\\.[0-9]+\\.[0-9]+"));
    QCOMPARE(args.at(2).toString(), QStringLiteral("B.*"));
    // 2 hours are sent as 2 * 3600 = 7200 seconds; the receiver never sees the unit.
    QCOMPARE(args.at(4).toULongLong(), 7200ULL);
    QCOMPARE(args.at(5).toString(), QStringLiteral("spam"));
    // The add dialog remembers the duration, never the reason.
    QCOMPARE(fixture.db()->getValue(QStringLiteral("Misc"), QStringLiteral("LastBanIndex")).toInt(), 2);
    // The two stored numbers are equal by chance: the one above is the row of Hours in the unit
    // list, this one the count.
    QCOMPARE(fixture.db()->getValue(QStringLiteral("Misc"), QStringLiteral("LastBanTime")).toInt(), 2);
    QVERIFY(!fixture.db()->exists(QStringLiteral("Misc"), QStringLiteral("LastBanReason")));
}

void TestBanDialog::clientDialogSignalByDatabaseId()
{
    BanFixture fixture;
    fixture.setMaxBanTime(-1);
    // The database id decides which signal is sent: 0 means none is known and the client is banned
    // directly, another value bans by that id. Exactly one of the two may be sent.
    for (uint64 dbid : {uint64(0), uint64(44)}) {
        // Created on the heap because this dialog deletes itself when closed; an object on the
        // stack would be destroyed twice.
        auto* dialog = new BanClientDialog(nullptr, 0, QStringLiteral("Bob"), QStringLiteral("uidB"), dbid, nullptr);
        // Kept beside the plain pointer to notice the deletion. The plain pointer must not be used
        // once the event loop has run after the click.
        QPointer<BanClientDialog> guard(dialog);
        QSignalSpy byClient(dialog, &BanClientDialog::banClient);
        QSignalSpy byDatabase(dialog, &BanClientDialog::banClientByDBID);
        dialog->form()->banDurationComboBox->setCurrentIndex(BanDialogBase::Minutes);
        dialog->form()->banDurationSpinBox->setValue(5);
        okButton(dialog->form()->buttonBox)->click();
        QCOMPARE(byClient.size(), dbid == 0 ? 1 : 0);
        QCOMPARE(byDatabase.size(), dbid == 0 ? 0 : 1);
        if (dbid == 0) {
            QCOMPARE(byClient.at(0).at(1).toString(), QStringLiteral("Bob"));
            QCOMPARE(byClient.at(0).at(2).toString(), QStringLiteral("uidB"));
            // 5 minutes are 300 seconds. The same length sits at position 3 here and at position 2
            // in the signal by database id.
            QCOMPARE(byClient.at(0).at(3).toULongLong(), 300ULL);
        } else {
            QCOMPARE(byDatabase.at(0).at(0).toULongLong(), 44ULL);
            QCOMPARE(byDatabase.at(0).at(2).toULongLong(), 300ULL);
        }
        QTRY_VERIFY(guard.isNull());  // deletes itself on close
    }
}

void TestBanDialog::returnInReasonAcceptsOnlyWhenValid()
{
    BanFixture fixture;
    fixture.setMaxBanTime(60);
    BanClientDialog dialog(nullptr, 3, QStringLiteral("Bob"), QStringLiteral("u"), 0, nullptr);
    // This dialog lives on the stack, so closing it must not delete it.
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    QSignalSpy banned(&dialog, &BanClientDialog::banClient);
    dialog.form()->banDurationComboBox->setCurrentIndex(BanDialogBase::Permanent);
    QVERIFY(!okButton(dialog.form()->buttonBox)->isEnabled());
    // Return in the reason field is a second way to accept and has to respect the disabled OK
    // button; otherwise it would send a ban longer than permitted.
    emit dialog.form()->banReasonTextEdit->returnPressed();
    QCOMPARE(banned.size(), 0);
    dialog.form()->banDurationComboBox->setCurrentIndex(BanDialogBase::Seconds);
    dialog.form()->banDurationSpinBox->setValue(30);
    emit dialog.form()->banReasonTextEdit->returnPressed();
    // The spy counts from the start of the test, so 1 means that just the second Return banned.
    QCOMPARE(banned.size(), 1);
}

void TestBanDialog::rememberedDurationAndReason()
{
    BanFixture fixture;
    fixture.setMaxBanTime(-1);
    {
        // The inner scope destroys the first dialog before the next one is built, so the values
        // can travel only through the settings.
        BanClientDialog dialog(nullptr, 3, QStringLiteral("Bob"), QStringLiteral("u"), 0, nullptr);
        dialog.setAttribute(Qt::WA_DeleteOnClose, false);
        // Nothing was remembered yet, which makes the text found in the second dialog the one
        // stored by the first.
        QVERIFY(dialog.form()->banReasonTextEdit->toPlainText().isEmpty());
        dialog.form()->banReasonTextEdit->setPlainText(QStringLiteral("flooding"));
        dialog.form()->banDurationComboBox->setCurrentIndex(BanDialogBase::Days);
        dialog.form()->banDurationSpinBox->setValue(3);
        okButton(dialog.form()->buttonBox)->click();
    }
    QCOMPARE(fixture.db()->getValue(QStringLiteral("Misc"), QStringLiteral("LastBanReason")).toString(),
             QStringLiteral("flooding"));
    BanClientDialog again(nullptr, 3, QStringLiteral("Bob"), QStringLiteral("u"), 0, nullptr);
    QCOMPARE(again.form()->banDurationComboBox->currentIndex(), int(BanDialogBase::Days));
    QCOMPARE(again.form()->banDurationSpinBox->value(), 3);
    QCOMPARE(again.form()->banReasonTextEdit->toPlainText(), QStringLiteral("flooding"));
    // The proposed reason is selected, so typing replaces it at once.
    QVERIFY(again.form()->banReasonTextEdit->textCursor().hasSelection());
    // Permanent is remembered with count 0.
    BanDialogBase::saveLastDuration(7, BanDialogBase::Permanent);
    QCOMPARE(fixture.db()->getValue(QStringLiteral("Misc"), QStringLiteral("LastBanTime")).toInt(), 0);
    // A stored unit out of range or a negative count is no duration.
    fixture.db()->setValue(QStringLiteral("Misc"), QStringLiteral("LastBanIndex"), 99);
    // Written straight to the settings, past saveLastDuration, as a damaged file would hold them.
    // The dialog must not use 99 as a row of its combo box.
    fixture.db()->setValue(QStringLiteral("Misc"), QStringLiteral("LastBanTime"), -5);
    BanClientDialog hostile(nullptr, 3, QStringLiteral("Bob"), QStringLiteral("u"), 0, nullptr);
    // Without a usable duration and without a limit the dialog starts as if nothing was
    // remembered.
    QCOMPARE(hostile.form()->banDurationComboBox->currentIndex(), int(BanDialogBase::Permanent));
}

void TestBanDialog::reasonLimit()
{
    BanFixture fixture;
    fixture.setMaxBanTime(-1);
    BanClientDialog dialog(nullptr, 3, QStringLiteral("Bob"), QStringLiteral("u"), 0, nullptr);
    QCOMPARE(dialog.form()->banReasonTextEdit->maxLength(), BanDialogBase::kReasonLimit);
    // About a million characters set by the program and not typed, since a limit on typing alone
    // would not stop them.
    dialog.form()->banReasonTextEdit->setPlainText(QString(1 << 20, QLatin1Char('x')));
    // The limit counts UTF-8 bytes. A text of other than ASCII characters reaches it with fewer
    // characters.
    QVERIFY(dialog.form()->banReasonTextEdit->toPlainText().toUtf8().size() <= BanDialogBase::kReasonLimit);
}

void TestBanDialog::presetComboAndApply()
{
    BanFixture fixture;
    fixture.setMaxBanTime(-1);
    {
        BanAddDialog empty(BanFixture::kHandler, nullptr);
        // With no presets the list still has its neutral entry, so there is always a row to
        // select.
        QCOMPARE(empty.form()->presetComboBox->count(), 1);
        QCOMPARE(empty.form()->presetComboBox->currentText(), QStringLiteral("<None>"));
    }
    StatusModel store(false, nullptr, 255);
    store.loadPresets();
    // The arguments are name, message, kind, unit and count. Kind 1 is a ban preset, kind 0 an
    // away preset; unit -1 says that no duration is stored.
    store.addPreset(QStringLiteral("spam"), QStringLiteral("spamming"), 1, BanDialogBase::Hours, 5);
    store.addPreset(QStringLiteral("1st"), QStringLiteral("first"), 1, BanDialogBase::Minutes, 9);
    store.addPreset(QStringLiteral("away"), QStringLiteral("out"), 0, -1, 0);
    // Saved before the dialog is built, because its combo box is filled from the stored presets.
    QVERIFY(store.savePresets());

    BanDialogBase::saveLastDuration(4, BanDialogBase::Days);
    BanAddDialog dialog(BanFixture::kHandler, nullptr);
    QComboBox* presets = dialog.form()->presetComboBox;
    // Ban presets only, case-insensitive order with "<None>" among them.
    QStringList texts;
    for (int i = 0; i < presets->count(); ++i) texts << presets->itemText(i);
    // "<" sorts after digits and before letters, which puts "<None>" in row 1. Code that takes row
    // 0 for "no preset" would be wrong with this list.
    QCOMPARE(texts, (QStringList{QStringLiteral("1st"), QStringLiteral("<None>"), QStringLiteral("spam")}));
    QCOMPARE(presets->currentText(), QStringLiteral("<None>"));

    presets->setCurrentIndex(2);
    // Changing the index from the program does not send activated, which Qt keeps for a choice by
    // the user, so the test sends it itself.
    emit presets->activated(2);
    QCOMPARE(dialog.form()->banDurationComboBox->currentIndex(), int(BanDialogBase::Hours));
    QCOMPARE(dialog.form()->banDurationSpinBox->value(), 5);
    QCOMPARE(dialog.form()->banReasonTextEdit->toPlainText(), QStringLiteral("spamming"));
    // Row 0 restores the remembered duration but still sets its reason.
    presets->setCurrentIndex(0);
    emit presets->activated(0);
    QCOMPARE(dialog.form()->banDurationComboBox->currentIndex(), int(BanDialogBase::Days));
    QCOMPARE(dialog.form()->banDurationSpinBox->value(), 4);
    QCOMPARE(dialog.form()->banReasonTextEdit->toPlainText(), QStringLiteral("first"));
    presets->setCurrentIndex(1);
    emit presets->activated(1);
    // Choosing "<None>" clears the reason left by the preset before it.
    QVERIFY(dialog.form()->banReasonTextEdit->toPlainText().isEmpty());
}

void TestBanDialog::savePresetWithoutDuration()
{
    BanFixture fixture;
    fixture.setMaxBanTime(-1);
    BanAddDialog dialog(BanFixture::kHandler, nullptr);
    dialog.form()->banReasonTextEdit->setPlainText(QStringLiteral("noise"));
    dialog.form()->banDurationComboBox->setCurrentIndex(BanDialogBase::Minutes);
    dialog.form()->banDurationSpinBox->setValue(3);
    // Cancel and an empty name save nothing.
    fixture.questions.execAnswers << [](QDialog*) { return int(QDialog::Rejected); } << savePresetAs(QString(), true);
    dialog.form()->saveButton->click();
    dialog.form()->saveButton->click();
    // Reading a name that was not stored gives a record with an empty message.
    QVERIFY(!StatusModel::readPreset(QStringLiteral("noise")).message.size());

    fixture.questions.execAnswers << savePresetAs(QStringLiteral("quiet"), false);
    dialog.form()->saveButton->click();
    const StatusPreset stored = StatusModel::readPreset(QStringLiteral("quiet"));
    QCOMPARE(stored.message, QStringLiteral("noise"));
    QCOMPARE(stored.type, 1);
    // The dialog shows 3 minutes, but the box for the duration was not checked, so the preset
    // holds -1 and 0 instead.
    QCOMPARE(stored.index, -1);
    QCOMPARE(stored.time, 0);
    // The saved preset is in the list at once and selected, without the dialog being opened again.
    QCOMPARE(dialog.form()->presetComboBox->currentText(), QStringLiteral("quiet"));

    // Saving again proposes the current name and asks to overwrite;
    // declining keeps the record.
    fixture.questions.execAnswers << [](QDialog* d) {
        const QString proposed = static_cast<SavePresetDialog*>(d)->name();
        // Checks the proposed name inside the answer: a wrong proposal rejects the dialog, the
        // overwrite question never comes, and the comparison below fails.
        return proposed == QStringLiteral("quiet") ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    fixture.questions.questionAnswers << QMessageBox::Cancel;
    // The reason differs from the stored one, so an overwrite despite Cancel would be seen.
    dialog.form()->banReasonTextEdit->setPlainText(QStringLiteral("changed"));
    dialog.form()->saveButton->click();
    QVERIFY(fixture.questions.asked.last().startsWith(
        QStringLiteral("question|Save Preset|This will overwrite your preset quiet.")));
    // A plain question: the box picks its own default (Ok), as the away
    // dialog's overwrite question does.
    QCOMPARE(fixture.questions.defaultButtons.last(), QMessageBox::NoButton);
    QCOMPARE(StatusModel::readPreset(QStringLiteral("quiet")).message, QStringLiteral("noise"));
}

// Saving a preset without its duration resets the duration fields to the
// remembered length: what OK then sends for an edited rule, and what it
// remembers, is the length shown, not the rule's own.
void TestBanDialog::editedRuleAfterPresetWithoutDurationSendsShownLength()
{
    BanFixture fixture;
    fixture.setMaxBanTime(-1);
    // Differs from the rule's own 600 seconds in both unit and count, so the two lengths cannot be
    // mistaken for each other.
    BanDialogBase::saveLastDuration(2, BanDialogBase::Hours);
    BanAddDialog dialog(BanFixture::kHandler, 12, QString(), QStringLiteral("abc.*"), QString(), QStringLiteral("r"),
                        600, QStringLiteral("abc.*"), nullptr);
    Ui::BanAddDialog* ui = dialog.form();
    QCOMPARE(ui->banDurationComboBox->currentIndex(), int(BanDialogBase::Minutes));
    QCOMPARE(ui->banDurationSpinBox->value(), 10);
    fixture.questions.execAnswers << savePresetAs(QStringLiteral("plain"), false);
    // Saving reloads the preset list and sets the duration again, though the user never touched
    // it. The length kept for the untouched rule has to be given up here.
    ui->saveButton->click();
    QCOMPARE(StatusModel::readPreset(QStringLiteral("plain")).index, -1);
    QCOMPARE(ui->banDurationComboBox->currentIndex(), int(BanDialogBase::Hours));
    QCOMPARE(ui->banDurationSpinBox->value(), 2);
    QSignalSpy added(&dialog, &BanAddDialog::banAdded);
    okButton(ui->buttonBox)->click();
    QCOMPARE(added.size(), 1);
    // 2 hours are 7200 seconds; 600 would mean that the rule's hidden length was sent.
    QCOMPARE(added.at(0).at(4).toULongLong(), 7200ULL);
    // The remembered count is 2 and not the 10 minutes the rule came with.
    QCOMPARE(fixture.db()->getValue(QStringLiteral("Misc"), QStringLiteral("LastBanTime")).toInt(), 2);
}

void TestBanDialog::overwriteAwayPresetKeepsKind()
{
    BanFixture fixture;
    fixture.setMaxBanTime(-1);
    StatusModel store(false, nullptr, 255);
    store.loadPresets();
    // An away preset, which the ban dialog does not list but whose name can still be typed when
    // saving.
    store.addPreset(QStringLiteral("lunch"), QStringLiteral("at lunch"), 0, -1, 0);
    QVERIFY(store.savePresets());
    BanAddDialog dialog(BanFixture::kHandler, nullptr);
    dialog.form()->banDurationComboBox->setCurrentIndex(BanDialogBase::Hours);
    dialog.form()->banDurationSpinBox->setValue(1);
    dialog.form()->banReasonTextEdit->clear();  // an empty reason keeps the stored message
    fixture.questions.execAnswers << savePresetAs(QStringLiteral("lunch"), true);
    // Agrees to the overwrite, so the changes checked below really were written.
    fixture.questions.questionAnswers << QMessageBox::Ok;
    dialog.form()->saveButton->click();
    const StatusPreset stored = StatusModel::readPreset(QStringLiteral("lunch"));
    // The kind is kept, or the preset would vanish from the away presets because of a name chosen
    // in a ban dialog.
    QCOMPARE(stored.type, 0);
    // The duration is written all the same, since its box was checked.
    QCOMPARE(stored.index, int(BanDialogBase::Hours));
    QCOMPARE(stored.time, 1);
    QCOMPARE(stored.message, QStringLiteral("at lunch"));
    // The list offers ban presets alone, so the saved one does not appear in it.
    QCOMPARE(dialog.form()->presetComboBox->findText(QStringLiteral("lunch")), -1);
}

void TestBanDialog::hostileTexts()
{
    BanFixture fixture;
    fixture.setMaxBanTime(-1);
    // About a million copies of the Unicode character that reverses the writing direction, to try
    // length and odd display together.
    const QString big(1 << 20, QChar(0x202E));
    const QString html = QStringLiteral("<img src=/etc/passwd><b>x</b>");
    // These two bytes are not valid UTF-8; Qt decodes them to replacement characters, so the id is
    // not empty.
    BanClientDialog dialog(nullptr, 3, html + big, QString::fromUtf8("\xff\xfe"), 0, nullptr);
    QVERIFY(dialog.form()->clientNameLineEdit->text().startsWith(html));  // a line edit shows text, never markup
    // The reason here is far longer than what a user may enter, and the raw name ends in a
    // character reference to zero.
    BanAddDialog edit(BanFixture::kHandler, 1, big, html, big, big, 60, html + QStringLiteral("&#0;"), nullptr);
    // The rule's own reason is shown as plain text, as it came.
    QCOMPARE(edit.form()->banReasonTextEdit->toPlainText(), big);
    // The text holds no star and none of the characters that need escaping, so its wildcard form
    // is the same text.
    QCOMPARE(edit.form()->banNameLineEdit->text(), html);  // shown in wildcard form, as text
    // A field that accepts rich text could take pasted markup as formatting instead of as
    // characters.
    QVERIFY(!edit.form()->banReasonTextEdit->acceptRichText());
}

QTEST_MAIN(TestBanDialog)
#include "tst_bandialog.moc"
