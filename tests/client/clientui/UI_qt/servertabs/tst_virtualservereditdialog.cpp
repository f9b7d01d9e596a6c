// The virtual server editor on a live connection: what it loads, that each
// field alone is written as exactly its own key in one edit followed by a
// fresh read, the password confirmation, the limits' "-1", and the default
// group lists with their warnings.

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

#include "../foundation/modalwatch.h"

#include <functional>

#include "serverwindowsfixture.h"
#include "virtualservereditdialog.h"

using serverwindows::Fixture;
using Edit = std::function<void(VirtualServerEditDialog*)>;
// QTest keeps the rows of a data function as QVariant values, so Edit must be a known meta type
// before addColumn<Edit> and QFETCH(Edit, ...) compile. The macro specialises a template of Qt's
// own, so it stands outside the unnamed namespace below.
Q_DECLARE_METATYPE(Edit)

namespace {

const QString kMax = QStringLiteral("18446744073709551615");

// The staged keys of a server edit (without the server id and return code).
QMap<QString, QString> editedKeys(const vmx::loopback::ServerCommand& edit)
{
    // A sorted map makes the comparison independent of the order in which the dialog writes its
    // keys, and comparing the whole map also reveals a key that should not have been sent. Only
    // the first record is read. A key sent without a value counts as an empty string, and of a
    // repeated key the last one stays.
    QMap<QString, QString> out;
    for (const auto& param : edit.records.at(0)) {
        const QString k = QString::fromStdString(param.key);
        // These two keys accompany the edit and are no properties of the server. The test of the
        // single fields checks the "sid" on its own, directly on the command.
        if (k != QLatin1String("sid") && k != QLatin1String("return_code"))
            out.insert(k, QString::fromStdString(param.value.value_or("")));
    }
    return out;
}

// Looks a widget up by its object name, through all levels below the dialog. The result is null
// when the name or the type does not match, and the edit builders below use it unchecked, so a
// name given to them must be spelled exactly as in the form.
template <typename T>
T* child(VirtualServerEditDialog* d, const char* name)
{
    return d->findChild<T*>(QLatin1String(name));
}

// The four builders return an edit that runs later, once a dialog exists. The lambda copies the
// pointer to the name and not its characters, so the name has to be a string literal or something
// else that outlives the test row.
Edit text(const char* name, const QString& value)
{
    return [=](VirtualServerEditDialog* d) { child<QLineEdit>(d, name)->setText(value); };
}
// QSpinBox pulls a value outside its range to the nearest limit and tells nobody when the value
// stays the same. A row needs a number inside the range that differs from the loaded one, such as
// 50 where the server has 32.
Edit spin(const char* name, int value)
{
    return [=](VirtualServerEditDialog* d) { child<QSpinBox>(d, name)->setValue(value); };
}
// Takes the position in the list, not the data behind the entry. The rows using it expect the two
// to agree, as index 2 of the encryption box being written as "2".
Edit combo(const char* name, int index)
{
    return [=](VirtualServerEditDialog* d) { child<QComboBox>(d, name)->setCurrentIndex(index); };
}
Edit check(const char* name, bool on)
{
    return [=](VirtualServerEditDialog* d) { child<QCheckBox>(d, name)->setChecked(on); };
}

// The editor of the fixture's view once it has loaded.
VirtualServerEditDialog* openLoaded(Fixture& f)
{
    // The command list grows for as long as the fixture lives, so the wait is for one more read
    // than there was before the dialog was asked for. That lets a test open the dialog several
    // times on one connection.
    const int reads = f.commands("servergetvariables").size();
    f.windows().showVirtualServerEditDialog(f.view);
    VirtualServerEditDialog* d = VirtualServerEditDialog::instance(f.handler());
    // Null tells the caller that no dialog appeared or that its request was not seen in time.
    // Callers therefore check the result before they touch the form.
    if (d == nullptr || !f.waitCommandCount("servergetvariables", reads + 1)) return nullptr;
    // The answer's update reaches the dialog through the view's signal.
    QTest::qWait(300);
    return d;
}

// Icon files as a cache judges them: none handed out until the test puts
// one there, and the announcement kept for the test to send.
class LaterIcons : public SvFileTransfer {
public:
    QHash<quint32, QString> paths;
    IconAvailable available;
    // Only the icon number decides; server, size and the other arguments are ignored. A number
    // without an entry gives an empty path, which stands for "no file yet".
    QString getIconPath(uint64, quint32 icon, uint64, int, uint64) const override { return paths.value(icon); }
    // Keeps one callback, the last one registered, and drops the object that came with it. Nothing
    // here ties the callback to that object's life, so a test should send announcements only while
    // the dialog is open.
    void onIconAvailable(QObject*, IconAvailable a) override { available = std::move(a); }
};

// Answers from a table, except that one question closes the tab while it
// is open, as a tab closed inside the question's own loop does; the real
// prompt then answers "cancelled".
class TabClosingPrompts : public SvPrompts {
public:
    QString closingKey;
    std::function<void()> closeTab;
    QHash<QString, SvPromptAnswer> answers;
    QStringList asked;
    SvPromptAnswer ask(QWidget*, const SvPromptRequest& request) override
    {
        // Noted before anything is answered, so the question that closes the tab is in the list
        // too. The test relies on this to prove that its scenario took place.
        asked.append(request.key);
        if (request.key == closingKey) {
            // This destroys the view, and with it the dialog whose code is still waiting for the
            // answer further up the stack. From here on the parent widget passed in must not be
            // used, and only a default answer goes back.
            closeTab();
            return {};
        }
        // A key without an entry gets a default-constructed answer, the same as the closing
        // question.
        return answers.value(request.key);
    }
};

// Reads the pixel in the middle of a 16x16 picture. An icon that is fully transparent there gives
// alpha 0, one filled with red gives Qt::red. QIcon may hand out a smaller picture than asked for
// but does not enlarge one, so test icons should be at least 16 pixels wide and high.
QColor centreOf(const QIcon& icon)
{
    return QColor(icon.pixmap(16, 16).toImage().pixelColor(8, 8));
}

}  // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot with a "_data"
// partner once for each row of it. The test functions build their own Fixture, so command counts
// and asked questions start afresh with each run. ServerViewSeams::current() is shared by all of
// them, which is why a test that swaps something in it puts the former object back.
class TestVirtualServerEditDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the process object exists before a Fixture
    // is built.
    void initTestCase() { liveview::Process::get(); }

    void loadShowsTheServersValues();
    void eachFieldAloneIsWrittenAsItsOwnKeyThenReadAgain_data();
    void eachFieldAloneIsWrittenAsItsOwnKeyThenReadAgain();
    void untouchedApplySendsNothing();
    void iconChosenBeforeTheValuesCameIsKept_data();
    void iconChosenBeforeTheValuesCameIsKept();
    void cachedIconShownOnceAnnounced();
    void password_data();
    void password();
    void oldProtocolHasNoEncryptionRow();
    void longTextsAreCutAndRememberedAsShown();
    void valuesBeyondASpinBoxShowAtItsLimit();
    void defaultGroupListsAndWarnings();
    void permanentDefaultsOfTheServerLoadWithoutWarning();
    void wideDefaultGroupIdsStayUntouched();
    void unlistedDefaultGroupsStayUntouched();
    void cancelAsksWhileTitleBarCloseAndLossDiscard();
    void tabClosedWhileCancelQuestionIsOpen();
    void tabClosedWhilePasswordQuestionIsOpen_data();
    void tabClosedWhilePasswordQuestionIsOpen();
    void tabClosedWhileAChoiceWarningIsOpen_data();
    void tabClosedWhileAChoiceWarningIsOpen();
    void permissionsEnableTheirFields();
    void fieldsWaitForThePermissions();
    void hostMessagePreview_data();
    void hostMessagePreview();
};

void TestVirtualServerEditDialog::loadShowsTheServersValues()
{
    Fixture f;
    // An upload quota of 0 is set next to a download quota left at the server's own value. The
    // checks below then show that 0 stays "0" and is not mixed up with the "-1" that stands for
    // all 64 bits set.
    f.config.extraServerProperties.push_back({"virtualserver_upload_quota", "0"});
    f.config.extraServerProperties.push_back({"virtualserver_hostmessage_mode", "2"});
    QVERIFY(f.connect());
    VirtualServerEditDialog* d = openLoaded(f);
    QVERIFY(d);
    auto& ui = d->form();
    QCOMPARE(ui.vserverNameLineEdit->text(), QStringLiteral("Loopback Server"));
    QCOMPARE(ui.maxClientsSpinBox->value(), 32);
    QCOMPARE(ui.downloadQuotaLineEdit->text(), QStringLiteral("-1"));  // all bits set
    QCOMPARE(ui.uploadQuotaLineEdit->text(), QStringLiteral("0"));
    // The entry's data holds the mode number, so the check does not depend on the order of the
    // entries.
    QCOMPARE(ui.hostMessageComboBox->currentData().toInt(), 2);
    QCOMPARE(ui.neededSecuritySpinBox->value(), 8);
    QCOMPARE(ui.autobanTimeSpinBox->value(), 1200);
    QVERIFY(ui.webServerListCheckBox->isChecked());
    QVERIFY(ui.loggingPermissionsCheckBox->isChecked());
    QVERIFY(!ui.loggingClientsCheckBox->isChecked());
    // The field stays empty because this server reports no password. With
    // virtualserver_flag_password at 1 it would hold the text "<new password>", as the test of the
    // untouched apply shows.
    QVERIFY(ui.vsPasswordLineEdit->text().isEmpty());
    QCOMPARE(d->virtualServerID(), uint64(1));
    QVERIFY(!d->isChanged());
    QVERIFY(!d->isWindowModified());
    // The advanced part starts folded away. isHidden() asks for the widget's own state, while
    // isVisible() would also be false just because a parent is not shown.
    QVERIFY(ui.advancedWidget->isHidden());

    // A second request raises the same dialog and reloads nothing.
    ui.vserverNameLineEdit->setText(QStringLiteral("typed"));
    f.windows().showVirtualServerEditDialog(f.view);
    QCOMPARE(VirtualServerEditDialog::instance(f.handler()), d);
    // Asks for the values directly, past the dialog. The answer carries the old name, and the
    // loaded dialog must not let it replace the typed text.
    QVERIFY(vmxclient_requestServerVariables(f.handler()) == 0);
    // Something that must not happen gives no signal to wait for, so the test allows a fixed time
    // in which a wrong reload would show itself.
    QTest::qWait(500);
    QCOMPARE(ui.vserverNameLineEdit->text(), QStringLiteral("typed"));
    d->close();
}

void TestVirtualServerEditDialog::eachFieldAloneIsWrittenAsItsOwnKeyThenReadAgain_data()
{
    // Each row holds one change to the loaded dialog, the only key it may write and the value
    // expected on the wire. The names and types of the columns must match the QFETCH lines of the
    // test. A row has to choose a value the loopback server does not already have, or the dialog
    // rightly sees no change.
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // The ampersand must reach the server as typed, neither dropped nor turned into an HTML
    // entity.
    QTest::newRow("name") << text("vserverNameLineEdit", "New & Name") << "virtualserver_name" << "New & Name";
    QTest::newRow("phonetic") << text("vsPhoneticNameLineEdit", "nu") << "virtualserver_name_phonetic" << "nu";
    // The welcome message sits in a text edit of several lines, which the line edit helper cannot
    // find. The row also shows that the line break survives the way to the server.
    QTest::newRow("welcome") << Edit([](VirtualServerEditDialog* d) {
        d->form().vserverWelcomeTextEdit->setPlainText(QStringLiteral("Hi\nthere"));
    }) << "virtualserver_welcomemessage" << "Hi\nthere";
    QTest::newRow("max clients") << spin("maxClientsSpinBox", 50) << "virtualserver_maxclients" << "50";
    QTest::newRow("reserved slots") << spin("reservedSlotsSpinBox", 3) << "virtualserver_reserved_slots" << "3";
    QTest::newRow("host message") << text("hostMessageLineEdit", "hello") << "virtualserver_hostmessage" << "hello";
    QTest::newRow("host message mode") << combo("hostMessageComboBox", 1) << "virtualserver_hostmessage_mode" << "1";
    QTest::newRow("banner url") << text("hostbannerUrlLineEdit", "http://a") << "virtualserver_hostbanner_url"
                                << "http://a";
    QTest::newRow("banner gfx") << text("hostbannerGfxUrlLineEdit", "http://b") << "virtualserver_hostbanner_gfx_url"
                                << "http://b";
    QTest::newRow("banner interval") << spin("hostbannerGfxIntervalSpinBox", 60)
                                     << "virtualserver_hostbanner_gfx_interval" << "60";
    // Despite its name this combo box belongs to the banner: its choice is written as the
    // hostbanner mode, not as a property of the host button.
    QTest::newRow("banner resize") << combo("hostButtonResizeComboBox", 2) << "virtualserver_hostbanner_mode" << "2";
    QTest::newRow("button tooltip") << text("hostbuttonTooltipLineEdit", "tip") << "virtualserver_hostbutton_tooltip"
                                    << "tip";
    QTest::newRow("button url") << text("hostbuttonURLLineEdit", "http://c") << "virtualserver_hostbutton_url"
                                << "http://c";
    QTest::newRow("button icon") << text("hostbuttonGfxUrlLineEdit", "http://d")
                                 << "virtualserver_hostbutton_gfx_url" << "http://d";
    QTest::newRow("upload limit") << text("uploadBWTotalLineEdit", "1000")
                                  << "virtualserver_max_upload_total_bandwidth" << "1000";
    // Zero is a limit of its own and has to be written as "0". It must be taken neither for an
    // empty field nor for the "-1" of an unset limit.
    QTest::newRow("download limit zero") << text("downloadBWTotalLineEdit", "0")
                                         << "virtualserver_max_download_total_bandwidth" << "0";
    QTest::newRow("download quota") << text("downloadQuotaLineEdit", "5") << "virtualserver_download_quota" << "5";
    QTest::newRow("upload quota") << text("uploadQuotaLineEdit", "7") << "virtualserver_upload_quota" << "7";
    QTest::newRow("tick reduce") << spin("afPointsTickReduceSpinBox", 3)
                                 << "virtualserver_antiflood_points_tick_reduce" << "3";
    QTest::newRow("command block") << spin("afPointsNeededCommandBlockSpinBox", 151)
                                   << "virtualserver_antiflood_points_needed_command_block" << "151";
    QTest::newRow("ip block") << spin("afPointsNeededIPBlockSpinBox", 251)
                              << "virtualserver_antiflood_points_needed_ip_block" << "251";
    QTest::newRow("security level") << spin("neededSecuritySpinBox", 20)
                                    << "virtualserver_needed_identity_security_level" << "20";
    QTest::newRow("encryption") << combo("voiceDataEncryptionComboBox", 2) << "virtualserver_codec_encryption_mode"
                                << "2";
    QTest::newRow("autoban count") << spin("autobanCountSpinBox", 6) << "virtualserver_complain_autoban_count" << "6";
    QTest::newRow("autoban time") << spin("autobanTimeSpinBox", 60) << "virtualserver_complain_autoban_time" << "60";
    QTest::newRow("remove time") << spin("removeTimeSpinBox", 61) << "virtualserver_complain_remove_time" << "61";
    QTest::newRow("forced silence") << spin("minClientsBeforeSilenceSpinBox", 10)
                                    << "virtualserver_min_clients_in_channel_before_forced_silence" << "10";
    QTest::newRow("temp delete delay") << spin("tempChannelDeleteDelaySpinBox", 30)
                                       << "virtualserver_default_temp_channel_delete_delay" << "30";
    // The web list and the permission log are on after the load, so their rows switch them off and
    // expect "0". The other check boxes of this table are switched on and expect "1".
    QTest::newRow("weblist off") << check("webServerListCheckBox", false) << "virtualserver_weblist_enabled" << "0";
    QTest::newRow("log clients") << check("loggingClientsCheckBox", true) << "virtualserver_log_client" << "1";
    QTest::newRow("log channels") << check("loggingChannelsCheckBox", true) << "virtualserver_log_channel" << "1";
    QTest::newRow("log server") << check("loggingServerCheckBox", true) << "virtualserver_log_server" << "1";
    QTest::newRow("log query") << check("loggingServerQueryCheckBox", true) << "virtualserver_log_query" << "1";
    QTest::newRow("log permissions off") << check("loggingPermissionsCheckBox", false)
                                         << "virtualserver_log_permissions" << "0";
    QTest::newRow("log transfers") << check("loggingFiletransferCheckBox", true) << "virtualserver_log_filetransfer"
                                   << "1";
    // Calls the slot with an icon number as a double click on an icon would deliver it, so no icon
    // window has to be opened.
    QTest::newRow("icon picked") << Edit([](VirtualServerEditDialog* d) { d->onIconDoubleClicked(123456); })
                                 << "virtualserver_icon_id" << "123456";
    // A dropped picture ends up in the same property as a typed banner address. The whole link
    // must arrive, including the "&" and "=" within it.
    QTest::newRow("banner dropped") << Edit([](VirtualServerEditDialog* d) {
        d->onHostBannerGfxImageDropped(QStringLiteral("vmximage://1?channel=2&path=/a.png"));
    }) << "virtualserver_hostbanner_gfx_url" << "vmximage://1?channel=2&path=/a.png";
}

void TestVirtualServerEditDialog::eachFieldAloneIsWrittenAsItsOwnKeyThenReadAgain()
{
    QFETCH(Edit, edit);
    QFETCH(QString, key);
    QFETCH(QString, value);
    Fixture f;
    QVERIFY(f.connect());
    VirtualServerEditDialog* d = openLoaded(f);
    QVERIFY(d);
    edit(d);
    // Compares the form with the remembered server values and says whether they differ. The
    // window's modified mark checked next follows from this result.
    QVERIFY(d->onCheckChanges());
    QVERIFY(d->isWindowModified());
    // Counted before the click. Taken afterwards, the number could already include the new read,
    // and the wait below would then ask for one that does not come.
    const int reads = f.commands("servergetvariables").size();
    d->applyButton()->click();
    const auto sent = f.waitCommand("serveredit");
    QVERIFY(sent);
    // Equality with a map of one entry proves two things at once: the changed field arrived with
    // the right value, and no untouched field was sent along.
    QCOMPARE(editedKeys(*sent), (QMap<QString, QString>{{key, value}}));
    QCOMPARE(QString::fromStdString(sent->get("sid").value_or("")), QStringLiteral("1"));
    QVERIFY(f.waitCommandCount("servergetvariables", reads + 1));
    // What was written is remembered: the dialog is clean and a second apply
    // sends nothing.
    QVERIFY(!d->isChanged());
    QVERIFY(!d->isWindowModified());
    d->applyButton()->click();
    // The edits are counted only after this has succeeded. Counted straight after the click, a
    // second edit still on its way would be missed and the check would pass for the wrong reason.
    QVERIFY(f.sentinel());
    QCOMPARE(f.commands("serveredit").size(), 1);
    d->close();
}

void TestVirtualServerEditDialog::iconChosenBeforeTheValuesCameIsKept_data()
{
    QTest::addColumn<Edit>("choose");
    QTest::addColumn<QString>("written");
    QTest::newRow("picked") << Edit([](VirtualServerEditDialog* d) { d->onIconDoubleClicked(123456); }) << "123456";
    // Removing the icon is a choice like any other and is written as icon id 0. The server's own
    // icon in this test is 777, so both rows are real changes.
    QTest::newRow("removed") << Edit([](VirtualServerEditDialog* d) { d->onIconRemove(); }) << "0";
}

// The icon button works as soon as the dialog shows; a choice made before
// the server's values have come must survive their arrival.
void TestVirtualServerEditDialog::iconChosenBeforeTheValuesCameIsKept()
{
    QFETCH(Edit, choose);
    QFETCH(QString, written);
    Fixture f;
    // This value arrives after the choice. If the load simply took it over, the later comparison
    // would find no difference and the apply would send nothing.
    f.config.extraServerProperties.push_back({"virtualserver_icon_id", "777"});
    QVERIFY(f.connect());
    const int reads = f.commands("servergetvariables").size();
    // The dialog is opened by hand here because openLoaded() returns only after the values have
    // come, which is too late for a choice that has to precede them.
    f.windows().showVirtualServerEditDialog(f.view);
    VirtualServerEditDialog* d = VirtualServerEditDialog::instance(f.handler());
    QVERIFY(d);
    // No event has run since the request: its answer cannot have come yet.
    choose(d);
    // Now the events run and the server's values reach the dialog. Only after that does the check
    // say anything about whether the early choice was kept.
    QVERIFY(f.waitCommandCount("servergetvariables", reads + 1));
    QTest::qWait(300);
    QVERIFY(d->onCheckChanges());
    d->applyButton()->click();
    const auto sent = f.waitCommand("serveredit");
    QVERIFY(sent);
    QCOMPARE(editedKeys(*sent), (QMap<QString, QString>{{QStringLiteral("virtualserver_icon_id"), written}}));
    d->close();
}

// A cached icon file is judged before it is handed out, so the first look-up
// answers nothing: the button shows the icon once the file is announced for
// this server, and another server's file of that number changes nothing.
void TestVirtualServerEditDialog::cachedIconShownOnceAnnounced()
{
    auto icons = std::make_shared<LaterIcons>();
    const std::shared_ptr<SvFileTransfer> before = ServerViewSeams::current().fileTransfer;
    Fixture f;
    // Swapped in before the dialog exists, so that the dialog asks this object for its icon and
    // registers its callback here.
    ServerViewSeams::current().fileTransfer = icons;
    f.config.extraServerProperties.push_back({"virtualserver_icon_id", "777"});
    QVERIFY(f.connect());
    VirtualServerEditDialog* d = openLoaded(f);
    QVERIFY(d);
    // The icon's number is known from the server at once, although its picture is not. An apply at
    // this point would have the right id to compare with.
    QCOMPARE(d->currentIconID(), uint64(777));
    auto* button = child<QToolButton>(d, "toolButtonIcon");
    QCOMPARE(centreOf(button->icon()).alpha(), 0);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("icon_777"));
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(file, "PNG"));
    // The path is made available before any announcement. The next two checks can therefore fail
    // only through a wrong match of server or icon, not because the file could not be found.
    icons->paths.insert(777, file);
    QVERIFY(icons->available);
    // Three announcements follow: the right icon of another server, another icon (778) of the
    // right server, then both right. Only the last may change the button, so server and number
    // must both be compared.
    icons->available(QStringLiteral("another/server="), 777, 0, 0, file);
    QCOMPARE(centreOf(button->icon()).alpha(), 0);
    icons->available(f.view->getServerUniqueIdentifier(), 778, 0, 0, file);
    QCOMPARE(centreOf(button->icon()).alpha(), 0);
    icons->available(f.view->getServerUniqueIdentifier(), 777, 0, 0, file);
    QCOMPARE(centreOf(button->icon()), QColor(Qt::red));
    QPointer<VirtualServerEditDialog> guard(d);
    d->close();
    // The closed dialog is destroyed by the event loop, not by close() itself. The test waits for
    // that before it puts the former file transfer back, so the dialog does not outlive the object
    // it was opened with.
    QTRY_VERIFY(guard.isNull());
    ServerViewSeams::current().fileTransfer = before;
}

void TestVirtualServerEditDialog::untouchedApplySendsNothing()
{
    Fixture f;
    // With this flag the password field holds "<new password>" as its real text. That makes it the
    // most likely field to be taken for an edit, which this test must rule out.
    f.config.extraServerProperties.push_back({"virtualserver_flag_password", "1"});
    QVERIFY(f.connect());
    VirtualServerEditDialog* d = openLoaded(f);
    QVERIFY(d);
    QCOMPARE(d->form().vsPasswordLineEdit->text(), QStringLiteral("<new password>"));
    QVERIFY(!d->onCheckChanges());
    const int reads = f.commands("servergetvariables").size();
    d->applyButton()->click();
    // OK with nothing to write closes the dialog without a question. Together with the apply
    // before it, neither an edit nor a new read of the values may result.
    d->okButton()->click();
    QVERIFY(f.sentinel());
    QCOMPARE(f.commands("serveredit").size(), 0);
    QCOMPARE(f.commands("servergetvariables").size(), reads);
    QVERIFY(f.seams.prompts->askedKeys().isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return VirtualServerEditDialog::instance(f.handler()) == nullptr; }, 5000));
}

void TestVirtualServerEditDialog::password_data()
{
    // The columns are the text typed, the button and text of the confirmation, whether an edit is
    // sent, and the questions expected in their order. Button 0 accepts and -1 cancels.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QStringList>("asked");
    QTest::newRow("confirmed") << "secret" << 0 << "secret" << true << QStringList{"confirmServerPassword"};
    QTest::newRow("mismatch") << "secret" << 0 << "other" << false
                              << QStringList{"confirmServerPassword", "serverPasswordMismatch"};
    QTest::newRow("cancelled") << "secret" << -1 << "" << false << QStringList{"confirmServerPassword"};
    // An accepted but empty confirmation ends like a cancelled one: nothing is written, and the
    // mismatch box does not appear.
    QTest::newRow("confirmed empty") << "secret" << 0 << "" << false << QStringList{"confirmServerPassword"};
    // Clearing the field takes the password away. There is no text to repeat, so nothing is asked
    // and an empty password is written.
    QTest::newRow("emptied") << "" << -1 << "" << true << QStringList{};
}

void TestVirtualServerEditDialog::password()
{
    QFETCH(QString, typed);
    QFETCH(int, button);
    QFETCH(QString, confirmation);
    QFETCH(bool, written);
    QFETCH(QStringList, asked);
    Fixture f;
    f.config.extraServerProperties.push_back({"virtualserver_flag_password", "1"});
    QVERIFY(f.connect());
    f.seams.prompts->answer(QStringLiteral("confirmServerPassword"), button, confirmation);
    f.seams.prompts->answer(QStringLiteral("serverPasswordMismatch"), 0);
    VirtualServerEditDialog* d = openLoaded(f);
    QVERIFY(d);
    QLineEdit* field = d->form().vsPasswordLineEdit;
    // Setting the text from code does not move the focus, so the event is sent by hand. On it the
    // field notes the text to go back to when the confirmation fails. sendEvent() returns after
    // delivery, so an event on the stack is enough.
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(field, &focus);
    field->setText(typed);
    // A second, harmless change goes along to show that a failed confirmation holds back the whole
    // edit and not just the password.
    d->form().hostMessageLineEdit->setText(QStringLiteral("with it"));
    QVERIFY(d->onCheckChanges());
    d->applyButton()->click();
    QCOMPARE(f.seams.prompts->askedKeys(), asked);
    QVERIFY(f.sentinel());
    if (written) {
        QCOMPARE(f.commands("serveredit").size(), 1);
        const QMap<QString, QString> keys = editedKeys(f.commands("serveredit").first());
        QVERIFY(keys.contains(QStringLiteral("virtualserver_password")));
        // The two sides must be empty together: an emptied field sends an empty value, and a typed
        // password must not turn into one.
        QCOMPARE(keys.value(QStringLiteral("virtualserver_password")).isEmpty(), typed.isEmpty());
        // What is sent must differ from the typed text, since the password does not travel as
        // typed. An emptied field is exempt, as both sides are empty there.
        QVERIFY(keys.value(QStringLiteral("virtualserver_password")) != typed || typed.isEmpty());
        QCOMPARE(keys.value(QStringLiteral("virtualserver_hostmessage")), QStringLiteral("with it"));
        QVERIFY(!d->isChanged());
    } else {
        // Nothing staged at all; the field is back to its text at the focus.
        QCOMPARE(f.commands("serveredit").size(), 0);
        QCOMPARE(field->text(), QStringLiteral("<new password>"));
        // The field is reset but the host message is still waiting, so the dialog goes on counting
        // as changed and the user can apply again.
        QVERIFY(d->isChanged());
    }
    d->close();
}

void TestVirtualServerEditDialog::oldProtocolHasNoEncryptionRow()
{
    Fixture f;
    // Set before connecting, because the dialog decides by the version of the connection whether
    // the encryption row exists.
    f.config.protocolVersion = 5;
    QVERIFY(f.connect());
    VirtualServerEditDialog* d = openLoaded(f);
    QVERIFY(d);
    QVERIFY(d->form().voiceDataEncryptionComboBox->isHidden());
    QVERIFY(d->form().voiceDataEncryptionLabel->isHidden());
    // A hidden combo box can still be changed from code. The dialog must leave it out of its
    // comparison, or it would write a key this protocol does not have.
    d->form().voiceDataEncryptionComboBox->setCurrentIndex(2);
    QVERIFY(!d->onCheckChanges());
    d->form().vserverNameLineEdit->setText(QStringLiteral("renamed"));
    QVERIFY(d->onCheckChanges());
    d->applyButton()->click();
    const auto sent = f.waitCommand("serveredit");
    QVERIFY(sent);
    QCOMPARE(editedKeys(*sent).keys(), QStringList{QStringLiteral("virtualserver_name")});
    d->close();
}

void TestVirtualServerEditDialog::longTextsAreCutAndRememberedAsShown()
{
    Fixture f;
    // Each text is longer than its field shows: 70 characters are cut to 64, 250 to 200 and 60 to
    // 50. The cut text must be what later comparisons use. Compared with the full 70 characters,
    // the 64 shown would look like an edit, and any apply would shorten the server's name.
    f.config.serverName = std::string(70, 'n');
    f.config.extraServerProperties.push_back({"virtualserver_hostmessage", std::string(250, 'h')});
    f.config.extraServerProperties.push_back({"virtualserver_hostbutton_tooltip", std::string(60, 't')});
    QVERIFY(f.connect());
    VirtualServerEditDialog* d = openLoaded(f);
    QVERIFY(d);
    QCOMPARE(d->form().vserverNameLineEdit->text(), QString(64, QLatin1Char('n')));
    QCOMPARE(d->form().hostMessageLineEdit->text(), QString(200, QLatin1Char('h')));
    QCOMPARE(d->form().hostbuttonTooltipLineEdit->text(), QString(50, QLatin1Char('t')));
    // Untouched, none of them counts as changed or is written back cut.
    QVERIFY(!d->onCheckChanges());
    d->applyButton()->click();
    QVERIFY(f.sentinel());
    QCOMPARE(f.commands("serveredit").size(), 0);
    d->close();
}

// Server values larger than a spin box holds, beyond a signed 32-bit
// number too: each shows at the box's nearest limit (not some wrapped
// number), and untouched it is neither a change nor written back.
void TestVirtualServerEditDialog::valuesBeyondASpinBoxShowAtItsLimit()
{
    struct Row {
        const char* property;
        const char* value;
        const char* spinBox;
        int shown;
    };
    // Each number is above 2147483647, the largest an int holds. Converted without a check,
    // 4294967295 would become -1 and 3000000000 would become -1294967296, and the boxes would show
    // their lower limit. The expected numbers are the upper limits of the boxes.
    const Row rows[] = {
        {"virtualserver_maxclients", "3000000000", "maxClientsSpinBox", 999999999},
        {"virtualserver_reserved_slots", "4294967295", "reservedSlotsSpinBox", 16777215},
        {"virtualserver_complain_autoban_count", "2147483648", "autobanCountSpinBox", 16777215},
        {"virtualserver_hostbanner_gfx_interval", "4000000000", "hostbannerGfxIntervalSpinBox", 16777215},
        {"virtualserver_min_clients_in_channel_before_forced_silence", "2147483649",
         "minClientsBeforeSilenceSpinBox", 16777215},
    };
    Fixture f;
    // The same table sets up the server and supplies the expected results, so a new case needs one
    // more row and nothing else. The values must be in place before the connection is made.
    for (const Row& row : rows) f.config.extraServerProperties.push_back({row.property, row.value});
    QVERIFY(f.connect());
    VirtualServerEditDialog* d = openLoaded(f);
    QVERIFY(d);
    for (const Row& row : rows) QCOMPARE(child<QSpinBox>(d, row.spinBox)->value(), row.shown);
    QVERIFY(!d->onCheckChanges());
    d->applyButton()->click();
    QVERIFY(f.sentinel());
    QCOMPARE(f.commands("serveredit").size(), 0);
    d->close();
}

void TestVirtualServerEditDialog::defaultGroupListsAndWarnings()
{
    Fixture f;
    auto& table = *f.permissions->table;
    // An entry holds id, type, sort id, name and the permanent flag. The two groups with sort id 5
    // come first, ordered by id as 3 and 8; Admin has sort id 0 and so sorts by its id 6. Template
    // has type 2 and is left out of the list. The "%1" in a name must stay plain text when the
    // label is put together.
    table.serverGroups = {{6, 1, 0, QStringLiteral("Admin"), true},
                          {8, 1, 5, QStringLiteral("Guest %1"), false},
                          {9, 2, 0, QStringLiteral("Template"), true},
                          {3, 1, 5, QStringLiteral("Early"), false}};
    // Query has type 0 and does not appear in the channel lists. The escaped "&amp;amp;" of the
    // first name must show as a plain ampersand.
    table.channelGroups = {{5, 1, 0, QStringLiteral("Channel &amp; Admin"), true},
                           {8, 1, 0, QStringLiteral("Guest"), false},
                           {4, 0, 0, QStringLiteral("Query"), false}};
    QVERIFY(f.connect());
    VirtualServerEditDialog* d = openLoaded(f);
    QVERIFY(d);
    auto items = [](QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    };
    auto& ui = d->form();
    // Sort key: the sort id, or the group id where that is 0; then the id.
    QCOMPARE(items(ui.defaultServerGroupComboBox),
             (QStringList{"Early (3) [temp]", "Guest %1 (8) [temp]", "Admin (6) [perm]"}));
    QCOMPARE(items(ui.defaultChannelGroupComboBox), (QStringList{"Channel & Admin (5) [perm]", "Guest (8) [temp]"}));
    // The channel admin list offers the same groups but without the [perm] and [temp] marks.
    QCOMPARE(items(ui.defaultChannelAdminGroupComboBox), (QStringList{"Channel & Admin (5)", "Guest (8)"}));
    // The defaults (server 8, channel 8, admin 5) are selected and bold.
    QCOMPARE(ui.defaultServerGroupComboBox->currentData().toULongLong(), 8ull);
    QCOMPARE(ui.defaultChannelGroupComboBox->currentData().toULongLong(), 8ull);
    QCOMPARE(ui.defaultChannelAdminGroupComboBox->currentData().toULongLong(), 5ull);
    // Entry 1 is Guest with id 8, the server's current default. The bold font marks that default
    // and not merely the selected entry, so entry 0 must not have it.
    QVERIFY(ui.defaultServerGroupComboBox->itemData(1, Qt::FontRole).value<QFont>().bold());
    QVERIFY(!ui.defaultServerGroupComboBox->itemData(0, Qt::FontRole).value<QFont>().bold());
    QVERIFY(!d->onCheckChanges());
    QVERIFY(f.seams.prompts->askedKeys().isEmpty());

    // A permanent group as default server or channel group warns; as the
    // channel admin group it does not; MODALQUIT warns.
    ui.defaultChannelAdminGroupComboBox->setCurrentIndex(1);
    QVERIFY(f.seams.prompts->askedKeys().isEmpty());
    // Entry 2 is Admin with id 6, which is permanent. The next choice, entry 0 of the channel
    // groups, is permanent as well, so the same question is asked once for each box.
    ui.defaultServerGroupComboBox->setCurrentIndex(2);
    QCOMPARE(f.seams.prompts->askedKeys(), QStringList{"permanentDefaultGroup"});
    ui.defaultChannelGroupComboBox->setCurrentIndex(0);
    QCOMPARE(f.seams.prompts->askedKeys(), (QStringList{"permanentDefaultGroup", "permanentDefaultGroup"}));
    ui.hostMessageComboBox->setCurrentIndex(3);
    QCOMPARE(f.seams.prompts->askedKeys().last(), QStringLiteral("modalQuitHostMessage"));
    // Back to the mode the server has, so the host message mode is no change any more and must be
    // missing from the edit below.
    ui.hostMessageComboBox->setCurrentIndex(0);

    QVERIFY(d->onCheckChanges());
    d->applyButton()->click();
    const auto sent = f.waitCommand("serveredit");
    QVERIFY(sent);
    // The ids belong to the entries chosen above: 6 for Admin, 5 for Channel & Admin and 8 for
    // Guest. The group's id is written, not its position in the list.
    QCOMPARE(editedKeys(*sent), (QMap<QString, QString>{{"virtualserver_default_server_group", "6"},
                                                         {"virtualserver_default_channel_group", "5"},
                                                         {"virtualserver_default_channel_admin_group", "8"}}));
    // The server's new defaults refill the lists with them bold and selected.
    QVERIFY(f.waitCommandCount("servergetvariables", 2));
    QTest::qWait(300);
    // The signal is sent by hand to have the list filled again with 6 as the default. Admin then
    // is bold at entry 2, and the dialog counts as unchanged.
    emit f.view->permissionsManager()->defaultServerGroupChanged(6);
    QCOMPARE(ui.defaultServerGroupComboBox->currentData().toULongLong(), 6ull);
    QVERIFY(ui.defaultServerGroupComboBox->itemData(2, Qt::FontRole).value<QFont>().bold());
    QVERIFY(!d->onCheckChanges());
    d->close();
}

void TestVirtualServerEditDialog::permanentDefaultsOfTheServerLoadWithoutWarning()
{
    // Most servers keep their default groups permanent; the server's own
    // choice, selected by the load or a refill, is not the user's.
    Fixture f;
    auto& table = *f.permissions->table;
    // All sort ids are 0, so the ids set the order 3, 6, 8. The default group 8 therefore is entry
    // 2 here and entry 1 among the channel groups.
    table.serverGroups = {{3, 1, 0, QStringLiteral("Early"), false},
                          {6, 1, 0, QStringLiteral("Admin"), true},
                          {8, 1, 0, QStringLiteral("Guest"), true}};
    table.channelGroups = {{5, 1, 0, QStringLiteral("Channel Admin"), true}, {8, 1, 0, QStringLiteral("Guest"), true}};
    QVERIFY(f.connect());
    VirtualServerEditDialog* d = openLoaded(f);
    QVERIFY(d);
    auto& ui = d->form();
    QCOMPARE(ui.defaultServerGroupComboBox->currentIndex(), 2);
    QCOMPARE(ui.defaultChannelGroupComboBox->currentIndex(), 1);
    QVERIFY(f.seams.prompts->askedKeys().isEmpty());
    // Filling a list again moves its selection from code, which looks to the combo box like a
    // choice. The dialog has to keep that apart from the user's own, or each refill would bring up
    // the warning.
    emit f.view->permissionsManager()->defaultServerGroupChanged(8);
    emit f.view->permissionsManager()->defaultChannelGroupChanged(8);
    QCOMPARE(ui.defaultServerGroupComboBox->currentIndex(), 2);
    QVERIFY(f.seams.prompts->askedKeys().isEmpty());
    QVERIFY(!d->onCheckChanges());
    // Picking a permanent group still warns.
    ui.defaultServerGroupComboBox->setCurrentIndex(1);
    QCOMPARE(f.seams.prompts->askedKeys(), QStringList{"permanentDefaultGroup"});
    d->close();
}

// Group ids are 64-bit values of the server: a default group from 2^32 on
// is the selected entry as it is, so the dialog opens unchanged and an
// apply of another field leaves the default groups alone.
// The dialog opens unchanged; an edited host message alone is written, and
// the values are read again after the apply.
void applyHostMessageAlone(Fixture& f, VirtualServerEditDialog* d)
{
    QVERIFY(!d->onCheckChanges());
    d->form().hostMessageLineEdit->setText(QStringLiteral("only this"));
    QVERIFY(d->onCheckChanges());
    d->applyButton()->click();
    const auto sent = f.waitCommand("serveredit");
    QVERIFY(sent);
    QCOMPARE(editedKeys(*sent), (QMap<QString, QString>{{"virtualserver_hostmessage", "only this"}}));
    // The number is absolute: the load is the first read and the apply causes the second. The
    // helper is therefore meant for a dialog opened once on a fresh connection, before any other
    // apply.
    QVERIFY(f.waitCommandCount("servergetvariables", 2));
}

// Defaults the group lists do not hold (groups this client may not see)
// leave their boxes unselected: the dialog opens unchanged and an apply of
// another field writes none of them.
void TestVirtualServerEditDialog::unlistedDefaultGroupsStayUntouched()
{
    Fixture f;
    // None of the ids 97 to 99 is in the tables below, so the dialog learns of defaults for which
    // it has no entry.
    f.config.extraServerProperties.push_back({"virtualserver_default_server_group", "99"});
    f.config.extraServerProperties.push_back({"virtualserver_default_channel_group", "98"});
    f.config.extraServerProperties.push_back({"virtualserver_default_channel_admin_group", "97"});
    auto& table = *f.permissions->table;
    table.serverGroups = {{6, 1, 0, QStringLiteral("Admin"), false}, {7, 1, 0, QStringLiteral("Normal"), false}};
    table.channelGroups = {{5, 1, 0, QStringLiteral("Channel Admin"), false}, {8, 1, 0, QStringLiteral("Guest"), false}};
    QVERIFY(f.connect());
    VirtualServerEditDialog* d = openLoaded(f);
    QVERIFY(d);
    auto& ui = d->form();
    for (QComboBox* box : {ui.defaultServerGroupComboBox, ui.defaultChannelGroupComboBox, ui.defaultChannelAdminGroupComboBox}) {
        QCOMPARE(box->count(), 2);
        // An index of -1 means nothing is selected, and such a box has no data, which would read
        // as group 0. If that counted as the user's choice, the next apply would overwrite the
        // three defaults.
        QCOMPARE(box->currentIndex(), -1);
    }
    applyHostMessageAlone(f, d);
    // A failing QVERIFY leaves only the function it stands in. Without this check the test would
    // carry on after the helper had already failed.
    if (QTest::currentTestFailed()) return;
    // A group the user picks is still written.
    ui.defaultServerGroupComboBox->setCurrentIndex(ui.defaultServerGroupComboBox->findData(QVariant(qulonglong(7))));
    QVERIFY(d->onCheckChanges());
    d->close();
}

void TestVirtualServerEditDialog::wideDefaultGroupIdsStayUntouched()
{
    Fixture f;
    // 4294967302 is 2^32 + 6 and 4294967301 is 2^32 + 5. Cut to 32 bits they become 6 and 5, and
    // groups with just these ids are in the tables too. A shortened id would thus select a wrong
    // entry without any other sign of trouble.
    f.config.extraServerProperties.push_back({"virtualserver_default_server_group", "4294967302"});
    f.config.extraServerProperties.push_back({"virtualserver_default_channel_group", "4294967301"});
    auto& table = *f.permissions->table;
    table.serverGroups = {{6, 1, 0, QStringLiteral("Admin"), false},
                          {4294967302ull, 1, 0, QStringLiteral("Wide"), false}};
    table.channelGroups = {{5, 1, 0, QStringLiteral("Channel Admin"), false},
                           {4294967301ull, 1, 0, QStringLiteral("Wide Guest"), false}};
    QVERIFY(f.connect());
    VirtualServerEditDialog* d = openLoaded(f);
    QVERIFY(d);
    auto& ui = d->form();
    QCOMPARE(ui.defaultServerGroupComboBox->currentData().toULongLong(), 4294967302ull);
    QCOMPARE(ui.defaultChannelGroupComboBox->currentData().toULongLong(), 4294967301ull);
    applyHostMessageAlone(f, d);
    if (QTest::currentTestFailed()) return;
    // The apply in the helper has the values read again. Their arrival is awaited here, so that it
    // does not fall between the choices made below.
    QTest::qWait(300);
    // Another group and back to the wide one: unchanged again.
    QComboBox* box = ui.defaultServerGroupComboBox;
    // Group 6 shares its lower 32 bits with the default group. A comparison of shortened ids would
    // see no change here.
    box->setCurrentIndex(box->findData(QVariant(qulonglong(6))));
    QVERIFY(d->onCheckChanges());
    box->setCurrentIndex(box->findData(QVariant(qulonglong(4294967302ull))));
    QVERIFY(!d->onCheckChanges());
    d->close();
}

void TestVirtualServerEditDialog::cancelAsksWhileTitleBarCloseAndLossDiscard()
{
    Fixture f;
    QVERIFY(f.connect());
    // Button 0 of this question applies the changes before the dialog goes.
    f.seams.prompts->answer(QStringLiteral("unsavedServerChanges"), 0);
    VirtualServerEditDialog* d = openLoaded(f);
    QVERIFY(d);
    d->form().hostMessageLineEdit->setText(QStringLiteral("before leaving"));
    QVERIFY(d->onCheckChanges());
    // The dialog destroys itself some time after closing. The guarded pointer turns null then,
    // while the plain one would dangle.
    QPointer<VirtualServerEditDialog> watched = d;
    d->cancelButton()->click();
    QCOMPARE(f.seams.prompts->askedKeys(), QStringList{"unsavedServerChanges"});
    const auto sent = f.waitCommand("serveredit");
    QVERIFY(sent);
    QCOMPARE(editedKeys(*sent), (QMap<QString, QString>{{"virtualserver_hostmessage", "before leaving"}}));
    QVERIFY(QTest::qWaitFor([&] { return watched.isNull(); }, 5000));

    // The title-bar close discards without a question.
    f.seams.prompts->clear();
    d = openLoaded(f);
    QVERIFY(d);
    d->form().hostMessageLineEdit->setText(QStringLiteral("dropped"));
    QVERIFY(d->onCheckChanges());
    watched = d;
    d->close();
    QVERIFY(QTest::qWaitFor([&] { return watched.isNull(); }, 5000));
    QVERIFY(f.seams.prompts->askedKeys().isEmpty());

    // So does the connection's loss.
    d = openLoaded(f);
    QVERIFY(d);
    d->form().hostMessageLineEdit->setText(QStringLiteral("lost"));
    QVERIFY(d->onCheckChanges());
    watched = d;
    // The view takes the connection down, and the dialog goes with it although it holds an unsaved
    // host message.
    f.view->onDisconnectRequest(false);
    QVERIFY(QTest::qWaitFor([&] { return watched.isNull(); }, 20000));
    QVERIFY(f.seams.prompts->askedKeys().isEmpty());
    // The count covers the whole test. The only edit is the one applied through Cancel; neither
    // the closed nor the lost dialog has written anything.
    QCOMPARE(f.commands("serveredit").size(), 1);
}

// The tab closed while the real "Unsaved Changes" question of Cancel is
// open: the view takes the dialog along inside the question's loop, and
// the cancel must not go on with it.
void TestVirtualServerEditDialog::tabClosedWhileCancelQuestionIsOpen()
{
    Fixture f;
    QVERIFY(f.connect());
    VirtualServerEditDialog* d = openLoaded(f);
    QVERIFY(d);
    d->form().hostMessageLineEdit->setText(QStringLiteral("unsaved"));
    QVERIFY(d->onCheckChanges());
    const QPointer<VirtualServerEditDialog> watched = d;
    const std::shared_ptr<SvPrompts> table = ServerViewSeams::current().prompts;
    // The fixture's prompts answer from a table and show nothing. This test needs the real message
    // box, because only its own event loop allows the tab to go while the question is open.
    ServerViewSeams::current().prompts = std::make_shared<SvPrompts>();
    // Acts once a modal child of the dialog shows up and deletes the view from within that box's
    // loop. The fixture's pointer is cleared as well, so it does not refer to a destroyed view
    // afterwards.
    ModalWatch watch(ModalWatch::childOf(d), [&f](QWidget*) {
        delete f.view;
        f.view = nullptr;
    });
    // Returns only when the question is over. By then the dialog should be destroyed, so from here
    // on only the guarded pointer may be used and no longer d.
    d->cancelButton()->click();
    // Put back before the checks, since a failing check leaves the function at once and later
    // tests share this object.
    ServerViewSeams::current().prompts = table;
    // Without this the test would also pass if the question had not appeared and the dialog had
    // gone some other way.
    QVERIFY(watch.fired());
    QVERIFY(watched.isNull());
    QCOMPARE(f.commands("serveredit").size(), 0);
}

// The password's confirmation, or the box saying the two did not match,
// is open when the tab goes and takes the dialog along: the apply, and the
// OK or Cancel around it, must stop there and write nothing.
void TestVirtualServerEditDialog::tabClosedWhilePasswordQuestionIsOpen_data()
{
    // Three buttons lead to the apply and two boxes can be open within it, which makes six cases.
    // After the apply, OK and Cancel would still have the dialog to close and must notice that it
    // is gone.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("closingKey");
    QTest::newRow("apply, confirmation") << "apply" << "confirmServerPassword";
    QTest::newRow("ok, confirmation") << "ok" << "confirmServerPassword";
    QTest::newRow("cancel's apply, confirmation") << "cancel" << "confirmServerPassword";
    QTest::newRow("apply, mismatch box") << "apply" << "serverPasswordMismatch";
    QTest::newRow("ok, mismatch box") << "ok" << "serverPasswordMismatch";
    QTest::newRow("cancel's apply, mismatch box") << "cancel" << "serverPasswordMismatch";
}

void TestVirtualServerEditDialog::tabClosedWhilePasswordQuestionIsOpen()
{
    QFETCH(QString, button);
    QFETCH(QString, closingKey);
    Fixture f;
    QVERIFY(f.connect());
    VirtualServerEditDialog* d = openLoaded(f);
    QVERIFY(d);
    d->form().vsPasswordLineEdit->setText(QStringLiteral("secret"));
    d->form().hostMessageLineEdit->setText(QStringLiteral("unsaved"));
    QVERIFY(d->onCheckChanges());
    const QPointer<VirtualServerEditDialog> watched = d;
    auto prompts = std::make_shared<TabClosingPrompts>();
    prompts->closingKey = closingKey;
    prompts->closeTab = [&f] {
        delete f.view;
        f.view = nullptr;
    };
    SvPromptAnswer apply;
    apply.button = 0;
    // Only Cancel asks this. The answer sends it on into the apply, where the password question
    // then comes up.
    prompts->answers.insert(QStringLiteral("unsavedServerChanges"), apply);
    SvPromptAnswer other;
    other.button = 0;
    other.text = QStringLiteral("other");
    // "other" does not match the typed "secret", so the confirmation leads on to the mismatch box.
    // Where the confirmation itself closes the tab, this entry is not used, as the prompt returns
    // before it looks in the table.
    prompts->answers.insert(QStringLiteral("confirmServerPassword"), other);
    const std::shared_ptr<SvPrompts> table = ServerViewSeams::current().prompts;
    ServerViewSeams::current().prompts = prompts;
    // The button is fetched while the dialog still exists. The click that follows destroys both.
    QPushButton* pressed = button == QLatin1String("ok")       ? d->okButton()
                           : button == QLatin1String("cancel") ? d->cancelButton()
                                                               : d->applyButton();
    pressed->click();
    ServerViewSeams::current().prompts = table;
    // Shows that the apply got as far as the intended question, so an unsent edit is due to the
    // closed tab and not to an earlier stop.
    QVERIFY(prompts->asked.contains(closingKey));
    QVERIFY(watched.isNull());
    QCOMPARE(f.commands("serveredit").size(), 0);
}

// The warning about a permanent default group or MODALQUIT comes from inside
// the combo box's own change signal; the tab closed while it is shown takes
// the dialog and its combo box along, and the combo box must not be busy
// then.
void TestVirtualServerEditDialog::tabClosedWhileAChoiceWarningIsOpen_data()
{
    QTest::addColumn<QString>("box");
    // The data of the entry to choose: a group id in the first two rows, the mode number of the
    // host message in the last.
    QTest::addColumn<qulonglong>("data");
    QTest::newRow("permanent server group") << "defaultServerGroupComboBox" << qulonglong(6);
    QTest::newRow("permanent channel group") << "defaultChannelGroupComboBox" << qulonglong(5);
    QTest::newRow("MODALQUIT") << "hostMessageComboBox" << qulonglong(3);
}

void TestVirtualServerEditDialog::tabClosedWhileAChoiceWarningIsOpen()
{
    QFETCH(QString, box);
    QFETCH(qulonglong, data);
    Fixture f;
    auto& table = *f.permissions->table;
    // The server's defaults are the two groups with id 8, which are not permanent. Choosing 6 or 5
    // is therefore a change, and one that warns.
    table.serverGroups = {{8, 1, 0, QStringLiteral("Guest"), false}, {6, 1, 0, QStringLiteral("Admin"), true}};
    table.channelGroups = {{5, 1, 0, QStringLiteral("Channel Admin"), true}, {8, 1, 0, QStringLiteral("Guest"), false}};
    QVERIFY(f.connect());
    VirtualServerEditDialog* d = openLoaded(f);
    QVERIFY(d);
    auto* combo = child<QComboBox>(d, box.toLatin1().constData());
    QVERIFY(combo);
    // Looked up by its data because the list is sorted: Admin with id 6 stands before Guest with
    // id 8, although the table names them the other way round.
    const int index = combo->findData(QVariant(data));
    QVERIFY(index >= 0);
    // A combo box sends no change signal for the entry it already shows, and without the signal
    // there would be no warning to test.
    QVERIFY(combo->currentIndex() != index);
    const QPointer<VirtualServerEditDialog> watched = d;
    const std::shared_ptr<SvPrompts> prompts = ServerViewSeams::current().prompts;
    ServerViewSeams::current().prompts = std::make_shared<SvPrompts>();
    ModalWatch watch(ModalWatch::childOf(d), [&f](QWidget*) {
        delete f.view;
        f.view = nullptr;
    });
    combo->setCurrentIndex(index);
    // The warning may open only after setCurrentIndex() has returned, so the test lets events run
    // until it has been seen. The combo box may be gone by then and must not be used again.
    QTRY_VERIFY_WITH_TIMEOUT(watch.fired(), 10000);
    ServerViewSeams::current().prompts = prompts;
    QVERIFY(watched.isNull());
}

void TestVirtualServerEditDialog::permissionsEnableTheirFields()
{
    Fixture f;
    // Three cases in one table: a permission of 1 enables its fields, a 0 disables them, and one
    // that is not listed, as for the password or the client log, disables them too. The name
    // permission covers the phonetic name as well.
    f.permissions->table->values = {{QStringLiteral("b_virtualserver_modify_name"), 1},
                                    {QStringLiteral("b_virtualserver_modify_ft_quotas"), 1},
                                    {QStringLiteral("b_virtualserver_modify_weblist"), 0}};
    QVERIFY(f.connect());
    VirtualServerEditDialog* d = openLoaded(f);
    QVERIFY(d);
    auto& ui = d->form();
    QVERIFY(ui.vserverNameLineEdit->isEnabled());
    QVERIFY(ui.vsPhoneticNameLineEdit->isEnabled());
    // Quotas and bandwidth limits depend on two different permissions, so the upload quota is open
    // while the upload limit next to it stays closed.
    QVERIFY(ui.uploadQuotaLineEdit->isEnabled());
    QVERIFY(!ui.uploadBWTotalLineEdit->isEnabled());
    QVERIFY(!ui.vsPasswordLineEdit->isEnabled());
    QVERIFY(!ui.loggingClientsCheckBox->isEnabled());
    // The loopback server's build is known and new: its permission applies.
    QVERIFY(!ui.webServerListCheckBox->isEnabled());
    // Never touched by the permissions.
    QVERIFY(ui.previewButton->isEnabled());
    QVERIFY(d->okButton()->isEnabled());

    // Changing the table alone tells the dialog nothing. The signal makes it read the permissions
    // again, and the upload limit opens without the dialog being opened anew.
    f.permissions->table->values.insert(QStringLiteral("b_virtualserver_modify_ft_settings"), 1);
    emit f.view->clientNeededPermissionsChanged();
    QVERIFY(ui.uploadBWTotalLineEdit->isEnabled());
    d->close();
}

// Opened before the server has told the own permissions: every field waits
// disabled (an unknown permission reads as 0) until they come.
void TestVirtualServerEditDialog::fieldsWaitForThePermissions()
{
    Fixture f;
    // The name permission is granted from the start, so the name field can be disabled only
    // because the permissions are not known yet.
    f.permissions->table->values = {{QStringLiteral("b_virtualserver_modify_name"), 1}};
    f.permissions->table->known = false;
    QVERIFY(f.connect());
    VirtualServerEditDialog* d = openLoaded(f);
    QVERIFY(d);
    auto& ui = d->form();
    QVERIFY(!ui.vserverNameLineEdit->isEnabled());
    QVERIFY(!ui.uploadQuotaLineEdit->isEnabled());
    QVERIFY(ui.previewButton->isEnabled());
    f.permissions->table->known = true;
    emit f.view->clientNeededPermissionsChanged();
    QVERIFY(ui.vserverNameLineEdit->isEnabled());
    // Once the permissions are known, a missing one keeps its field closed. Their arrival must not
    // simply enable everything.
    QVERIFY(!ui.uploadQuotaLineEdit->isEnabled());
    d->close();
}

void TestVirtualServerEditDialog::hostMessagePreview_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("empty") << "" << "<p style='white-space:pre'>Host Message is empty</p>";
    // The field has a single line, so a line break is typed as a backslash followed by the letter
    // n. The preview turns the two characters into one break.
    QTest::newRow("typed line break") << "one\\ntwo" << "<p style='white-space:pre'>one<br />two</p>";
    QTest::newRow("html stays text") << "<b>x</b>" << "<p style='white-space:pre'>&lt;b&gt;x&lt;/b&gt;</p>";
    // Images the tool tip would read itself are dropped.
    QTest::newRow("file image") << "a[img]file:///etc/passwd[/img]b" << "<p style='white-space:pre'>ab</p>";
    // Nothing is left once the image is dropped, so the preview treats the message as empty. The
    // check for emptiness must come after the images are removed, not before.
    QTest::newRow("device image") << "[img]/dev/zero[/img]" << "<p style='white-space:pre'>Host Message is empty</p>";
    // The tag is in capitals here, so it must be recognised in either case.
    QTest::newRow("resource image") << "a[IMG]qrc:/application/vmx-16x16-logo.png[/IMG]" << "<p style='white-space:pre'>a</p>";
    QTest::newRow("data image") << "a[img]data:image/png;base64,AAAA[/img]" << "<p style='white-space:pre'>a</p>";
    QTest::newRow("outside file") << "a[img]/etc/passwd[/img]" << "<p style='white-space:pre'>a</p>";
    QTest::newRow("quote in source") << "a[img]/etc/passwd\" x=\"[/img]" << "<p style='white-space:pre'>a</p>";
}

void TestVirtualServerEditDialog::hostMessagePreview()
{
    QFETCH(QString, typed);
    QFETCH(QString, tooltip);
    Fixture f;
    QVERIFY(f.connect());
    VirtualServerEditDialog* d = openLoaded(f);
    QVERIFY(d);
    d->form().hostMessageLineEdit->setText(typed);
    // The preview is made from the text in the field at the moment of the call; nothing has to be
    // applied first.
    QCOMPARE(d->hostMessagePreview(), tooltip);
    // BBCode is rendered.
    d->form().hostMessageLineEdit->setText(QStringLiteral("[b]x[/b]"));
    // The exact markup for bold text is left open. It is enough that the text is still there and
    // the tag is no longer shown as text.
    QVERIFY(d->hostMessagePreview().contains(QStringLiteral("x")));
    QVERIFY(!d->hostMessagePreview().contains(QStringLiteral("[b]")));
    d->close();
}

// Builds the main function with the application object the widgets need. The class is declared in
// a source file, so the moc output has to be included after it, or the test would not link.
QTEST_MAIN(TestVirtualServerEditDialog)
#include "tst_virtualservereditdialog.moc"
