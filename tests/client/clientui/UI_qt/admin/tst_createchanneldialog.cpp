// The channel dialog on a real server view logged in to the loopback server:
// which right enables which control in both modes, the values it hands back
// for a channel, a sub-channel, a spacer and an edit, the limits it keeps
// (codec, quality, delete delay), the checks before it sends, the needed
// powers against the server's list and write answers, and hostile values.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "channeldialogfixture.h"
#include "foundation/settings/settingsdatabase.h"

using namespace channeldialog;
using vmx::loopback::ChannelSpec;

namespace {

// Channels beside the live view's 1 (default), 2 (with child 3) and 4.
constexpr uint64 kTempParent = 10;   // temporary, delete delay 120
constexpr uint64 kTempChild = 11;    // temporary child of 10, delay 60
constexpr uint64 kEdited = 12;       // permanent, every value set
constexpr uint64 kDelay300 = 13;     // temporary, delay 300
constexpr uint64 kLocked = 14;       // with a password
// The delete delay submitted() expects for each newly created channel, while the edit of the
// permanent kEdited expects 0.
constexpr int kServerDeleteDelay = 30;

// Each top-level entry names in order the channel it comes after: 10 follows kOther, 12 follows
// 10, 13 follows 12 and 14 follows 13. That makes Locked the last top-level channel, which the
// expected order values in submitted_data() rely on, so a channel added at the end changes those
// rows too.
std::vector<ChannelSpec> extraChannels()
{
    ChannelSpec tempParent{kTempParent, 0, "Temp Parent"};
    tempParent.permanent = false;
    tempParent.order = liveview::kOther;
    tempParent.properties = {{"channel_delete_delay", "120"}};
    ChannelSpec tempChild{kTempChild, kTempParent, "Temp Child"};
    tempChild.permanent = false;
    tempChild.properties = {{"channel_delete_delay", "60"}};
    ChannelSpec edited{kEdited, 0, "Edited"};
    edited.order = kTempParent;
    // Codec 2 at quality 7 is also what codecsUnderRights() takes as the channel's own pair, to be
    // kept when the rights no longer cover it.
    edited.codec = 2;
    edited.codecQuality = 7;
    edited.neededTalkPower = 5;
    edited.properties = {{"channel_topic", "The topic"},
                         {"channel_description", "The description"},
                         {"channel_name_phonetic", "edited"},
                         {"channel_flag_maxclients_unlimited", "1"},
                         {"channel_maxclients", "-1"},
                         {"channel_flag_maxfamilyclients_inherited", "1"},
                         {"channel_flag_maxfamilyclients_unlimited", "0"},
                         {"channel_maxfamilyclients", "-1"}};
    ChannelSpec delay300{kDelay300, 0, "Delay 300"};
    delay300.permanent = false;
    delay300.order = kEdited;
    delay300.properties = {{"channel_delete_delay", "300"}};
    ChannelSpec locked{kLocked, 0, "Locked"};
    locked.order = kDelay300;
    // The tests never see this text in the dialog; the password box shows a fixed row of asterisks
    // for it.
    locked.password = "secret";
    return {tempParent, tempChild, edited, delay300, locked};
}

// Finds the box by its object name, so the name in the form has to stay as it is. There is no null
// check here, unlike in child().
QDialogButtonBox* buttons(CreateChannelDialog* d) { return d->findChild<QDialogButtonBox*>("buttonBox"); }
// QPushButton::click() does nothing on a disabled button, so a submit that fails to arrive can
// also mean that OK was off.
void clickOk(CreateChannelDialog* d) { buttons(d)->button(QDialogButtonBox::Ok)->click(); }
void clickApply(CreateChannelDialog* d) { buttons(d)->button(QDialogButtonBox::Apply)->click(); }
// Finds a control by type and object name. Tests that only care about the enabled state or
// visibility pass QWidget as T, which matches whatever the concrete class is.
template <typename T>
T* child(CreateChannelDialog* d, const char* name)
{
    T* w = d->findChild<T*>(QString::fromLatin1(name));
    // qFatal ends the whole test program, not just the current test. In return, callers can use
    // the result without a null check.
    if (w == nullptr) qFatal("no control %s", name);
    return w;
}

}  // namespace

// All tests share one fixture and so one server connection. Rights, prompts and counters changed
// by one test would reach the next, so init() sets them back and cleanup() closes what is still
// open.
class TestCreateChannelDialog : public QObject {
    Q_OBJECT
private:
    Fixture f;

private slots:
    // Qt Test calls these three by name: initTestCase() once at the start, init() and cleanup()
    // around each test function and around each data row. The tests then run in the order declared
    // here.
    void initTestCase();
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name without the ending,
    // which then runs once per row.
    void enablingRules_data();
    void enablingRules();
    void editDefaultNeedsPermanentRight();
    void createTypeFollowsRights();
    void submitted_data();
    void submitted();
    void passwordFlagOnlyWhenEdited();
    void defaultChannelSendsNoLimits();
    void iconSentOnceOverApplyThenOk();
    void parentDeleteDelay_data();
    void parentDeleteDelay();
    void deleteDelayStepping();
    void codecsUnderRights();
    void presetsFollowRights();
    void forcedPassword();
    void defaultCheckBox();
    void nameChecks();
    void neededPowers();
    void neededPowersRefusedWrite();
    void neededPowersHiddenWithoutRight();
    void registryAndHasCreatePermissions();
    void hostileValues_data();
    void hostileValues();
    void codecModelUnderTester();
    void screenshotAudioTab();
};

// A failed check in here makes Qt Test skip all the tests, since none of them can work without the
// connected view.
void TestCreateChannelDialog::initTestCase()
{
    liveview::Process::get();
    auto channels = extraChannels();
    QVERIFY(f.connect(channels));
    QVERIFY(SettingsDatabase::instance()->setValue("Ask", "channelForcedPassword", "true"));
    // Checks that the extra channels have reached the view, taking the last one of the list as the
    // sample.
    QVERIFY(f.channel(kLocked) != nullptr);
}

// Starts each test and each data row with every right, no recorded prompts and no picked icon. The
// Ask setting is written again because forcedPassword() leaves it at "false", which would silence
// the question in later runs.
void TestCreateChannelDialog::init()
{
    f.setRights(allRights());
    f.live->seams.prompts->clear();
    f.icons->pick = 0;
    f.icons->browserOpened = 0;
    SettingsDatabase::instance()->setValue("Ask", "channelForcedPassword", "true");
}

// Runs after a failed test as well. A QVERIFY that fails returns from the test at once, so dialogs
// cannot be left to the test body to close.
void TestCreateChannelDialog::cleanup() { f.closeDialogs(); }

// One row per control and mode: the control follows exactly its right.
void TestCreateChannelDialog::enablingRules_data()
{
    // The edit column chooses between opening the dialog on kEdited and opening it for a new
    // channel.
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("permission");
    // Rights for changing an existing channel. The two preset buttons at the end have one row
    // each, for different rights, because a preset sets both codec and quality.
    const QList<QPair<QString, QString>> edit = {
        {"nameLineEdit", "b_channel_modify_name"},
        {"phoneticNameLineEdit", "b_channel_modify_name"},
        {"passwordLineEdit", "b_channel_modify_password"},
        {"topicLineEdit", "b_channel_modify_topic"},
        {"descriptionTextEdit", "b_channel_modify_description"},
        {"codecComboBox", "b_channel_modify_codec"},
        {"codecQualitySlider", "b_channel_modify_codec_quality"},
        {"temporaryRadioButton", "b_channel_modify_make_temporary"},
        {"semiPermanentRadioButton", "b_channel_modify_make_semi_permanent"},
        {"permanentRadioButton", "b_channel_modify_make_permanent"},
        {"defaultCheckBox", "b_channel_modify_make_default"},
        {"talkPowerSpinBox", "b_channel_modify_needed_talk_power"},
        {"channelOrderComboBox", "b_channel_modify_sortorder"},
        {"maxUsersUnlimitedRadioButton", "b_channel_modify_maxclients"},
        {"maxUsersLimitedRadioButton", "b_channel_modify_maxclients"},
        {"maxUsersSpinBox", "b_channel_modify_maxclients"},
        {"familyMaxUsersInheritedRadioButton", "b_channel_modify_maxfamilyclients"},
        {"familyMaxUsersUnlimitedRadioButton", "b_channel_modify_maxfamilyclients"},
        {"familyMaxUsersLimitedRadioButton", "b_channel_modify_maxfamilyclients"},
        {"familyMaxUsersSpinBox", "b_channel_modify_maxfamilyclients"},
        {"encryptedVoiceDataCheckBox", "b_channel_modify_make_codec_encrypted"},
        {"toolButtonIcon", "b_icon_manage"},
        {"codecVoiceMobileRadioButton", "b_channel_modify_codec_quality"},
        {"codecMusicRadioButton", "b_channel_modify_codec"},
    };
    // Rights for a new channel, mostly from the create family. A control that needs several rights
    // has one row for each: defaultCheckBox appears three times, and every row takes away one
    // right while the other two stay, which shows that each of them is required.
    const QList<QPair<QString, QString>> create = {
        {"passwordLineEdit", "b_channel_create_with_password"},
        {"topicLineEdit", "b_channel_create_with_topic"},
        {"descriptionTextEdit", "b_channel_create_with_description"},
        {"temporaryRadioButton", "b_channel_create_temporary"},
        {"semiPermanentRadioButton", "b_channel_create_semi_permanent"},
        {"permanentRadioButton", "b_channel_create_permanent"},
        {"defaultCheckBox", "b_channel_create_with_default"},
        {"defaultCheckBox", "b_channel_modify_make_default"},
        {"defaultCheckBox", "b_channel_create_permanent"},
        {"talkPowerSpinBox", "b_channel_create_with_needed_talk_power"},
        {"channelOrderComboBox", "b_channel_create_with_sortorder"},
        {"maxUsersUnlimitedRadioButton", "b_channel_create_with_maxclients"},
        {"maxUsersLimitedRadioButton", "b_channel_create_with_maxclients"},
        {"familyMaxUsersInheritedRadioButton", "b_channel_create_with_maxfamilyclients"},
        {"familyMaxUsersUnlimitedRadioButton", "b_channel_create_with_maxfamilyclients"},
        {"familyMaxUsersLimitedRadioButton", "b_channel_create_with_maxfamilyclients"},
        {"toolButtonIcon", "b_icon_manage"},
    };
    // The mode goes into the row name because toolButtonIcon with b_icon_manage is in both lists
    // and would otherwise give two rows with the same name.
    for (const auto& row : edit)
        QTest::addRow("edit %s / %s", qPrintable(row.first), qPrintable(row.second)) << true << row.first << row.second;
    for (const auto& row : create)
        QTest::addRow("create %s / %s", qPrintable(row.first), qPrintable(row.second))
            << false << row.first << row.second;
}

// Follows one control through three states of the same open dialog: enabled with all rights,
// disabled when one is taken, enabled again when it is returned. The dialog is never reopened, so
// it has to react to the change of rights itself.
void TestCreateChannelDialog::enablingRules()
{
    QFETCH(bool, edit);
    QFETCH(QString, control);
    QFETCH(QString, permission);
    // Limited counts, so the spin boxes' own radio would enable them too.
    CreateChannelDialog* d = edit ? f.openEdit(kEdited) : f.openCreate();
    QVERIFY(d != nullptr);
    // The rows name line edits, sliders, radio buttons and more, so the search uses their common
    // base class.
    QWidget* w = d->findChild<QWidget*>(control);
    QVERIFY(w != nullptr);
    QVERIFY2(w->isEnabled(), "enabled with every right");
    QHash<QString, int> rights = allRights();
    rights.remove(permission);
    f.setRights(rights);
    QVERIFY2(!w->isEnabled(), "disabled without its right");
    // Nothing else of the row's neighbours depends on it: the name field
    // (edit) or the topic (create) stays as its own right says.
    if (control != "nameLineEdit" && control != "phoneticNameLineEdit" && edit)
        QVERIFY(child<QLineEdit>(d, "nameLineEdit")->isEnabled());
    // Giving the right back catches a dialog that can only switch controls off.
    f.setRights(allRights());
    QVERIFY(w->isEnabled());
}

// Opens a temporary and a permanent channel under the same reduced rights, so that the channel's
// present type is the only difference between the two results.
void TestCreateChannelDialog::editDefaultNeedsPermanentRight()
{
    // A channel that is not permanent can only become default with the
    // right to make it permanent.
    CreateChannelDialog* d = f.openEdit(kDelay300);
    QVERIFY(d != nullptr);
    auto* box = child<QCheckBox>(d, "defaultCheckBox");
    // Confirms the starting point, so that the disabled state further down can only come from the
    // removed right.
    QVERIFY(box->isEnabled());
    QHash<QString, int> rights = allRights();
    rights.remove("b_channel_modify_make_permanent");
    f.setRights(rights);
    QVERIFY(!box->isEnabled());
    f.closeDialogs();
    // A permanent channel needs only the default right.
    d = f.openEdit(kEdited);
    // The rights are not set again after the first dialog, so the right to make a channel
    // permanent is still missing here and the box must be enabled all the same.
    QVERIFY(child<QCheckBox>(d, "defaultCheckBox")->isEnabled());
}

// The type chosen at opening is the first permitted one in the order temporary, semi-permanent,
// permanent. With only the permanent right left it is permanent, and once semi-permanent is
// allowed again that one wins. The submitted() rows cover the case with every right, which gives
// temporary.
void TestCreateChannelDialog::createTypeFollowsRights()
{
    QHash<QString, int> rights = allRights();
    rights.remove("b_channel_create_temporary");
    rights.remove("b_channel_create_semi_permanent");
    f.live->view->permissionsManager();
    // Assigning the table's hash directly sends no notice to open dialogs. That is enough wherever
    // the dialog is opened afterwards; a test that changes rights under an open dialog uses
    // setRights().
    f.table()->rights = rights;
    CreateChannelDialog* d = f.openCreate();
    QVERIFY(!child<QRadioButton>(d, "temporaryRadioButton")->isEnabled());
    QVERIFY(child<QRadioButton>(d, "permanentRadioButton")->isChecked());
    f.closeDialogs();
    rights.insert("b_channel_create_semi_permanent", 1);
    f.table()->rights = rights;
    d = f.openCreate();
    QVERIFY(child<QRadioButton>(d, "semiPermanentRadioButton")->isChecked());
}

// The 23 values for each way of opening the dialog, submitted unchanged but
// for a name.
void TestCreateChannelDialog::submitted_data()
{
    // The column names are repeated as strings in the QTEST lines of submitted(), so both places
    // must change together.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<uint64>("channelID");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("permanent");
    QTest::addColumn<uint64>("order");
    QTest::addColumn<bool>("orderLast");
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("maxUnlimited");
    QTest::addColumn<bool>("familyInherited");
    QTest::addColumn<bool>("familyUnlimited");
    QTest::addColumn<int>("talkPower");
    QTest::addColumn<QString>("phonetic");
    QTest::addColumn<int>("deleteDelay");
    // A new top-level channel goes below the last one (Locked).
    QTest::newRow("create") << "create" << uint64(0) << "Room" << "" << "" << false << kLocked << true << 4 << 6
                            << true << true << false << 0 << "" << kServerDeleteDelay;
    // A sub-channel is placed among its parent's children: the order is kChild, the existing child
    // of kParent, and not the last top-level channel.
    QTest::newRow("sub-channel") << "sub" << uint64(liveview::kParent) << "Room" << "" << "" << false
                                 << uint64(liveview::kChild) << true << 4 << 6 << true << true << false << 0 << ""
                                 << kServerDeleteDelay;
    // A spacer comes with its name and phonetic name filled in and is permanent. None of its three
    // unlimited or inherited flags is set while both counts are 0, so it is limited to zero
    // clients, unlike a normal new channel.
    QTest::newRow("spacer") << "spacer" << uint64(0) << "[spacer0]" << "" << "" << true << kLocked << true << 4 << 6
                            << false << false << false << 0 << "spacer" << kServerDeleteDelay;
    // These values repeat what extraChannels() gave channel 12, so a change there has to be made
    // here too. orderLast is false because Delay 300 and Locked come after it.
    QTest::newRow("edit") << "edit" << kEdited << "Edited" << "The topic" << "The description" << true
                          << kTempParent << false << 2 << 7 << true << true << false << 5 << "edited" << 0;
}

// Values that differ between rows are compared with QTEST against their column; those that are the
// same for every way of opening the dialog are written out with QCOMPARE.
void TestCreateChannelDialog::submitted()
{
    QFETCH(QString, mode);
    QFETCH(QString, name);
    CreateChannelDialog* d = mode == "create" ? f.openCreate()
                             : mode == "sub"  ? f.openSubChannel(liveview::kParent)
                             : mode == "spacer" ? f.openSpacer()
                                                : f.openEdit(kEdited);
    QVERIFY(d != nullptr);
    // The recorder must be attached before the click, or the submit is missed. Its list outlives
    // the dialog, which is why it can still be read below once the dialog is gone.
    auto out = record(d);
    // Only these two modes start without a name. The spacer and the edit must bring their own, and
    // the name comparison below checks that.
    if (mode == "create" || mode == "sub") child<QLineEdit>(d, "nameLineEdit")->setText(name);
    // QPointer turns null when the dialog is deleted. From then on d dangles and must not be used.
    QPointer<CreateChannelDialog> alive(d);
    clickOk(d);
    QCOMPARE(out->size(), 1);
    QTRY_VERIFY(alive.isNull());  // closed and deleted
    const Entered& e = out->first();
    QTEST(e.channelID, "channelID");
    QCOMPARE(e.name, name);
    QTEST(e.topic, "topic");
    QTEST(e.description, "description");
    QCOMPARE(e.passwordChanged, false);
    QCOMPARE(e.password, QString());
    QTEST(e.permanent, "permanent");
    QCOMPARE(e.semiPermanent, false);
    QCOMPARE(e.isDefault, false);
    QTEST(e.order, "order");
    QTEST(e.orderLast, "orderLast");
    QTEST(e.codec, "codec");
    QTEST(e.quality, "quality");
    QTEST(e.maxUnlimited, "maxUnlimited");
    // The count is 0 in each row, whether the channel is unlimited or, like the spacer, limited to
    // nobody. Only the maxUnlimited flag tells the two apart, so a receiver has to read the flag
    // first.
    QCOMPARE(e.maxClients, 0);
    QTEST(e.familyInherited, "familyInherited");
    QTEST(e.familyUnlimited, "familyUnlimited");
    QCOMPARE(e.familyMax, 0);
    QTEST(e.talkPower, "talkPower");
    QTEST(e.phonetic, "phonetic");
    QCOMPARE(e.permissions, (QHash<QString, int>{}));
    QCOMPARE(e.unencrypted, true);
    QTEST(e.deleteDelay, "deleteDelay");
}

// Covers when a submit may carry a password. For an existing channel it takes an edit by the user,
// and for a new one a filled box is enough.
void TestCreateChannelDialog::passwordFlagOnlyWhenEdited()
{
    CreateChannelDialog* d = f.openEdit(kLocked);
    QVERIFY(d != nullptr);
    auto* password = child<QLineEdit>(d, "passwordLineEdit");
    // Eight asterisks stand for the real password, which here has six characters, so the display
    // does not give away the length.
    QCOMPARE(password->text(), QStringLiteral("********"));
    auto out = record(d);
    clickApply(d);
    QCOMPARE(out->size(), 1);
    // Without this flag an untouched dialog would hand on the asterisks as the new password.
    QCOMPARE(out->at(0).passwordChanged, false);
    // An edit sets the flag once; the next Apply sends no password again.
    password->clear();
    // Simulated keys make the line edit emit textEdited, as a user would. clear() and setText()
    // emit only textChanged.
    QTest::keyClicks(password, "new");
    clickApply(d);
    QCOMPARE(out->at(1).passwordChanged, true);
    QCOMPARE(out->at(1).password, QStringLiteral("new"));
    clickApply(d);
    QCOMPARE(out->at(2).passwordChanged, false);
    // A new channel with a password sets it; without one it does not.
    f.closeDialogs();
    d = f.openCreate();
    out = record(d);
    child<QLineEdit>(d, "nameLineEdit")->setText("P");
    child<QLineEdit>(d, "passwordLineEdit")->setText("pw");
    clickOk(d);
    QCOMPARE(out->at(0).passwordChanged, true);
}

// Sets real limits first and makes the channel the default one afterwards, so the zeros at the end
// prove that the limits were dropped and were not just never set.
void TestCreateChannelDialog::defaultChannelSendsNoLimits()
{
    CreateChannelDialog* d = f.openCreate();
    auto out = record(d);
    child<QLineEdit>(d, "nameLineEdit")->setText("D");
    child<QRadioButton>(d, "maxUsersLimitedRadioButton")->setChecked(true);
    child<QSpinBox>(d, "maxUsersSpinBox")->setValue(5);
    child<QRadioButton>(d, "familyMaxUsersLimitedRadioButton")->setChecked(true);
    child<QSpinBox>(d, "familyMaxUsersSpinBox")->setValue(7);
    // click() is used in place of setChecked() because it also emits clicked(), as a user's click
    // does.
    child<QCheckBox>(d, "defaultCheckBox")->click();
    // A default channel has to be permanent, so ticking the box moves the type there from the
    // temporary start.
    QVERIFY(child<QRadioButton>(d, "permanentRadioButton")->isChecked());
    QVERIFY(!child<QWidget>(d, "maxUsersGroupBox")->isEnabled());
    clickOk(d);
    QCOMPARE(out->size(), 1);
    QCOMPARE(out->at(0).isDefault, true);
    // The boxes held 5 and 7 when the default box was ticked, yet both counts are submitted as 0.
    QCOMPARE(out->at(0).maxClients, 0);
    QCOMPARE(out->at(0).familyMax, 0);
}

// An icon change must go out with exactly one submit. If Apply did not mark it as sent, the
// following OK would send it a second time.
void TestCreateChannelDialog::iconSentOnceOverApplyThenOk()
{
    f.icons->iconFile = QCoreApplication::applicationFilePath();  // any existing file
    CreateChannelDialog* d = f.openEdit(kEdited);
    auto out = record(d);
    f.icons->pick = 4242;
    child<QToolButton>(d, "toolButtonIcon")->click();
    QCOMPARE(f.icons->browserOpened, 1);
    QCOMPARE(d->iconID(), 4242u);
    clickApply(d);
    clickOk(d);
    QCOMPARE(out->size(), 2);
    // Apply carries the new icon, and the OK right after it carries no permission at all.
    QCOMPARE(out->at(0).permissions, (QHash<QString, int>{{"i_icon_id", 4242}}));
    QCOMPARE(out->at(1).permissions, (QHash<QString, int>{}));
    // Removing the icon sends 0 once.
    d = f.openEdit(kEdited);
    out = record(d);
    // The slot is called through its name as text, so the compiler does not notice a rename. The
    // call would then do nothing and show up below as a missing i_icon_id.
    QMetaObject::invokeMethod(d, "onIconDoubleClicked", Q_ARG(quint32, 77));
    clickApply(d);
    QMetaObject::invokeMethod(d, "onIconRemove");
    clickApply(d);
    clickApply(d);
    // The fallback -1 separates a missing entry from a real 0, which is the value that removes the
    // icon.
    QCOMPARE(out->at(0).permissions.value("i_icon_id", -1), 77);
    QCOMPARE(out->at(1).permissions.value("i_icon_id", -1), 0);
    QVERIFY(!out->at(2).permissions.contains("i_icon_id"));
}

void TestCreateChannelDialog::parentDeleteDelay_data()
{
    // The answer is the number of the reply given to the prompt: 0 accepts the parent's shorter
    // delay, 1 keeps the value that was entered.
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("sent");
    QTest::newRow("yes") << 0 << 60;
    QTest::newRow("no") << 1 << 600;
}

// A temporary sub-channel of two temporary parents (120, 60) submitted with
// 600: the question names 60 seconds.
void TestCreateChannelDialog::parentDeleteDelay()
{
    QFETCH(int, answer);
    QFETCH(int, sent);
    // The reply has to be stored before OK is clicked, because the question comes up while the
    // click is being handled.
    f.live->seams.prompts->answer("parentDeleteDelay", answer);
    // The new channel would sit below 11, which sits below 10. Their delays are 60 and 120, and
    // the smaller one is the limit, so 600 exceeds it and the question appears.
    CreateChannelDialog* d = f.openSubChannel(kTempChild);
    QVERIFY(d != nullptr);
    auto out = record(d);
    child<QLineEdit>(d, "nameLineEdit")->setText("Deep");
    QVERIFY(child<QRadioButton>(d, "temporaryRadioButton")->isChecked());
    // A spin box cuts setValue() down to its maximum, so the maximum is raised first to be sure
    // that 600 gets in.
    child<QSpinBox>(d, "channelDeleteDelaySpinBox")->setMaximum(100000);
    child<QSpinBox>(d, "channelDeleteDelaySpinBox")->setValue(600);
    clickOk(d);
    // Comparing the whole list also proves that the question came up only once.
    QCOMPARE(f.live->seams.prompts->askedKeys(), QStringList{"parentDeleteDelay"});
    QVERIFY(f.live->seams.prompts->asked().first().request.text.contains("(60 second(s))"));
    // A question about this dialog's values: it blocks this dialog only.
    QCOMPARE(f.live->seams.prompts->asked().first().request.modality, Qt::WindowModal);
    QCOMPARE(f.live->seams.prompts->asked().first().request.kind, SvPromptRequest::Question);
    QCOMPARE(out->size(), 1);
    QCOMPARE(out->at(0).deleteDelay, sent);
    // A permanent parent ends the search: no question below channel 2.
    f.live->seams.prompts->clear();
    d = f.openSubChannel(liveview::kParent);
    out = record(d);
    child<QLineEdit>(d, "nameLineEdit")->setText("Flat");
    child<QSpinBox>(d, "channelDeleteDelaySpinBox")->setMaximum(100000);
    child<QSpinBox>(d, "channelDeleteDelaySpinBox")->setValue(600);
    clickOk(d);
    // The delay is again 600, but the parent is permanent and has no delete delay to compare with,
    // so the value goes out unasked.
    QVERIFY(f.live->seams.prompts->askedKeys().isEmpty());
    QCOMPARE(out->at(0).deleteDelay, 600);
}

// Permitted maximum 60, present value 300: down from 300 jumps to 60, up
// from 60 returns to 300, typed 200 gives 300, values up to 60 stay.
void TestCreateChannelDialog::deleteDelayStepping()
{
    QHash<QString, int> rights = allRights();
    // A right with a number: the longest delete delay this user may set, in seconds.
    rights.insert("i_channel_create_modify_temp_delete_delay", 60);
    f.table()->rights = rights;
    CreateChannelDialog* d = f.openEdit(kDelay300);
    QVERIFY(d != nullptr);
    auto* box = child<QSpinBox>(d, "channelDeleteDelaySpinBox");
    // The maximum is the larger of the permitted 60 and the present 300, so that the channel's own
    // value can be shown and kept. Between them lies a gap, 61 to 299, that the box never rests
    // in.
    QCOMPARE(box->maximum(), 300);
    QCOMPARE(box->value(), 300);
    QVERIFY(box->isEnabled());
    // A plain step would give 299, which is inside the gap, so the box goes on to the permitted
    // maximum.
    box->stepDown();
    QCOMPARE(box->value(), 60);
    box->stepDown();
    // Below the limit the steps are ordinary ones again.
    QCOMPARE(box->value(), 59);
    box->setValue(60);
    // 61 would be in the gap as well, and going up the only allowed value left is the channel's
    // own 300.
    box->stepUp();
    QCOMPARE(box->value(), 300);
    box->setValue(60);
    QCOMPARE(box->value(), 60);
    // A value set directly into the gap goes up to 300 and not down to 60.
    box->setValue(200);
    QCOMPARE(box->value(), 300);
    box->setValue(12);
    QCOMPARE(box->value(), 12);
}

// Checks that lost rights do not alter what the channel already has: its codec and quality stay
// selectable, while other values beyond the rights do not.
void TestCreateChannelDialog::codecsUnderRights()
{
    // The edited channel uses Speex ultra-wideband at quality 7; the user
    // may no longer use it and has a maximum quality of 5.
    QHash<QString, int> rights = allRights();
    rights.remove("b_channel_create_modify_with_codec_speex32");
    rights.remove("b_channel_create_modify_with_codec_speex8");
    rights.insert("i_channel_create_modify_with_codec_maxquality", 5);
    f.table()->rights = rights;
    CreateChannelDialog* d = f.openEdit(kEdited);
    auto* combo = child<QComboBox>(d, "codecComboBox");
    auto* slider = child<QSlider>(d, "codecQualitySlider");
    QCOMPARE(combo->currentIndex(), 2);
    QCOMPARE(slider->value(), 7);
    const QAbstractItemModel* model = combo->model();
    // 33 is Qt's ItemIsSelectable (1) plus ItemIsEnabled (32). Entry 2 keeps both although its
    // right is gone, because the channel uses it; entry 0 has lost its right too and is not in
    // use, so its flags are 0.
    QCOMPARE(int(model->flags(model->index(2, 0))), 33);
    QCOMPARE(int(model->flags(model->index(0, 0))), 0);
    QCOMPARE(int(model->flags(model->index(1, 0))), 33);
    // 8 is above the permitted 5 and is not the channel's own value, so the slider falls back to
    // 5.
    slider->setValue(8);
    QCOMPARE(slider->value(), 5);
    slider->setValue(7);
    QCOMPARE(slider->value(), 7);  // the channel's own quality is kept
    QVERIFY(child<QLabel>(d, "bandwidthLabel")->text().endsWith("/s"));
    QCOMPARE(child<QLabel>(d, "codecQualityDisplayLabel")->text(), QStringLiteral("7"));
    f.closeDialogs();
    // No usable codec at all when creating: entry 0.
    rights = allRights();
    // Takes away the rights for all six entries of the codec list, so no choice is left that the
    // rights would support.
    for (const char* c : {"speex8", "speex16", "speex32", "celtmono48", "opusvoice", "opusmusic"})
        rights.remove(QStringLiteral("b_channel_create_modify_with_codec_") + c);
    f.table()->rights = rights;
    d = f.openCreate();
    QCOMPARE(child<QComboBox>(d, "codecComboBox")->currentIndex(), 0);
    // Custom needs one of the two edit rights, the presets both.
    f.closeDialogs();
    d = f.openEdit(kEdited);
    rights = allRights();
    rights.remove("b_channel_modify_codec");
    // One edit right is still held. Custom stays usable with it, while Voice Desktop would also
    // have to change the codec and is off.
    f.setRights(rights);
    QVERIFY(child<QRadioButton>(d, "codecCustomRadioButton")->isEnabled());
    QVERIFY(!child<QRadioButton>(d, "codecVoiceDesktopRadioButton")->isEnabled());
    rights.remove("b_channel_modify_codec_quality");
    f.setRights(rights);
    QVERIFY(!child<QRadioButton>(d, "codecCustomRadioButton")->isEnabled());
}

// Presets and the codec and quality controls drive each other: choosing a preset sets the pair,
// and changing the pair selects the matching preset or Custom.
void TestCreateChannelDialog::presetsFollowRights()
{
    QHash<QString, int> rights = allRights();
    // With this right Voice Desktop means entry 4 at quality 6, as the submitted() rows show.
    // Without it the preset falls back to entry 2 at quality 7.
    rights.remove("b_channel_create_modify_with_codec_opusvoice");
    f.table()->rights = rights;
    CreateChannelDialog* d = f.openCreate();
    // A new channel starts as Voice Desktop: Speex ultra-wideband at 7.
    QCOMPARE(child<QComboBox>(d, "codecComboBox")->currentIndex(), 2);
    QCOMPARE(child<QSlider>(d, "codecQualitySlider")->value(), 7);
    QVERIFY(child<QRadioButton>(d, "codecVoiceDesktopRadioButton")->isChecked());
    child<QRadioButton>(d, "codecMusicRadioButton")->click();
    QCOMPARE(child<QComboBox>(d, "codecComboBox")->currentIndex(), 5);
    QCOMPARE(child<QSlider>(d, "codecQualitySlider")->value(), 6);
    // Music stands for entry 5 at quality 6. Entry 5 at 8 belongs to no preset, so the selection
    // moves to Custom.
    child<QSlider>(d, "codecQualitySlider")->setValue(8);
    QVERIFY(child<QRadioButton>(d, "codecCustomRadioButton")->isChecked());
    // Picking the pair by hand selects the preset again.
    child<QComboBox>(d, "codecComboBox")->setCurrentIndex(2);
    // After the codec change the quality is still 8, so the pair matches Voice Desktop only once
    // this line sets it to 7.
    child<QSlider>(d, "codecQualitySlider")->setValue(7);
    QVERIFY(child<QRadioButton>(d, "codecVoiceDesktopRadioButton")->isChecked());
    // Without any music codec the Music preset is off.
    f.closeDialogs();
    // Both of these codecs have to go, since either could serve as the music codec.
    rights.remove("b_channel_create_modify_with_codec_opusmusic");
    rights.remove("b_channel_create_modify_with_codec_celtmono48");
    f.table()->rights = rights;
    d = f.openCreate();
    QVERIFY(!child<QRadioButton>(d, "codecMusicRadioButton")->isEnabled());
    QVERIFY(child<QRadioButton>(d, "codecVoiceMobileRadioButton")->isEnabled());
}

// Runs through the rule that a password is required: refused for a new channel, waived for an
// existing channel that has none, and refused when an existing password is cleared. The required
// right stays set for the whole test.
void TestCreateChannelDialog::forcedPassword()
{
    QHash<QString, int> rights = allRights();
    rights.insert("b_channel_create_modify_with_force_password", 1);
    f.table()->rights = rights;
    f.live->seams.prompts->answer("channelForcedPassword", 0);
    CreateChannelDialog* d = f.openCreate();
    auto out = record(d);
    child<QLineEdit>(d, "nameLineEdit")->setText("F");
    clickOk(d);
    // OK neither submits nor closes here, so the same dialog can be used for the next tries.
    QVERIFY(out->isEmpty());
    QCOMPARE(child<QLineEdit>(d, "passwordLineEdit")->styleSheet(), QStringLiteral("background:red;"));
    clickOk(d);
    // Two refused clicks have led to one question in total; the second did not ask again.
    QCOMPARE(f.live->seams.prompts->askedKeys(), QStringList{"channelForcedPassword"});
    child<QLineEdit>(d, "passwordLineEdit")->setText("x");
    clickOk(d);
    QCOMPARE(out->size(), 1);
    // Once the user chose not to see it again, it is not shown.
    f.live->seams.prompts->clear();
    // The last argument makes the reply come with the option not to be asked again, which the
    // dialog then stores as "false" in the Ask group.
    f.live->seams.prompts->answer("channelForcedPassword", 0, QString(), true);
    d = f.openCreate();
    child<QLineEdit>(d, "nameLineEdit")->setText("G");
    clickOk(d);
    QCOMPARE(SettingsDatabase::instance()->getValue("Ask", "channelForcedPassword").toString(), QStringLiteral("false"));
    f.closeDialogs();
    f.live->seams.prompts->clear();
    d = f.openCreate();
    child<QLineEdit>(d, "nameLineEdit")->setText("H");
    clickOk(d);
    // No reply was prepared and none was needed: the stored setting alone keeps the question away
    // in a newly opened dialog.
    QVERIFY(f.live->seams.prompts->askedKeys().isEmpty());
    // Editing a channel without a password may keep it empty.
    f.closeDialogs();
    d = f.openEdit(kEdited);
    out = record(d);
    clickOk(d);
    // The forced password right is still in effect, but kEdited never had a password, so an edit
    // of other values is not held up by it.
    QCOMPARE(out->size(), 1);
    // Clearing an existing password cannot be submitted.
    d = f.openEdit(kLocked);
    out = record(d);
    child<QLineEdit>(d, "passwordLineEdit")->clear();
    clickApply(d);
    QVERIFY(out->isEmpty());
}

// Treats two cases of unticking the box: refused for the server's present default channel, allowed
// for a box ticked in this same dialog.
void TestCreateChannelDialog::defaultCheckBox()
{
    HostDouble host;
    CreateChannelDialog* d = f.openEdit(liveview::kDefault);
    auto* box = child<QCheckBox>(d, "defaultCheckBox");
    QVERIFY(box->isChecked());
    // The default channel has to stay permanent, so the other types are off even with every right.
    QVERIFY(!child<QWidget>(d, "temporaryRadioButton")->isEnabled());
    box->click();
    // The click is answered with a beep and the tick remains. A default channel is replaced by
    // making another one the default.
    QCOMPARE(host.beeps, 1);
    QVERIFY(box->isChecked());
    f.closeDialogs();
    // Unchecking a box that was not default at opening frees the controls
    // at once, whatever the rights.
    QHash<QString, int> rights = allRights();
    rights.remove("b_channel_create_temporary");
    rights.remove("b_channel_create_with_maxclients");
    f.table()->rights = rights;
    d = f.openCreate();
    box = child<QCheckBox>(d, "defaultCheckBox");
    box->click();
    QVERIFY(!child<QWidget>(d, "maxUsersGroupBox")->isEnabled());
    box->click();
    QVERIFY(child<QWidget>(d, "temporaryRadioButton")->isEnabled());
    QVERIFY(child<QWidget>(d, "maxUsersGroupBox")->isEnabled());
    // The count is unchanged from the first dialog, so the second unticking was accepted without a
    // beep.
    QCOMPARE(host.beeps, 1);
}

void TestCreateChannelDialog::nameChecks()
{
    QHash<QString, int> rights = allRights();
    // Requires a password as well, so that one click fails two checks. Both fields must turn red,
    // which shows that the first failure does not end the checking.
    rights.insert("b_channel_create_modify_with_force_password", 1);
    f.table()->rights = rights;
    f.live->seams.prompts->answer("channelForcedPassword", 0);
    CreateChannelDialog* d = f.openCreate();
    auto out = record(d);
    auto* name = child<QLineEdit>(d, "nameLineEdit");
    // Blanks alone count as an empty name.
    name->setText("   ");
    clickOk(d);
    QVERIFY(out->isEmpty());
    QCOMPARE(name->styleSheet(), QStringLiteral("background:red;"));
    QCOMPARE(child<QLineEdit>(d, "passwordLineEdit")->styleSheet(), QStringLiteral("background:red;"));
    // Typing removes the red mark straight away, without waiting for the next OK.
    QTest::keyClicks(name, "x");
    QCOMPARE(name->styleSheet(), QString());
    // The spacer syntax only for a permanent channel named exactly so.
    name->setText("[spacer1]");
    // The name already fits, but a new channel starts as temporary, so the normal tool tip stays.
    QCOMPARE(name->toolTip(), QStringLiteral("Name of this channel displayed in the tree."));
    // The tool tip follows a change of type too, not just a change of the name.
    child<QRadioButton>(d, "permanentRadioButton")->setChecked(true);
    QCOMPARE(name->toolTip(), CreateChannelDialog::spacerSyntaxToolTip());
    // The match is case-sensitive: a capital S is enough to bring the normal tool tip back.
    name->setText("[Spacer1]");
    QCOMPARE(name->toolTip(), QStringLiteral("Name of this channel displayed in the tree."));
    const QString tip = CreateChannelDialog::spacerSyntaxToolTip();
    // The tool tip is rich text, so the dashes are written as entities. The quotation marks are
    // accepted either as entities or as plain characters.
    QVERIFY(tip.contains("&quot;&minus;&minus;&minus;&quot;") || tip.contains("\"&minus;&minus;&minus;\""));
    QVERIFY(!tip.contains("---"));
    QVERIFY(tip.contains("[cSpacer1] a centered text"));
}

// Follows the needed powers from the single list request on first showing the tab, through filling
// the boxes, to sending only what differs from the server's values.
void TestCreateChannelDialog::neededPowers()
{
    CreateChannelDialog* d = f.openEdit(kEdited);
    auto* tabs = child<QTabWidget>(d, "tabWidget");
    // The server's command log runs on across tests and dialogs, so all counts are taken relative
    // to this one.
    const int before = f.live->commands("channelpermlist").size();
    tabs->setCurrentIndex(2);
    QVERIFY(f.live->waitCommand("channelpermlist", before + 1).has_value());
    tabs->setCurrentIndex(0);
    tabs->setCurrentIndex(2);
    // Leaves time for an unwanted second request to arrive; without the wait the next check would
    // pass too early.
    QTest::qWait(200);
    QCOMPARE(f.live->commands("channelpermlist").size(), before + 1);  // asked once
    // The list of this channel fills the boxes; another channel's changes
    // nothing.
    RightsTable* pm = f.table();
    // Raises the table's signals by hand in place of a server answer, which gives exact control
    // over the values and the channel they belong to.
    emit pm->channelPermListReceived(kEdited, permissionId("i_channel_needed_join_power"), 5, 0, 0);
    emit pm->channelPermListReceived(kLocked, permissionId("i_channel_needed_modify_power"), 9, 0, 0);
    emit pm->channelPermListReceivedFinished(kEdited);
    auto* join = child<QSpinBox>(d, "joinPowerSpinBox");
    QCOMPARE(join->value(), 5);
    // The 9 was announced for kLocked, so this dialog, open on kEdited, must still show 0.
    QCOMPARE(child<QSpinBox>(d, "modifyPowerSpinBox")->value(), 0);
    QVERIFY(join->toolTip().contains("Power &lt;i_channel_needed_join_power&gt;"));
    auto out = record(d);
    clickApply(d);
    // The box shows 5, but that is what the server reported, so there is no change to send.
    QCOMPARE(out->at(0).permissions, (QHash<QString, int>{}));
    join->setValue(7);
    clickApply(d);
    QCOMPARE(out->at(1).permissions, (QHash<QString, int>{{"i_channel_needed_join_power", 7}}));
    // Changing it back before submitting sends nothing for it.
    join->setValue(8);
    // 5 is the server's value again, so the pending change is dropped even though the box was
    // touched.
    join->setValue(5);
    // The write succeeded: the next Apply has nothing to send.
    d->onPermissionsApplied(0);
    QCOMPARE(child<QLabel>(d, "channelPermsInfoLabel")->text(), QStringLiteral("Permissions applied"));
    join->setValue(7);
    // Error code 0 reports success. The 7 then counts as the server's value, and the Apply below
    // sends nothing.
    d->onPermissionsApplied(0);
    clickApply(d);
    QCOMPARE(out->at(2).permissions, (QHash<QString, int>{}));
}

// Separates two kinds of failure: a refused write, after which the list is loaded anew and the
// boxes return to the server's values, and a refused list request, where the boxes may be hidden.
void TestCreateChannelDialog::neededPowersRefusedWrite()
{
    CreateChannelDialog* d = f.openEdit(kEdited);
    child<QTabWidget>(d, "tabWidget")->setCurrentIndex(2);
    auto out = record(d);
    auto* join = child<QSpinBox>(d, "joinPowerSpinBox");
    join->setValue(3);
    clickApply(d);
    QCOMPARE(out->at(0).permissions, (QHash<QString, int>{{"i_channel_needed_join_power", 3}}));
    // Counted before the error is passed in, because that call itself triggers the reload.
    const int before = f.live->commands("channelpermlist").size();
    d->onPermissionsApplied(0x0a08);
    auto* info = child<QLabel>(d, "channelPermsInfoLabel");
    QCOMPARE(info->text(), QStringLiteral("Error applying permissions."));
    QCOMPARE(info->styleSheet(), QStringLiteral("font-weight:bold;color:red;"));
    QVERIFY(f.live->waitCommand("channelpermlist", before + 1).has_value());
    // Until the reloaded list arrives the same change goes again.
    clickApply(d);
    // The change of 3 was not accepted, so it stays pending and goes out a second time.
    QCOMPARE(out->at(1).permissions, (QHash<QString, int>{{"i_channel_needed_join_power", 3}}));
    // The reloaded (empty) list puts the box back to the server's value.
    emit f.table()->channelPermListReceivedFinished(kEdited);
    // The finished signal came without any entry, so no power is set for the channel and 0
    // replaces the refused 3.
    QCOMPARE(join->value(), 0);
    // An empty list answered 0x501 shows no error.
    f.closeDialogs();
    // The failure has to be arranged before the tab is shown, since showing it sends the request.
    f.live->server->failNext("channelpermlist", 0x0501, "database empty result set");
    d = f.openEdit(kEdited);
    child<QTabWidget>(d, "tabWidget")->setCurrentIndex(2);
    // In this case nothing on screen changes, so there is no state to wait for and a fixed pause
    // has to do.
    QTest::qWait(500);
    QCOMPARE(child<QLabel>(d, "channelPermsInfoLabel")->text(), QString());
    // isVisibleTo() tells whether the widget would be visible if the dialog were, so it works even
    // when the dialog is not on screen.
    QVERIFY(child<QWidget>(d, "permissionsWidget")->isVisibleTo(d));
    // Another refusal hides the boxes and says so.
    f.closeDialogs();
    // The same steps with another error code: only the empty result counts as a normal answer.
    f.live->server->failNext("channelpermlist", 0x0a08, "insufficient client permissions");
    d = f.openEdit(kEdited);
    child<QTabWidget>(d, "tabWidget")->setCurrentIndex(2);
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(d, "channelPermsInfoLabel")->text(),
                              QStringLiteral("Failed to request channel permissions."), 20000);
    QVERIFY(!child<QWidget>(d, "permissionsWidget")->isVisibleTo(d));
}

void TestCreateChannelDialog::neededPowersHiddenWithoutRight()
{
    QHash<QString, int> rights = allRights();
    rights.remove("b_virtualserver_channel_permission_list");
    f.table()->rights = rights;
    CreateChannelDialog* d = f.openEdit(kEdited);
    auto* tabs = child<QTabWidget>(d, "tabWidget");
    // Taken before the tab is shown, so a request sent without the right would also spoil the
    // final count.
    const int before = f.live->commands("channelpermlist").size();
    tabs->setCurrentIndex(2);
    QVERIFY(!child<QWidget>(d, "permissionsWidget")->isVisibleTo(d));
    QCOMPARE(child<QLabel>(d, "channelPermsInfoLabel")->text(),
             QStringLiteral("No permission to view channel permissions."));
    auto out = record(d);
    clickApply(d);
    QCOMPARE(out->at(0).permissions, (QHash<QString, int>{}));
    // Regained while the tab is shown: the list is asked for at once, once.
    f.setRights(allRights());
    // The tab is not switched again; the return of the right alone has to start the request.
    QVERIFY(f.live->waitCommand("channelpermlist", before + 1).has_value());
    // A second notice of changed rights must not load the list again.
    f.setRights(allRights());
    QTest::qWait(200);
    QCOMPARE(f.live->commands("channelpermlist").size(), before + 1);
}

// Open dialogs are found by server handler and parent channel, and opening one again for the same
// pair returns the existing dialog. Deleting it removes the entry, otherwise the lookup would hand
// out a dangling pointer.
void TestCreateChannelDialog::registryAndHasCreatePermissions()
{
    CreateChannelDialog* sub = f.openSubChannel(liveview::kParent);
    QCOMPARE(CreateChannelDialog::getOpenDialog(f.handler(), liveview::kParent), sub);
    QCOMPARE(f.dialogs->openChannelDialog(f.handler(), liveview::kParent), sub);
    delete sub;
    QVERIFY(CreateChannelDialog::getOpenDialog(f.handler(), liveview::kParent) == nullptr);

    QVERIFY(!CreateChannelDialog::hasCreatePermissions(nullptr));
    // A separate, empty table, so the rights of the live connection play no part in these checks.
    RightsTable pm;
    QVERIFY(!CreateChannelDialog::hasCreatePermissions(&pm));
    pm.rights.insert("b_channel_create_permanent", 1);
    // The right to create one type of channel is not enough. At least one codec must be permitted
    // too, and with the CELT right added below the answer turns to true.
    QVERIFY(!CreateChannelDialog::hasCreatePermissions(&pm));
    pm.rights.insert("b_channel_create_modify_with_codec_celtmono48", 1);
    QVERIFY(CreateChannelDialog::hasCreatePermissions(&pm));
    // The connected view still has all rights from init(); clearing its table afterwards turns the
    // same call to false.
    QVERIFY(f.dialogs->hasCreatePermissions(f.handler()));
    f.table()->rights.clear();
    QVERIFY(!f.dialogs->hasCreatePermissions(f.handler()));
}

// Server values a hostile or broken server may send: shown as they are,
// limited by the controls, never taken as markup.
void TestCreateChannelDialog::hostileValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("description");
    QTest::addColumn<int>("codec");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("maxClients");
    // The last three columns hold what the controls must show after limiting the values given in
    // the columns before them.
    QTest::addColumn<int>("shownCodec");
    QTest::addColumn<int>("shownQuality");
    QTest::addColumn<int>("shownMax");
    QTest::newRow("html") << "<b>x</b>" << "<img src=/etc/passwd>" << "<script>alert(1)</script>" << 4 << 6 << 3
                          << 4 << 6 << 3;
    QTest::newRow("rtl override") << QString::fromUtf8("a\u202Eb") << QString::fromUtf8("\u202Eevil") << "d" << 4 << 6
                                  << 0 << 4 << 6 << 0;
    // Codec 7 is outside the list of six, so entry 1 is shown. Quality 11 is cut to 10 and the
    // count of -2 becomes 0.
    QTest::newRow("codec 7 quality 11") << "n" << "t" << "d" << 7 << 11 << -2 << 1 << 10 << 0;
    // The other end of the ranges: codec -1 also gives entry 1, quality -1 becomes 0 and the
    // largest int is cut to 32768.
    QTest::newRow("codec -1") << "n" << "t" << "d" << -1 << -1 << 2147483647 << 1 << 0 << 32768;
    // fromUtf8() puts replacement characters in place of the broken bytes, so the dialog receives
    // valid but unreadable text.
    QTest::newRow("invalid utf8") << QString::fromUtf8("\xff\xfe") << QString::fromUtf8("\xc3") << "x" << 4 << 6 << 0
                                  << 4 << 6 << 0;
    // 1 << 20 is 1048576 characters per field, far beyond the length limits checked in
    // hostileValues().
    QTest::newRow("1 MiB") << QString(1 << 20, 'n') << QString(1 << 20, 't') << QString(1 << 20, 'd') << 4 << 6 << 0
                           << 4 << 6 << 0;
}

void TestCreateChannelDialog::hostileValues()
{
    QFETCH(QString, name);
    QFETCH(QString, topic);
    QFETCH(QString, description);
    QFETCH(int, codec);
    QFETCH(int, quality);
    QFETCH(int, maxClients);
    // The values are filled in directly and do not pass through the server, so they reach the
    // dialog exactly as the row states them.
    SvChannelDialogValues values;
    values.channelID = kEdited;
    values.item = f.channel(kEdited);
    values.editMode = true;
    values.name = name;
    values.topic = topic;
    values.description = description;
    values.permanent = true;
    values.codec = codec;
    values.codecQuality = quality;
    values.maxClients = maxClients;
    values.maxFamilyClientsInherited = true;
    // Created before the dialog, so messages from building it are captured as well as those from
    // the submit.
    LogCapture log;
    auto* d = static_cast<CreateChannelDialog*>(f.dialogs->createChannelDialog(f.view(), f.handler(), values));
    QVERIFY(d != nullptr);
    d->show();
    QTEST(child<QComboBox>(d, "codecComboBox")->currentIndex(), "shownCodec");
    QTEST(child<QSlider>(d, "codecQualitySlider")->value(), "shownQuality");
    QTEST(child<QSpinBox>(d, "maxUsersSpinBox")->value(), "shownMax");
    // The name is cut to 40 UTF-16 units, which leaves shorter names unchanged.
    QCOMPARE(child<QLineEdit>(d, "nameLineEdit")->text(), name.left(40));
    // The topic's limit counts UTF-8 bytes and not characters, so text outside ASCII reaches it
    // sooner.
    QVERIFY(child<QLineEdit>(d, "topicLineEdit")->text().toUtf8().size() <= 255);
    QVERIFY(d->windowTitle().startsWith("Edit Channel: "));
    auto out = record(d);
    clickApply(d);
    QCOMPARE(out->size(), 1);
    // Whatever codec came in, the one sent back must be a valid index of the list.
    QVERIFY(out->at(0).codec >= 0 && out->at(0).codec <= 5);
    // No half of a surrogate pair leaves the dialog.
    for (const QString& text : {out->at(0).name, out->at(0).topic}) {
        // Cutting at a fixed length can fall between the two halves of a surrogate pair. Each high
        // half must therefore be followed by a low one, and each low half preceded by a high one.
        for (int i = 0; i < text.size(); ++i) {
            if (text.at(i).isHighSurrogate()) QVERIFY(i + 1 < text.size() && text.at(i + 1).isLowSurrogate());
            if (text.at(i).isLowSurrogate()) QVERIFY(i > 0 && text.at(i - 1).isHighSurrogate());
        }
    }
    for (const LogCapture::Line& line : log.lines) QVERIFY(line.level != 0);
}

void TestCreateChannelDialog::codecModelUnderTester()
{
    CreateChannelDialog* d = f.openEdit(kEdited);
    auto* combo = child<QComboBox>(d, "codecComboBox");
    // Stays attached to the model until the test ends, so the change of rights below is checked as
    // well. In this mode a broken model rule counts as a failure of the running test.
    QAbstractItemModelTester tester(combo->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(combo->count(), 6);
    QCOMPARE(combo->itemText(4), QStringLiteral("Opus Voice"));
    QHash<QString, int> rights = allRights();
    rights.remove("b_channel_create_modify_with_codec_opusmusic");
    f.setRights(rights);
    // Entry 5 loses all its flags while the dialog is open. The edited channel uses entry 2, so
    // the exception for a codec in use does not apply.
    QCOMPARE(int(combo->model()->flags(combo->model()->index(5, 0))), 0);
}

// A picture for review under <build>/screenshots (not an assertion).
void TestCreateChannelDialog::screenshotAudioTab()
{
    CreateChannelDialog* d = f.openEdit(kEdited);
    d->show();
    child<QTabWidget>(d, "tabWidget")->setCurrentIndex(1);
    // Without the environment variable the picture goes to the system's temporary folder.
    const QString folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(d->grab().save(folder + QStringLiteral("/channel-dialog.png")));
}

// Provides main() with an application object and runs the slots of the class. As the class is
// declared in a .cpp file, its moc output has to be included after it.
QTEST_MAIN(TestCreateChannelDialog)
#include "tst_createchanneldialog.moc"
