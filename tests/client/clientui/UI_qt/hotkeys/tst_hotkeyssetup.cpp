// The Hotkeys options page offscreen on a real settings file: the rows it
// builds from the stored profile, removal with and without an automatic
// pair, the hotkey system's changed flag, adding and editing through the
// real hotkey dialog (run by the test through the prompt seam), and the
// question after a profile was deleted. Every change is saved at once and
// the tabs are told.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include "foundation/seams.h"
#include "hotkeys/keybindingsmanager.h"
#include "hotkeys/oldhotkeyscheck.h"
#include "hotkeysetupfixture.h"
#include "logcapture.h"
#include "hotkeys/setup/hotkeydialog.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "hotkeys/setup/hotkeyssetup.h"
#include "hotkeys/setup/hotkeypushbutton.h"
#include "hotkeys/setup/recorderlabel.h"
#include "hotkeys/pluginhotkeys.h"
#include "hotkeys/setup/hotkeystreeproxymodel.h"
#include "input/x11keytable.h"
#include "widgets/profilemanager.h"
#include "shell/seams/serverviewmanager.h"

using namespace hktest;

namespace {

// Fixed rather than random because two places must agree on it: initTestCase gives the whisper
// list "Night" this id, and the stored actions of rows carry its string form, from which the page
// has to find the name again.
const QUuid kNight = QUuid::fromString(QStringLiteral("{0b7a1c7e-0000-4000-8000-00000000000b}"));

// The tool tip of an automatic push-to-whisper pair on F5.
const QString kWhisperTip =
    QStringLiteral("<table style=\"white-space: nowrap;\"><tr><td>F5&nbsp;(Down)&nbsp;</td><td><strong>Activate "
                   "Push&minus;To&minus;Whisper</strong></td></tr><tr><td>F5&nbsp;(Up)&nbsp;</td><td><strong>"
                   "Deactivate Push&minus;To&minus;Whisper</strong></td></tr></table>");

// The foundation's message boxes, counted by title.
class Messages : public PromptSeam {
public:
    // Const in the seam's interface, so the titles are collected in a mutable list. The return
    // value 0 stands for no particular choice; oldHotkeysNotice looks at the titles alone.
    int showMessage(QWidget*, const Message& message) const override {
        titles.append(message.title);
        return 0;
    }
    mutable QStringList titles;
};

// A tab reduced to its profile name. Tests write the field before a page acts and read it
// afterwards to see whether the page assigned another profile.
class Tab : public StandInServerView {
public:
    QString getHotkeyProfileName() const override { return profile; }
    void setHotkeyProfile(const QString& name) override { profile = name; }
    QString profile;
};

// Counts refresh requests instead of reloading anything, so a test can take the count before an
// action and compare it afterwards.
class Tabs : public StandInServerViewManager {
public:
    // The method is const but has to hand out pointers the page may change the tabs through, hence
    // the casts. The tabs are members, so the pointers are good for as long as this object lives.
    QList<ServerViewBase*> serverViews() const override { return {const_cast<Tab*>(&first), const_cast<Tab*>(&second)}; }
    void refreshHotkeys() override { ++refreshes; }
    Tab first;
    Tab second;
    int refreshes = 0;
};

// Reads the profile back from the settings, not from the page, so a comparison with it proves that
// a change was really saved. A push-to-talk pair on F1 comes back as "F1:Activate" and
// "F1:Deactivate". Plain strings leave the function, so callers need not keep the local set alive.
QStringList storedModes(const QString& profile) {
    HotkeySet set;
    QStringList modes;
    for (const auto& p : loadPairs(profile, set))
        modes.append(p.first->getKeyList().join('+') + ':' + p.second->getValue("Mode").toString());
    // Sorted so that expected lists can be written down without regard to the order in which the
    // hotkeys were stored; they must themselves be in sorted order.
    modes.sort();
    return modes;
}

}  // namespace

// The tests share one pattern: write a profile to the settings, build the page from it, drive the
// page's slots directly with the dialog and question answers laid out beforehand, then compare the
// table, the settings and what the tabs were told. Doubles stay installed for the whole run, while
// the settings and the tabs are renewed before each test by init.
class HotkeysSetupTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void rows_data();
    void rows();
    void actionOfTypeNoneIsLoggedWithoutChannelWord();
    void brokenChecksNameTheirPaths_data();
    void brokenChecksNameTheirPaths();
    void removeOrdinaryRowAsksNothing();
    void removeAutoPair_data();
    void removeAutoPair();
    void modeChangedUntilApplied();
    void noHotkeys();
    void addPushToTalkThroughDialog();
    void cancelledAddChangesNothing();
    void editPairRefusedChangesNothing();
    void editPairReplacesBothHalves();
    void sortedTableKeepsEachRowWhole_data();
    void sortedTableKeepsEachRowWhole();
    void deletedProfileQuestion_data();
    void deletedProfileQuestion();
    void pageGoneDuringDeletedProfileQuestion();
    void profileSwitchAppliesFirst();
    void oldHotkeysNotice_data();
    void oldHotkeysNotice();

private:
    // The page has no parent, so the returned pointer is its sole owner. The page is handed a raw
    // pointer to m_tabs and must be gone before init replaces them.
    std::unique_ptr<HotkeysSetup> makePage();
    // The dialog run of the next add or edit: keys, row, then OK.
    void answerDialogWith(const QStringList& ids, const QStringList& names, const QStringList& path);

    // Has to stay declared before the three references below, which are bound to parts of it when
    // the fixture is constructed.
    Doubles m_doubles;
    ListsAndPacks m_listsAndPacks;
    Prompts& m_prompts = m_doubles.prompts;
    Feedback& m_feedback = m_doubles.feedback;
    QWidget& m_mainWindow = m_doubles.mainWindow;
    // Made anew in init, so refresh counts start at zero and profile names set by one test do not
    // reach the next.
    std::unique_ptr<Tabs> m_tabs;
};

void HotkeysSetupTest::initTestCase() {
    QVERIFY(m_doubles.install());
    // Filled before install, so the list is in place by the time any page asks for the name behind
    // kNight.
    m_listsAndPacks.whisper->lists = {{kNight, "Night"}};
    m_listsAndPacks.install();
}

void HotkeysSetupTest::cleanupTestCase() {
    // Taken down in the opposite order to initTestCase: what was installed on top of the doubles
    // goes first, and the tabs go while the doubles are still there.
    m_listsAndPacks.uninstall();
    m_tabs.reset();
    m_doubles.uninstall();
}

void HotkeysSetupTest::init() {
    resetHotkeyProfiles({"Default"});
    setCaptureProfiles({"Default"});
    // Leaves the mode truly unset, not set to a default. modeChangedUntilApplied depends on this,
    // since it expects even the default choice to count as a change while nothing is stored.
    SettingsDatabase::instance()->remove("Application", "HotkeyMode");
    m_doubles.reset();
    m_tabs = std::make_unique<Tabs>();
    // The flag is static and outlives any page, so it is put in a known state before a test builds
    // one.
    KeyBindingsManager::setHotkeysDisabled(false);
}

void HotkeysSetupTest::cleanup() {
    // Runs even when a check has ended the test early, so the disabled state set by noHotkeys
    // cannot leak into later tests.
    KeyBindingsManager::setHotkeysDisabled(false);
}

std::unique_ptr<HotkeysSetup> HotkeysSetupTest::makePage() {
    return std::make_unique<HotkeysSetup>(nullptr, m_tabs.get(), &m_mainWindow);
}

// Only lays out the answer; it must be called before the add or edit that opens the dialog.
void HotkeysSetupTest::answerDialogWith(const QStringList& ids, const QStringList& names, const QStringList& path) {
    // The arguments are captured by value because the function runs later, when the caller's
    // temporaries are gone. Any dialog other than a HotkeyDialog is answered with 0, the value of
    // QDialog::Rejected, so an unexpected dialog shows up as a change that did not happen.
    m_prompts.runDialog = [ids, names, path](QDialog* d) {
        auto* dialog = qobject_cast<HotkeyDialog*>(d);
        return dialog ? recordChooseAccept(dialog, ids, names, path) : 0;
    };
}

// A stored action of type 0 (an old or hand-edited hotkeys file) leaves the
// Action cell empty; its warning names no channel.
void HotkeysSetupTest::actionOfTypeNoneIsLoggedWithoutChannelWord() {
    auto p = hotkey("Down", {"Keyboard119"}, {"F8"}, 0, "Toggle", false, QString());
    storeProfile("Default", {p});
    // Capturing has to start before the page is made, as the warning comes while the rows are
    // built.
    LogCapture log;
    auto page = makePage();
    QCOMPARE(page->hotkeyTableWidget->rowCount(), 1);
    QCOMPARE(page->hotkeyTableWidget->item(0, 1)->text(), QString());
    int found = 0;
    for (const LogLine& line : log.lines()) {
        if (line.text != QLatin1String("Invalid action None")) continue;
        ++found;
        QCOMPARE(line.level, 2);
        QCOMPARE(line.channel, QString());
    }
    // At least one, not exactly one: how often the page formats the action is left open, but every
    // such line must have the level and the empty channel checked above.
    QVERIFY(found >= 1);
}

// What the input devices hand the recorders, and a button made while no
// main window exists, are logged under the paths the hotkey windows are
// known by, and the work goes on.
void HotkeysSetupTest::brokenChecksNameTheirPaths_data() {
    // The where column picks the branch that breaks the check; expression and path are what the
    // logged assertion line must then name.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("path");
    const QString dialog = QStringLiteral("client/clientui/UI_qt/setup/hotkeydialog");
    QTest::newRow("plug-in recording of unequal lists")
        << "plugin" << "keys.size() == keyNames.size()" << dialog;
    QTest::newRow("recorder given no keys")
        << "recorder" << "keys.size() == keyNames.size() && !keys.isEmpty()" << dialog;
    QTest::newRow("push button without main window")
        << "button" << "m_pMainWindow" << "client/clientui/UI_qt/tools/hotkeypushbutton";
}

void HotkeysSetupTest::brokenChecksNameTheirPaths() {
    QFETCH(QString, where);
    QFETCH(QString, expression);
    QFETCH(QString, path);
    LogCapture log;
    if (where == QLatin1String("plugin")) {
        // Two key ids against a single key name: 2 == 1 is false, so the size check fails.
        PluginHotkeys::storeRecording(QStringLiteral("test_plugin"), QString(), "word", true,
                                      {QStringLiteral("Keyboard162"), QStringLiteral("Keyboard116")},
                                      {QStringLiteral("CTRL")}, QString());
    } else if (where == QLatin1String("recorder")) {
        RecorderLabel recorder(nullptr, nullptr, {}, QStringLiteral("Down"));
        // All lists are empty, so the sizes agree (0 == 0) and it is the second half of the check,
        // that there are keys at all, that fails.
        recorder.onNewKeysForComboCaptured({}, {}, {}, QString());
    } else {
        hotkeyenv::setMainWindowLocator([] { return static_cast<QWidget*>(nullptr); });
        // The locator is global, so the usual one is put back when this branch ends. The button is
        // declared after the guard and is therefore destroyed first, still under the locator that
        // finds no window.
        const auto restore = qScopeGuard([this] { hotkeyenv::setMainWindowLocator([this] { return &m_mainWindow; }); });
        HotkeyPushButton button(nullptr);
    }
    int found = 0;
    for (const LogLine& line : log.lines()) {
        // Matched in two steps: by expression alone to find the line, then with the path. A wrong
        // path thus fails with the logged line as its message instead of merely as a count of 0.
        if (!uilog::isAssertionLineOf(line.text, expression)) continue;
        ++found;
        QVERIFY2(uilog::isAssertionLineOf(line.text, expression, path), qPrintable(line.text));
        QCOMPARE(line.level, 1);
    }
    // Exactly one line: the check must be logged, and not repeated on the way through.
    QCOMPARE(found, 1);
}

void HotkeysSetupTest::rows_data() {
    // The kind selects the case in rows that builds the stored hotkeys; the other columns are what
    // the single resulting row must show. Kinds 7 and 8 both lead to the same tool tip, since it
    // does not name the whisper list.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("hotkeyText");
    QTest::addColumn<QString>("actionText");
    QTest::addColumn<QString>("secondLine");
    QTest::addColumn<bool>("grey");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("push-to-talk pair: one grey row")
        << 0 << "F1" << "Push-to-Talk (\"Default\")" << QString() << true
        << "<table style=\"white-space: nowrap;\"><tr><td>F1&nbsp;(Down)&nbsp;</td><td><strong>Disable Local Mic "
           "Mute</strong></td></tr><tr><td>F1&nbsp;(Up)&nbsp;</td><td><strong>Enable Local Mic Mute</strong></td>"
           "</tr></table>";
    // The Hotkey cell is plain text and shows "<" as it is, whereas the tool tip is HTML and needs
    // "&lt;". Escaping in the wrong place would break one or the other.
    QTest::newRow("key named < is escaped in the tool tip")
        << 1 << "<" << "Push-to-Talk (\"Default\")" << QString() << true
        << "<table style=\"white-space: nowrap;\"><tr><td>&lt;&nbsp;(Down)&nbsp;</td><td><strong>Disable Local Mic "
           "Mute</strong></td></tr><tr><td>&lt;&nbsp;(Up)&nbsp;</td><td><strong>Enable Local Mic Mute</strong></td>"
           "</tr></table>";
    QTest::newRow("ordinary hotkey") << 2 << "F2 (down)" << "Toggle Microphone Mute" << QString() << false
                                     << QString();
    // 255 and 300 lie on either side of the limit: up to 255 the note names one hotkey system,
    // above it the other.
    QTest::newRow("key number 255") << 3 << "Key (up)" << "Toggle Speaker Mute" << "(Keyboard & Mouse only)"
                                    << false << QString();
    QTest::newRow("key number above 255") << 4 << "Key (down)" << "Toggle Speaker Mute" << "(Default only)" << false
                                          << QString();
    // A key without a table entry, in the form (X key code - 8) * 256 + 255:
    // both hotkey systems report it.
    QTest::newRow("unlisted key above 255: no note") << 11 << "Key (down)" << "Toggle Speaker Mute" << QString()
                                                     << false << QString();
    QTest::newRow("device name instead") << 5 << "Button 3 (down)" << "Toggle Speaker Mute" << "(Pad #0)" << false
                                         << QString();
    // The flag is present but empty, and the parentheses stay, with nothing between them.
    QTest::newRow("connect with empty flag") << 6 << "F3 (down)" << "Connect to Server on Current Tab ()"
                                             << QString() << false << QString();
    QTest::newRow("push-to-whisper pair names its list")
        << 7 << "F5" << "Push-To-Whisper \"Night\" (All)" << QString() << true << kWhisperTip;
    // The id leads to no known list. The row must still appear, with empty quotes where the name
    // would be, so that the user can select and remove it.
    QTest::newRow("push-to-whisper on a list no longer there")
        << 8 << "F5" << "Push-To-Whisper \"\" (All)" << QString() << true << kWhisperTip;
    QTest::newRow("whisper list switched on, one profile")
        << 9 << "F6 (down)" << "Activate Whisperlist \"Night\" (Default)" << QString() << false << QString();
    QTest::newRow("sound pack") << 10 << "F7 (down)" << "Activate Soundpack (male)" << QString() << false
                                << QString();
}

void HotkeysSetupTest::rows() {
    QFETCH(int, kind);
    QFETCH(QString, hotkeyText);
    QFETCH(QString, actionText);
    QFETCH(QString, secondLine);
    QFETCH(bool, grey);
    QFETCH(QString, toolTip);
    QList<QPair<Event*, Action*>> pairs;
    // Builds the profile for one data row. A kind added to rows_data needs a case here: without
    // one, pairs stays empty and the row count check fails.
    switch (kind) {
    case 0: pairs = pttPair(); break;
    case 1: pairs = pttPair({"Keyboard60"}, {"<"}); break;
    case 2: {
        auto p = hotkey("Down", {"Keyboard113"}, {"F2"}, 48, "Toggle", false, QString());
        // The description is what the Action cell starts from, so cases that expect text there set
        // it by hand.
        p.second->setValue("Description", "Toggle Microphone Mute");
        pairs = {p};
        break;
    }
    case 3: case 4: case 5: case 11: {
        // Kind 11 takes its id from the key table, so the test follows the table's own numbering.
        // For X key code 47 the form given in rows_data comes to (47 - 8) * 256 + 255 = 10239.
        // That is far above 255, yet no note is expected, so the size of the number alone must not
        // decide.
        const QString id = kind == 3    ? "Keyboard255"
                           : kind == 4  ? "Keyboard300"
                           : kind == 11 ? "Keyboard" + QString::number(X11KeyTable::unlistedCode(47))
                                        : "Button3";
        auto p = hotkey(kind == 3 ? "Up" : "Down", {id}, {kind == 5 ? "Button 3" : "Key"}, 64, "Toggle", false,
                        QString());
        p.second->setValue("Description", "Toggle Speaker Mute");
        // The device name takes the place of the note about hotkey systems on the second line.
        if (kind == 5) p.second->setValue("DeviceName", "(Pad #0)");
        pairs = {p};
        break;
    }
    case 6: {
        auto p = hotkey("Down", {"Keyboard114"}, {"F3"}, 16, "Server (current tab)", false, QString());
        p.second->setValue("Description", "Connect to Server on Current Tab");
        p.second->setValue("Flag", "");
        pairs = {p};
        break;
    }
    case 7: case 8: {
        // Worked out once, before the halves are made: in kind 8 the random id must be the same in
        // both of them, or the pair would refer to two different lists.
        const QString list = kind == 7 ? kNight.toString() : QUuid::createUuid().toString();
        auto down = hotkey("Down", {"Keyboard116"}, {"F5"}, 384, "ActivatePushToWhisper", true, "All");
        down.second->setValue("Description", "Activate Push-To-Whisper");
        auto up = hotkey("Up", {"Keyboard116"}, {"F5"}, 384, "DeactivatePushToWhisper", true, "All");
        up.second->setValue("Description", "Deactivate Push-To-Whisper");
        for (Action* a : {down.second, up.second}) a->setValue("Uuid", list);
        pairs = {down, up};
        break;
    }
    case 9: {
        auto p = hotkey("Down", {"Keyboard117"}, {"F6"}, 384, "Activate", false, "Default");
        p.second->setValue("Description", "Activate Whisperlist");
        p.second->setValue("Uuid", kNight.toString());
        pairs = {p};
        break;
    }
    case 10: {
        auto p = hotkey("Down", {"Keyboard118"}, {"F7"}, 368, "Activate", false, QString());
        p.second->setValue("Description", "Activate Soundpack");
        p.second->setValue("Soundpack", "male");
        pairs = {p};
        break;
    }
    }
    // Must come before makePage, because the page fills its table from the stored profile.
    storeProfile("Default", pairs);
    auto page = makePage();
    HotkeyTableWidget* table = page->hotkeyTableWidget;
    QCOMPARE(table->rowCount(), 1);
    // Rows and hotkeys are counted differently: a pair is one row in the table but two entries in
    // hotkeys(), so kinds 0, 1, 7 and 8 give 2 here and the rest 1.
    QCOMPARE(page->hotkeys().size(), pairs.size());
    QCOMPARE(table->item(0, 0)->text(), hotkeyText);
    QTableWidgetItem* action = table->item(0, 1);
    QCOMPARE(action->text(), actionText);
    QCOMPARE(action->data(HotkeyTableWidget::SecondLineRole).toString(), secondLine);
    // Compared with the expected value both ways, so an ordinary hotkey that turned grey or bold
    // fails just as a pair that did not.
    QCOMPARE(action->background().color() == QColor(Qt::lightGray), grey);
    QCOMPARE(action->font().bold(), grey);
    QCOMPARE(action->toolTip(), toolTip);
}

void HotkeysSetupTest::removeOrdinaryRowAsksNothing() {
    auto p = hotkey("Down", {"Keyboard113"}, {"F2"}, 48, "Toggle", false, QString());
    // Three stored hotkeys, two rows: the two halves on F1 share one.
    storeProfile("Default", pttPair() + QList<QPair<Event*, Action*>>{p});
    auto page = makePage();
    QCOMPARE(page->hotkeyTableWidget->rowCount(), 2);
    // The row is looked up by its text, so the test does not depend on the order the table shows.
    const int row = page->hotkeyTableWidget->item(0, 0)->text() == "F2 (down)" ? 0 : 1;
    page->hotkeyTableWidget->selectRow(row);
    // Taken after the page was built, so a refresh made during construction does not count as the
    // answer to the removal.
    const int refreshes = m_tabs->refreshes;
    page->on_hotkeyRemoveButton_clicked();
    QVERIFY(m_prompts.asked.isEmpty());
    QCOMPARE(storedModes("Default"), (QStringList{"F1:Activate", "F1:Deactivate"}));
    QCOMPARE(page->hotkeyTableWidget->rowCount(), 1);
    QVERIFY(m_tabs->refreshes > refreshes);
}

void HotkeysSetupTest::removeAutoPair_data() {
    // Holds a QMessageBox::StandardButton as an int, which spares registering the enum as a test
    // column type; removeAutoPair turns it back.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("OK removes both halves") << int(QMessageBox::Ok) << QStringList{"F2:Activate", "F2:Deactivate"};
    QTest::newRow("Cancel removes nothing")
        << int(QMessageBox::Cancel) << QStringList{"F1:Activate", "F1:Deactivate", "F2:Activate", "F2:Deactivate"};
}

void HotkeysSetupTest::removeAutoPair() {
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    storeProfile("Default", pttPair() + pttPair({"Keyboard113"}, {"F2"}));
    auto page = makePage();
    // Watches the table's model from here to the end of the test and reports inconsistent row
    // signals as test failures, so the removals are checked for how they change the model as well
    // as for their result.
    QAbstractItemModelTester tester(page->hotkeyTableWidget->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(page->hotkeyTableWidget->rowCount(), 2);
    QCOMPARE(page->hotkeys().size(), 4);
    const int row = page->hotkeyTableWidget->item(0, 0)->text() == "F1" ? 0 : 1;
    page->hotkeyTableWidget->selectRow(row);
    // Queued before the click, because the question is asked and answered inside the slot.
    m_prompts.answers = {QMessageBox::StandardButton(answer)};
    page->on_hotkeyRemoveButton_clicked();
    QCOMPARE(m_prompts.asked.size(), 1);
    QVERIFY(m_prompts.asked.first().startsWith("Confirmation|Your selection contains at least one autogenerated pair."));
    QCOMPARE(m_prompts.icons, QList<QMessageBox::Icon>{QMessageBox::Warning});
    QCOMPARE(m_prompts.askedButtons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(storedModes("Default"), left);
    QCOMPARE(page->hotkeys().size(), left.size());
    // Everything left is a pair, so two hotkeys make one row: 2 left after OK gives one row, 4
    // left after Cancel gives two.
    QCOMPARE(page->hotkeyTableWidget->rowCount(), left.size() / 2);

    // A later removal asks again and removes only what is selected then.
    page->hotkeyTableWidget->clearSelection();
    // After Cancel the first pair was still selected, which is why the selection is cleared first.
    // Otherwise this removal could take more than row 0.
    page->hotkeyTableWidget->selectRow(0);
    m_prompts.answers = {QMessageBox::Ok};
    page->on_hotkeyRemoveButton_clicked();
    QCOMPARE(m_prompts.asked.size(), 2);
    // One pair fewer than before: after OK 2 - 2 = 0 hotkeys remain, after Cancel 4 - 2 = 2.
    QCOMPARE(storedModes("Default").size(), left.size() - 2);
}

void HotkeysSetupTest::modeChangedUntilApplied() {
    auto page = makePage();
    QSignalSpy changed(page.get(), &AbstractOptionsPage::changed);
    // The value of an entry is not its index: "Default" is entry 0 but carries 2. The page must
    // store the value, which the check after apply confirms.
    QCOMPARE(page->hotkeyModeComboBox->currentData().toInt(), 2);
    QCOMPARE(page->hotkeyModeComboBox->currentText(), QStringLiteral("Default"));
    page->hotkeyModeComboBox->setCurrentIndex(1);
    QVERIFY(page->hasChanged());
    page->hotkeyModeComboBox->setCurrentIndex(0);
    QVERIFY2(page->hasChanged(), "nothing stored yet: even Default is a change");
    page->apply();
    QVERIFY(!page->hasChanged());
    QCOMPARE(SettingsDatabase::instance()->getValue("Application", "HotkeyMode").toInt(), 2);
    // Now that 2 is stored, the flag follows a comparison with it: entry 1 differs and counts as a
    // change, and going back to entry 0 clears it again.
    page->hotkeyModeComboBox->setCurrentIndex(1);
    QVERIFY(page->hasChanged());
    page->hotkeyModeComboBox->setCurrentIndex(0);
    QVERIFY(!page->hasChanged());
    // The entry was switched four times, and each switch has to be announced, including the last
    // one, which takes the change back.
    QVERIFY(changed.size() >= 4);
}

void HotkeysSetupTest::noHotkeys() {
    // Set before the page is made, so that the page comes up with its controls already disabled.
    KeyBindingsManager::setHotkeysDisabled(true);
    storeProfile("Default", pttPair());
    auto page = makePage();
    QVERIFY(!page->hotkeyAddButton->isEnabled());
    QVERIFY(!page->hotkeyModeComboBox->isEnabled());
    // Calling the slot directly goes past the disabled button, so the slot itself has to refuse;
    // no dialog may be run.
    page->on_hotkeyAddButton_clicked();
    QCOMPARE(m_prompts.runs, 0);
    // Removing still works.
    page->hotkeyTableWidget->selectRow(0);
    page->on_hotkeyRemoveButton_clicked();
    QVERIFY(storedModes("Default").isEmpty());
}

void HotkeysSetupTest::addPushToTalkThroughDialog() {
    auto page = makePage();
    answerDialogWith({"Keyboard112"}, {"F1"}, {"Push-to-Talk", "Default"});
    const int refreshes = m_tabs->refreshes;
    page->on_hotkeyAddButton_clicked();
    QCOMPARE(m_prompts.runs, 1);
    QCOMPARE(storedModes("Default"), (QStringList{"F1:Activate", "F1:Deactivate"}));
    QCOMPARE(page->hotkeyTableWidget->rowCount(), 1);
    QCOMPARE(page->hotkeyTableWidget->item(0, 0)->text(), QStringLiteral("F1"));
    // The halves are two hotkeys, and each one is saved and announced by itself, hence at least
    // two refreshes for one trip through the dialog.
    QVERIFY2(m_tabs->refreshes >= refreshes + 2, "each half saved and the tabs told at once");
}

void HotkeysSetupTest::cancelledAddChangesNothing() {
    storeProfile("Default", pttPair());
    auto page = makePage();
    // Stands for the user closing the dialog without OK. The page must act on the dialog's result
    // and leave both the settings and its own list alone.
    m_prompts.runDialog = [](QDialog*) { return int(QDialog::Rejected); };
    page->on_hotkeyAddButton_clicked();
    QCOMPARE(storedModes("Default"), (QStringList{"F1:Activate", "F1:Deactivate"}));
    QCOMPARE(page->hotkeys().size(), 2);
}

void HotkeysSetupTest::editPairRefusedChangesNothing() {
    storeProfile("Default", pttPair() + pttPair({"Keyboard113"}, {"F2"}));
    auto page = makePage();
    const int row = page->hotkeyTableWidget->item(0, 0)->text() == "F1" ? 0 : 1;
    // F1's pair moved onto F2, which is taken: refused as a whole.
    answerDialogWith({"Keyboard113"}, {"F2"}, {"Push-to-Talk", "Default"});
    page->onEditItem(row);
    // Both halves collide with F2's pair, yet the user is told once. The checks below make sure
    // that neither half was moved: a pair with one half on F1 and the other on F2 would be worse
    // than no edit.
    QCOMPARE(m_feedback.tips, QStringList{"A hotkey with this configuration already exists."});
    QCOMPARE(storedModes("Default"), (QStringList{"F1:Activate", "F1:Deactivate", "F2:Activate", "F2:Deactivate"}));
    QCOMPARE(page->hotkeys().size(), 4);
}

void HotkeysSetupTest::editPairReplacesBothHalves() {
    storeProfile("Default", pttPair() + pttPair({"Keyboard113"}, {"F2"}));
    auto page = makePage();
    const int row = page->hotkeyTableWidget->item(0, 0)->text() == "F1" ? 0 : 1;
    // Collected before the edit, while F1's hotkeys still exist. Looking at the keys alone
    // afterwards could not tell a replaced hotkey from one changed in place.
    QStringList oldIds;
    for (const auto& p : page->hotkeys())
        if (p.first->getKeyList() == QStringList{"F1"}) oldIds.append(p.first->getValue("EventIdentifier").toString());
    answerDialogWith({"Keyboard114"}, {"F3"}, {"Push-to-Talk", "Default"});
    page->onEditItem(row);
    QVERIFY(m_feedback.tips.isEmpty());
    QCOMPARE(storedModes("Default"), (QStringList{"F2:Activate", "F2:Deactivate", "F3:Activate", "F3:Deactivate"}));
    HotkeySet set;
    // The edited pair must be new hotkeys with identifiers of their own, so neither of F1's old
    // identifiers may turn up among the stored ones.
    for (const auto& p : loadPairs("Default", set))
        QVERIFY(!oldIds.contains(p.first->getValue("EventIdentifier").toString()));
    // Still two rows: the new pair took the place of the old one and was not added beside it.
    QCOMPARE(page->hotkeyTableWidget->rowCount(), 2);
}

// After the user sorted a column, a hotkey added or edited is one whole
// row: its Action cell, note and font go with its Hotkey cell to where the
// table sorts it, and the other rows keep theirs.
void HotkeysSetupTest::sortedTableKeepsEachRowWhole_data() {
    QTest::addColumn<bool>("edit");
    // The texts sort as "F1", "F2 (down)", "F3 (down)", "F4". The added pair therefore lands at
    // the top, and the edited one moves from the first row to the last, so in both cases the row
    // is not where a simple append or overwrite would put it.
    QTest::addColumn<QStringList>("expected");  // hotkey | action | grey, in table order
    QTest::newRow("added") << false
                           << QStringList{"F1|Push-to-Talk (\"Default\")|grey", "F2 (down)|Toggle Microphone Mute|",
                                          "F3 (down)|Toggle Speaker Mute|"};
    QTest::newRow("edited") << true
                            << QStringList{"F2 (down)|Toggle Microphone Mute|", "F3 (down)|Toggle Speaker Mute|",
                                           "F4|Push-to-Talk (\"Default\")|grey"};
}

void HotkeysSetupTest::sortedTableKeepsEachRowWhole() {
    QFETCH(bool, edit);
    QFETCH(QStringList, expected);
    auto f2 = hotkey("Down", {"Keyboard113"}, {"F2"}, 48, "Toggle", false, QString());
    f2.second->setValue("Description", "Toggle Microphone Mute");
    auto f3 = hotkey("Down", {"Keyboard114"}, {"F3"}, 64, "Toggle", false, QString());
    f3.second->setValue("Description", "Toggle Speaker Mute");
    storeProfile("Default", edit ? pttPair() + QList<QPair<Event*, Action*>>{f2, f3}
                                 : QList<QPair<Event*, Action*>>{f2, f3});
    auto page = makePage();
    HotkeyTableWidget* table = page->hotkeyTableWidget;
    // The precondition of the whole test. While sorting is on, a QTableWidget moves a row as soon
    // as its cell in the sorted column is set, so a second cell written to the old row number
    // would land in another hotkey's row.
    QVERIFY(table->isSortingEnabled());
    table->sortByColumn(0, Qt::AscendingOrder);
    if (edit) {
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("F1"));
        answerDialogWith({"Keyboard115"}, {"F4"}, {"Push-to-Talk", "Default"});
        page->onEditItem(0);
    } else {
        answerDialogWith({"Keyboard112"}, {"F1"}, {"Push-to-Talk", "Default"});
        page->on_hotkeyAddButton_clicked();
    }
    QCOMPARE(m_prompts.runs, 1);
    QStringList shown;
    for (int r = 0; r < table->rowCount(); ++r) {
        QTableWidgetItem* action = table->item(r, 1);
        // A row that was torn apart leaves a cell without an item, so this is checked before the
        // texts are read.
        QVERIFY(table->item(r, 0) && action);
        shown << table->item(r, 0)->text() + '|' + action->text() + '|' +
                     (action->background().color() == QColor(Qt::lightGray) ? "grey" : "");
    }
    QCOMPARE(shown, expected);
    // Each row still finds its own hotkey: removing F2's row removes F2.
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->text() == QLatin1String("F2 (down)")) table->selectRow(r);
    // The text is right even if the row is tied to the wrong hotkey, so the link is tested by
    // removing: F2 has to vanish from the settings and F3 has to stay.
    page->on_hotkeyRemoveButton_clicked();
    QVERIFY(!storedModes("Default").contains(QStringLiteral("F2:Toggle")));
    QVERIFY(storedModes("Default").contains(QStringLiteral("F3:Toggle")));
}

void HotkeysSetupTest::deletedProfileQuestion_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("tabProfile");
    QTest::newRow("Yes: the tab takes the default") << int(QMessageBox::Yes) << "Default";
    QTest::newRow("No: the tab keeps the name") << int(QMessageBox::No) << "<b>";
}

void HotkeysSetupTest::deletedProfileQuestion() {
    QFETCH(int, answer);
    QFETCH(QString, tabProfile);
    // The name is also an HTML tag. It must be escaped in the question, which is rich text, but
    // compared unescaped with the tabs' profile names.
    m_tabs->first.profile = "<b>";
    m_tabs->second.profile = "Default";
    auto page = makePage();
    m_prompts.answers = {QMessageBox::StandardButton(answer)};
    // Emitted by hand, so what is tested is the page's answer to a deletion, not the deletion in
    // the profile list itself.
    emit page->profileManager->deleteProfile("<b>");
    QCOMPARE(m_prompts.asked.size(), 1);
    QCOMPARE(m_prompts.asked.first(),
             QStringLiteral("Delete Hotkeys...|Hotkey Profile <strong>\"&lt;b&gt;\"</strong> has been deleted.<p>Do "
                            "you want to delete every Hotkey assigned to this profile as well?</p>"));
    QCOMPARE(m_prompts.askedDefault, QMessageBox::Yes);
    QCOMPARE(m_tabs->first.profile, tabProfile);
    // The second tab never used the deleted profile and must be left alone whichever answer is
    // given.
    QCOMPARE(m_tabs->second.profile, QStringLiteral("Default"));
}

// The options window goes (the quit closing it) while the question after a
// profile deletion is open: the answer finds no page to act for.
void HotkeysSetupTest::pageGoneDuringDeletedProfileQuestion() {
    m_tabs->first.profile = "<b>";
    auto page = makePage();
    m_prompts.answers = {QMessageBox::Yes};
    // Runs while the question is open and destroys the page in the middle of its own slot. After
    // the question returns, the page's code may no longer touch its members.
    m_prompts.duringQuestion = [&page] { page.reset(); };
    // Fetched first because the page pointer is empty once the signal returns. The list dies with
    // the page, so it is not used after the emit either.
    ProfileManager* list = page->profileManager;
    emit list->deleteProfile("<b>");
    // The function refers to the local page, so it is cleared before that variable goes out of
    // scope.
    m_prompts.duringQuestion = {};
    QVERIFY(!page);
    // The answer was Yes, which would normally move the tab to the default. The name is unchanged
    // because there was no page left to act.
    QCOMPARE(m_tabs->first.profile, QStringLiteral("<b>"));
}

void HotkeysSetupTest::profileSwitchAppliesFirst() {
    resetHotkeyProfiles({"Default", "Gaming"});
    storeProfile("Gaming", pttPair({"Keyboard113"}, {"F2"}));
    auto page = makePage();
    QCOMPARE(page->profileManager->currentProfile(), QStringLiteral("Default"));
    QVERIFY(page->profileManager->item(0)->font().bold());
    // Makes the form differ from what is stored, which is what triggers the question on the
    // following profile change.
    page->hotkeyModeComboBox->setCurrentIndex(1);
    QVERIFY(page->profileManager->isFormChanged());
    m_prompts.answers = {QMessageBox::Apply};
    // Changing the row asks first, then applies, then switches. Mode 1 in the settings shows that
    // the apply happened, and F2 in the table that the rows are those of the new profile.
    page->profileManager->setCurrentRow(1);
    QCOMPARE(m_prompts.asked.size(), 1);
    QCOMPARE(SettingsDatabase::instance()->getValue("Application", "HotkeyMode").toInt(), 1);
    QCOMPARE(page->profileManager->currentProfile(), QStringLiteral("Gaming"));
    QCOMPARE(page->hotkeyTableWidget->item(0, 0)->text(), QStringLiteral("F2"));
    QCOMPARE(SettingsDatabase::instance()->getValue("Application", "HotkeyProfile").toString(), QStringLiteral("Gaming"));

    // Cancel keeps the selection and asks nothing more.
    page->hotkeyModeComboBox->setCurrentIndex(0);
    m_prompts.answers = {QMessageBox::Cancel};
    page->profileManager->setCurrentRow(0);
    QCOMPARE(page->profileManager->currentProfile(), QStringLiteral("Gaming"));
    // The row has already moved when the question appears, so Cancel has to put it back to 1, and
    // doing so must not count as another switch.
    QCOMPARE(page->profileManager->currentRow(), 1);
}

void HotkeysSetupTest::oldHotkeysNotice_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("shown");
    // The data rows differ in the key's name alone; the stored id is "Button2" in both. An old
    // joystick hotkey is thus recognised by its name.
    QTest::newRow("old joystick button: once") << "JOYSTICK BUTTON 2" << QStringList{"Old hotkeys detected"};
    QTest::newRow("keyboard only: never") << "F1" << QStringList{};
}

void HotkeysSetupTest::oldHotkeysNotice() {
    QFETCH(QString, key);
    QFETCH(QStringList, shown);
    const OldHotkeysCheck check;
    const Messages messages;
    // The seams keep plain pointers to these locals, so they are set back to null at the end,
    // before the objects go.
    widgetseams::setHotkeys(&check);
    foundationseams::setPrompts(&messages);
    storeProfile("Default", pttPair({"Button2"}, {key}));
    auto page = makePage();
    page->onShowFoundOldDeviceButtons();
    // The call on the hidden page must not use up the notice either, as the calls after show()
    // still expect it.
    QVERIFY2(messages.titles.isEmpty(), "a page not shown asks nothing");
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    page->onShowFoundOldDeviceButtons();
    // Called twice on purpose: the page remembers that it has shown the notice, so the titles must
    // hold one entry, not two.
    page->onShowFoundOldDeviceButtons();
    QCOMPARE(messages.titles, shown);
    QCOMPARE(page->oldHotkeysNoticeShown(), !shown.isEmpty());
    // The page goes before the seams are cleared, so it never runs without the objects it was
    // built with.
    page.reset();
    foundationseams::setPrompts(nullptr);
    widgetseams::setHotkeys(nullptr);
}

// Creates the QApplication that the widgets need, then runs the test slots in the order they are
// declared.
QTEST_MAIN(HotkeysSetupTest)
#include "tst_hotkeyssetup.moc"
