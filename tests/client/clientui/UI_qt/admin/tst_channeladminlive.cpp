// The channel dialog on a real server view whose loopback server applies its
// own rights and channel rules: a right the tab believes it has but the
// server refuses shows the server's answer and creates nothing, a full
// channel keeps the own client out, and an empty channel turned temporary
// over the dialog is deleted by the server once its delay has passed.
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QLabel>
#include <QtTest>

#include "channeldialogfixture.h"

using namespace channeldialog;
using vmx::loopback::ChannelSpec;

namespace {

constexpr uint64 kFull = 30;   // one place, taken by another client
constexpr uint64 kToTemp = 31; // permanent and empty

// Presses the real OK button, so the dialog goes through its own accept path as it would for a
// user.
void clickOk(CreateChannelDialog* d)
{
    d->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
}

// Converts the tab's form of the rights, keyed by QString, into the standard types the loopback
// server takes. The order of the pairs is that of the hash and therefore unspecified.
std::vector<std::pair<std::string, int>> serverTable(const QHash<QString, int>& rights)
{
    std::vector<std::pair<std::string, int>> out;
    for (auto it = rights.begin(); it != rights.end(); ++it) out.emplace_back(it.key().toStdString(), it.value());
    return out;
}

}  // namespace

// The slots run in the order of declaration and share one fixture, one connection and one server.
// What a test changes on the server is still there for the next, so the test that gets channel
// kToTemp deleted has to stay last.
class TestChannelAdminLive : public QObject {
    Q_OBJECT
private:
    Fixture f;

private slots:
    void initTestCase()
    {
        liveview::Process::get();
        ConfigLocation::Inputs in;
        const QString folder = f.configFolder.path() + QLatin1Char('/');
        // The folder is captured by value because the function outlives initTestCase() inside the
        // stored inputs.
        in.environmentValue = [folder] { return folder; };
        ConfigLocation::setInputsForTesting(in);
        f.live = std::make_unique<liveview::LiveView>();
        for (const QString& name : permissionCatalogue()) f.live->config.permissionNames.push_back(name.toStdString());
        f.live->config.channelDefaults = true;
        ChannelSpec full;
        full.cid = kFull;
        full.name = "Full";
        // The limit of one place comes together with switching off the unlimited flag; the client
        // added below then fills that place.
        full.properties = {{"channel_flag_maxclients_unlimited", "0"}, {"channel_maxclients", "1"}};
        ChannelSpec toTemp;
        toTemp.cid = kToTemp;
        toTemp.name = "Soon Temporary";
        f.live->config.channels.push_back(full);
        f.live->config.channels.push_back(toTemp);
        f.live->config.otherClients.push_back({40, kFull, "Occupant"});
        ServerViewSeams& s = ServerViewSeams::current();
        s.permissions = f.rights;
        s.fileTransfer = f.icons;
        s.adminDialogs = f.dialogs;
        QVERIFY(f.live->connect());
        QVERIFY(f.channel(kFull) != nullptr);
        QVERIFY(f.channel(kToTemp) != nullptr);
    }
    // Gives the tab the full set of rights before each test. The server's own table is separate
    // and is changed only through setRights() on the server.
    void init() { f.setRights(allRights()); }
    void cleanup() { f.closeDialogs(); }

    void serverRefusesARightTheTabBelieves()
    {
        // Only the server's copy loses the right. The tab keeps the full set from init(), so the
        // dialog still offers the topic field.
        QHash<QString, int> rights = allRights();
        rights.remove("b_channel_create_with_topic");
        QVERIFY(f.live->server->setRights(0, serverTable(rights)));
        // Emptied first, so that a sound from an earlier step cannot satisfy the wait below.
        f.live->seams.notifications->clear();
        const size_t before = f.live->server->channels().size();
        CreateChannelDialog* d = f.openCreate();
        QVERIFY(d != nullptr);
        d->findChild<QLineEdit*>("nameLineEdit")->setText("Topical");
        d->findChild<QLineEdit*>("topicLineEdit")->setText("hello");
        clickOk(d);
        auto sent = f.live->waitCommand("channelcreate");
        QVERIFY(sent.has_value());
        // The topic really went out, which proves that the refusal comes from the server and not
        // from the dialog holding the field back.
        QCOMPARE(sent->get("channel_topic"), std::optional<std::string>("hello"));
        QTRY_VERIFY_WITH_TIMEOUT(
            f.live->seams.notifications->playedIds(f.handler()).contains(NOTIFY_SERVER_INSUFFICIENT_PERMISSIONS), 20000);
        // Checked only after the refusal has arrived; earlier, an unchanged count could just mean
        // that the server had not handled the command yet.
        QCOMPARE(f.live->server->channels().size(), before);
        for (const ChannelSpec& c : f.live->server->channels()) QVERIFY(c.name != "Topical");
        QVERIFY(f.live->server->setRights(0, serverTable(allRights())));
    }

    void fullChannelKeepsTheOwnClientOut()
    {
        f.live->seams.notifications->clear();
        // A result of 0 only means that the request was accepted for sending. The refusal comes
        // later as the server's answer, hence the wait.
        QCOMPARE(vmxclient_requestClientMove(f.handler(), f.live->ownId(), kFull, "", nullptr), 0u);
        QTRY_VERIFY_WITH_TIMEOUT(f.live->seams.notifications->playedIds(f.handler()).contains(NOTIFY_SERVER_ERROR),
                                 20000);
        QVERIFY(f.live->server->channelOf(0) != kFull);
        // The place was the only reason: once the occupant left, the same move passes.
        QVERIFY(f.live->server->scriptLeave(40, 8, "bye"));
        // Waits until the tab has seen client 40 leave, so the second move does not start from an
        // outdated view.
        QTRY_VERIFY_WITH_TIMEOUT(!f.channel(kFull)->containsClients(), 20000);
        QCOMPARE(vmxclient_requestClientMove(f.handler(), f.live->ownId(), kFull, "", nullptr), 0u);
        QTRY_COMPARE_WITH_TIMEOUT(f.live->server->channelOf(0), kFull, 20000);
    }

    void neededPowersReachTheServersStore()
    {
        CreateChannelDialog* d = f.openEdit(kToTemp);
        QVERIFY(d != nullptr);
        d->findChild<QTabWidget*>("tabWidget")->setCurrentIndex(2);
        auto* join = d->findChild<QSpinBox*>("joinPowerSpinBox");
        QVERIFY(join != nullptr);
        join->setValue(7);
        d->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Apply)->click();
        // The whole map is compared, so it must hold the join power and nothing else: powers the
        // user did not touch may not be written along.
        const std::map<uint32_t, int> stored{{permissionId("i_channel_needed_join_power"), 7}};
        QTRY_VERIFY_WITH_TIMEOUT(f.live->server->channelPermissions(kToTemp) == stored, 20000);
        // The server now refuses writes without a right this client lacks:
        // the dialog says so and the store keeps the old value.
        f.live->server->setChannelPermissionRight("b_icon_manage");
        QHash<QString, int> rights = allRights();
        rights.remove("b_icon_manage");
        QVERIFY(f.live->server->setRights(0, serverTable(rights)));
        // A new value, different from the stored 7, gives Apply something to send that the server
        // can then refuse.
        join->setValue(9);
        d->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Apply)->click();
        auto* info = d->findChild<QLabel*>("channelPermsInfoLabel");
        QTRY_COMPARE_WITH_TIMEOUT(info->text(), QStringLiteral("Error applying permissions."), 20000);
        QCOMPARE(f.live->server->channelPermissions(kToTemp), stored);
        f.live->server->setChannelPermissionRight("");
        // init() does not reset the server's table, so the full rights are put back here for the
        // test that follows.
        QVERIFY(f.live->server->setRights(0, serverTable(allRights())));
    }

    void emptyChannelTurnedTemporaryGoesAfterItsDelay()
    {
        // The answer is laid down before OK is clicked, because the question comes up while the
        // dialog handles that click.
        f.live->seams.prompts->answer("channelToTemporary", 0);
        CreateChannelDialog* d = f.openEdit(kToTemp);
        QVERIFY(d != nullptr);
        d->findChild<QRadioButton*>("temporaryRadioButton")->setChecked(true);
        clickOk(d);
        auto sent = f.live->waitCommand("channeledit");
        QVERIFY(sent.has_value());
        QCOMPARE(sent->get("channel_flag_permanent"), std::optional<std::string>("0"));
        // The delay is taken from the command the dialog sent rather than assumed; a command
        // without the field counts as a delay of 0.
        const long long delay = std::stoll(sent->get("channel_delete_delay").value_or("0"));
        // The macro evaluates the lambda anew on each try, so it reads the current channel list
        // until the server has turned the permanent flag off.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const ChannelSpec& c : f.live->server->channels())
                    if (c.cid == kToTemp) return !c.permanent;
                return false;
            }(),
            20000);
        if (delay > 0) {
            // Moves the server's clock instead of waiting. With a delay of 60, for example, it
            // advances 59 seconds and the channel must still exist; the single second below then
            // completes the 60. With a delay of 0 this step is skipped and that second alone
            // suffices.
            f.live->server->advanceSeconds(uint64_t(delay - 1));
            bool kept = false;
            for (const ChannelSpec& c : f.live->server->channels()) kept = kept || c.cid == kToTemp;
            QVERIFY(kept);
        }
        f.live->server->advanceSeconds(1);
        // The deletion is checked in the tab's tree, so it also covers the server's message
        // reaching the client.
        QTRY_VERIFY_WITH_TIMEOUT(f.channel(kToTemp) == nullptr, 20000);
    }
};

QTEST_MAIN(TestChannelAdminLive)
#include "tst_channeladminlive.moc"
