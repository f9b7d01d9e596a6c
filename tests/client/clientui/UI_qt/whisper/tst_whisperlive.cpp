// Whispering on a real server view logged in to the loopback server through
// the real library: lists resolved to the tree's clients and channels,
// their union marked, a group list overriding, lists without targets
// announced, lookups of absent clients, the spacing of the server's target
// errors on an injected clock, and a tab closed while whispering.
#include <QScopeGuard>
#include <QtTest>

#include "../mainwindow/wavtestfiles.h"
#include "foundation/seams.h"
#include "foundation/settings/settingstestsupport.h"
#include "servercommand.h"
#include "serverview/clientidcallbacks.h"
#include "serverview/seams/svsoundsetup.h"
#include "serverview/serverviewsupport.h"
#include "liveviewfixture.h"
#include "program/install.h"
#include "shell/seams/mainwindowseams.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "whisper/activewhispers.h"
#include "whisper/whispermanager.h"
#include "whisper/whisperreceivemanager.h"

using namespace liveview;

namespace {

const QUuid kFriendList(QStringLiteral("{10000000-0000-0000-0000-000000000001}"));
const QUuid kChannelList(QStringLiteral("{10000000-0000-0000-0000-000000000002}"));
const QUuid kGroupList(QStringLiteral("{10000000-0000-0000-0000-000000000003}"));
const QUuid kEmptyList(QStringLiteral("{10000000-0000-0000-0000-000000000004}"));
const QUuid kAbsentList(QStringLiteral("{10000000-0000-0000-0000-000000000005}"));
const QUuid kSelfList(QStringLiteral("{10000000-0000-0000-0000-000000000006}"));

WhisperList* clients(int index, const QList<WhisperTarget>& entries) {
    auto* list = new WhisperList(QStringLiteral("L%1").arg(index), WhisperList::ClientsAndChannels, index);
    for (const WhisperTarget& e : entries) list->entries.append(new WhisperTarget(e));
    return list;
}

// The one contact entry the fields double below stands for.
FriendFoeListItem* contactEntryStandIn() { return reinterpret_cast<FriendFoeListItem*>(quintptr(0x10)); }

// The view's identity, and contacts as the contact list would answer.
class ContactDouble : public FixedIdentity {
public:
    using FixedIdentity::FixedIdentity;
    QHash<QString, WhisperContact> contacts;
    WhisperContact whisperContact(const QString& uid) const override { return contacts.value(uid); }
    FriendFoeListItem* contactEntry(const QString& uid) const override {
        return contacts.contains(uid) ? contactEntryStandIn() : nullptr;
    }
};

// The contact entry's volume fields, as the foundation's contact helpers
// read and write them; what is stored back is recorded.
class ContactFieldsDouble : public ContactSeam {
public:
    bool has = false;
    float modifier = 0.0f;
    mutable QList<float> storedBack;
    bool hasVolumeModifier(const FriendFoeListItem* entry) const override { return entry != nullptr && has; }
    float volumeModifier(const FriendFoeListItem*) const override { return modifier; }
    void setVolumeModifier(FriendFoeListItem*, float decibels) const override { storedBack.append(decibels); }
};

// The history window's calls.
class HistoryDouble : public WhisperHistorySink {
public:
    struct Call {
        anyID clientID;
        int status;
        QString uid;
    };
    QList<Call> calls;
    void updateWhisperStatus(uint64, bool, anyID clientID, int status, const QString& uid, const QString&) override {
        calls.append({clientID, status, uid});
    }
};

}  // namespace

class TstWhisperLive : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void unionOfTwoLists();
    void groupListOverrides();
    void emptyListAnnouncedOnce();
    void absentTargetLookedUp();
    void replyAndHandlerZeroStop();
    void notConnectedNotStarted();
    void restartAfterConnectionLoss();
    void targetOutOfViewTracked();
    void voiceActivationAndInputAroundWhisper();
    void releasedBeforeTheAnswers();
    void clientConnectedTwice();
    void errorSpacing_data();
    void errorSpacing();
    void allowTable_data();
    void allowTable();
    void identityPendingDecidedLater();
    void modeChangeEmptiesAllowedList();
    void contactTurnedOff();
    void heardWhisperAndStamps();
    void hostileClientIdAnswers_data();
    void hostileClientIdAnswers();
    void ignoredWhispersOfUnknownAndOwnIds();
    void refusedInitialLookup_data();
    void refusedInitialLookup();
    void outOfViewLookupAnswer_data();
    void outOfViewLookupAnswer();
    void sessionJoiningWhileHeld_data();
    void sessionJoiningWhileHeld();
    void automuteAndVolume_data();
    void automuteAndVolume();
    void contactTurnedOffOnEveryConnection();
    void stampsAtAnyTimeOfDay_data();
    void stampsAtAnyTimeOfDay();
    void serverParsedTarget_data();
    void serverParsedTarget();
    void releaseDelay_data();
    void releaseDelay();
    void tabClosedWhileWhispering();

private:
    WhisperReceiveManager* receiver() { return WhisperReceiveManager::instance(); }
    WhisperManager* manager() { return WhisperManager::m_instance; }
    TreeModel* tree() { return m_live->view->treeModel(); }
    bool marked(anyID clid) {
        TreeItem* item = tree()->getClientItem(clid);
        return item && item->isOnWhisperList();
    }
    bool channelMarked(uint64 cid) {
        TreeItem* item = tree()->getChannelItem(cid);
        return item && item->isOnWhisperList();
    }
    bool ownWhispering() {
        TreeItem* item = tree()->getClientItem(m_live->ownId());
        return item && item->isWhispering();
    }
    QByteArray vad() {
        char* value = nullptr;
        if (vmxclient_getPreProcessorConfigValue(m_live->handler(), "vad", &value) != ERROR_ok || !value) return "<error>";
        const QByteArray out(value);
        vmxclient_freeMemory(value);
        return out;
    }
    int inputDeactivated() {
        int value = -1;
        if (vmxclient_getClientSelfVariableAsInt(m_live->handler(), client_input_deactivated, &value) != ERROR_ok)
            return -1;
        return value;
    }
    QList<int> played() { return m_live->seams.notifications->playedIds(m_live->handler()); }
    // The whisper the server parsed from a voice packet sent after `before`
    // records and a few more, so that a packet sent before the last change
    // of the target does not count.
    std::optional<vmx::loopback::LoopbackServer::WhisperRecord> nextWhisper(size_t before) {
        if (!QTest::qWaitFor([&] { return m_live->server->whispers(0).size() > before + 3; }, 10000)) return std::nullopt;
        return m_live->server->whispers(0).back();
    }
    static std::vector<uint16_t> sorted(std::vector<uint16_t> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    bool onlyTargetNotFound() {
        const QList<int> ids = played();
        return !ids.isEmpty() && ids.count(ActiveWhispers::kWhisperTargetNotFound) == ids.size();
    }
    // An empty whisper target sends nothing: neither to the channel nor as
    // a whisper. Capture gives some 50 packets a second; a second with at
    // most the one or two already under way shows the voice held back.
    // (Nothing the server sees marks the end of a silence, so this waits.)
    bool voiceSilent() {
        const size_t voice = m_live->server->countReceived(vmx::loopback::wire::kVoice, 0);
        const size_t whisper = m_live->server->countReceived(vmx::loopback::wire::kVoiceWhisper, 0);
        QTest::qWait(1000);
        return m_live->server->countReceived(vmx::loopback::wire::kVoice, 0) <= voice + 2 &&
               m_live->server->countReceived(vmx::loopback::wire::kVoiceWhisper, 0) <= whisper + 2;
    }
    // Shows or hides the occupants of a channel the way the view's menu does.
    bool subscribe(uint64 cid, bool on) {
        const uint64 ids[] = {cid, 0};
        const unsigned int error = on ? vmxclient_requestChannelSubscribe(m_live->handler(), ids, nullptr)
                                      : vmxclient_requestChannelUnsubscribe(m_live->handler(), ids, nullptr);
        return error == ERROR_ok;
    }
    // Waits until the connection is back to talking in its channel.
    bool released() {
        return QTest::qWaitFor([this] { return !manager()->isWhispering(m_live->handler()) && !ownWhispering(); }, 5000);
    }

    std::unique_ptr<LiveView> m_live;
    std::shared_ptr<ContactDouble> m_contacts;
    std::shared_ptr<HistoryDouble> m_history;
    QTemporaryDir m_config;
    qint64 m_now = 100000;
};

void TstWhisperLive::initTestCase() {
    QVERIFY(m_config.isValid());
    useConfigFolder(m_config.path());
    m_live = std::make_unique<LiveView>();
    m_live->sound->capture.vad = true;
    // The view captures a tone loud enough for voice detection, so that
    // after a whisper the channel gets plain voice again (silence would
    // send nothing then). Long enough for the whole run, read at its pace.
    const QString tone = m_config.filePath(QStringLiteral("tone.wav"));
    QVERIFY(wavtest::writeToneWav(tone, 48000 * 600));
    m_live->sound->capture.mode = "file";
    m_live->sound->capture.device = QStringLiteral("cap;period=480;file=") + tone;
    m_live->sound->capture.denoise = false;
    m_live->sound->capture.agc = false;
    // Played voice is discarded; the tab's volume modifier needs a device.
    m_live->sound->playback.mode = "file";
    m_live->sound->playback.device = QStringLiteral("play");
    m_contacts = std::make_shared<ContactDouble>(Process::get().identity);
    ServerViewSeams::current().identities = m_contacts;
    ConnectInfo info;
    info.captureProfile = QStringLiteral("Talk");
    info.playbackProfile = QStringLiteral("Listen");
    program::installWhisper();
    QVERIFY(m_live->connect(info));
    // A first seam call makes the manager, which finds the view by handler.
    QVERIFY(!MainWindowSeams::current().whispers->isWhispering(m_live->handler()));
    QVERIFY(manager());
    manager()->setClockForTesting([this] { return m_now; });
    QCOMPARE(MainWindowSeams::current().whispers->allowWhisperMode(), 0);
    QVERIFY(receiver());
    receiver()->setClockForTesting([this] { return m_now; });

    const QString friendUid = m_live->clientUid(kFriend);
    QVERIFY(!friendUid.isEmpty());
    WhisperLists lists;
    lists.insert(kFriendList, clients(0, {{1, QStringLiteral("Friend"), friendUid}}));
    const QString serverUid = m_live->view->getServerUniqueIdentifier();
    QVERIFY(!serverUid.isEmpty());
    lists.insert(kChannelList, clients(1, {{2, QStringLiteral("Parent/Child"), serverUid},
                                           {2, QStringLiteral("Other"), QStringLiteral("elsewhere=")},
                                           {2, QStringLiteral("No/Such"), serverUid}}));
    auto* group = new WhisperList(QStringLiteral("Admins"), WhisperList::Group, 2);
    group->groupType = 3;
    group->groupTargetMode = 0;
    lists.insert(kGroupList, group);
    lists.insert(kEmptyList, clients(3, {}));
    lists.insert(kAbsentList, clients(4, {{1, QStringLiteral("Gone"), QStringLiteral("nobody/+=")}}));
    lists.insert(kSelfList, clients(5, {{1, QStringLiteral("Me"), Process::get().ownUid}}));
    manager()->setWhisperLists(lists);
    WhisperManager::deleteWhisperLists(lists);
}

void TstWhisperLive::init() {
    m_live->seams.notifications->clear();
    m_history = std::make_shared<HistoryDouble>();
    receiver()->setHistorySink(m_history);
    m_contacts->contacts.clear();
}

void TstWhisperLive::cleanup() {
    if (!m_live->view) return;
    m_live->server->setClientIdsError(0);
    manager()->stopWhisper(0, kFriendList);
    for (const QUuid& u : {kChannelList, kGroupList, kEmptyList, kAbsentList, kSelfList}) manager()->stopWhisper(0, u);
    QVERIFY(released());
    // Whisper packets already sent can still bring the server's "no whisper
    // targets" error back; under load it came after the next test had
    // cleared its notifications and was counted there. Let it arrive here.
    QTest::qWait(500);
}

void TstWhisperLive::cleanupTestCase() {
    m_live.reset();
    WhisperManager::destroyInstance();
    WhisperReceiveManager::destroyInstance();
}

void TstWhisperLive::unionOfTwoLists() {
    const uint64 h = m_live->handler();
    manager()->startWhisperList(h, kFriendList);
    manager()->startWhisperList(h, kChannelList);
    QVERIFY(manager()->isWhispering(h));
    QVERIFY(marked(kFriend));
    QVERIFY(!marked(kStranger));
    QVERIFY(channelMarked(kChild));
    QVERIFY(!channelMarked(kParent));
    QVERIFY(!channelMarked(kOther));
    QVERIFY(ownWhispering());
    QVERIFY(played().isEmpty());
    // Releasing one key leaves the other list's targets in force.
    manager()->stopWhisper(h, kFriendList);
    QVERIFY(manager()->isWhispering(h));
    QVERIFY(!marked(kFriend));
    QVERIFY(channelMarked(kChild));
    QCOMPARE(manager()->startedLists(h, m_live->view->getServerUniqueIdentifier()), QSet<QUuid>{kChannelList});
    manager()->stopWhisper(h, kChannelList);
    QVERIFY(released());
    QVERIFY(!channelMarked(kChild));
    QVERIFY(manager()->startedLists(h, m_live->view->getServerUniqueIdentifier()).isEmpty());
}

void TstWhisperLive::groupListOverrides() {
    const uint64 h = m_live->handler();
    manager()->startWhisperList(h, kFriendList);
    QVERIFY(marked(kFriend));
    manager()->startWhisperList(h, kGroupList);
    QVERIFY(!marked(kFriend));
    QVERIFY(manager()->isWhispering(h));
    QVERIFY(played().isEmpty());
}

void TstWhisperLive::emptyListAnnouncedOnce() {
    manager()->startWhisperList(m_live->handler(), kEmptyList);
    QCOMPARE(played(), QList<int>{ActiveWhispers::kWhisperListEmpty});
    m_live->seams.notifications->clear();
    // The own client alone is no target either.
    manager()->startWhisperList(m_live->handler(), kSelfList);
    QCOMPARE(played(), QList<int>{ActiveWhispers::kWhisperTargetNotFound});
    QVERIFY(!marked(m_live->ownId()));
}

void TstWhisperLive::absentTargetLookedUp() {
    const uint64 h = m_live->handler();
    const int before = m_live->commands("clientgetids").size();
    manager()->startWhisperList(h, kAbsentList);
    ActiveWhispers* active = manager()->activeWhispers(h);
    QVERIFY(active);
    // Not applied, not announced, until the server answers.
    QCOMPARE(active->pendingInitLookups(kAbsentList), 1);
    QVERIFY(played().isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return active->pendingInitLookups(kAbsentList) == 0; }, 10000));
    QCOMPARE(m_live->commands("clientgetids").size(), before + 1);
    QCOMPARE(played(), QList<int>{ActiveWhispers::kWhisperTargetNotFound});
    QVERIFY(active->activeLists().value(kAbsentList).isEmpty());
}

void TstWhisperLive::replyAndHandlerZeroStop() {
    const uint64 h = m_live->handler();
    const QString friendUid = m_live->clientUid(kFriend);
    manager()->startWhisperReply(h, friendUid);
    QVERIFY(marked(kFriend));
    const auto record = nextWhisper(m_live->server->whispers(0).size());
    QVERIFY(record);
    QCOMPARE(sorted(record->clients), std::vector<uint16_t>{kFriend});
    const int lists = manager()->whisperLists().size();
    // A second press while the reply runs changes nothing.
    manager()->startWhisperReply(h, m_live->clientUid(kStranger));
    QCOMPARE(manager()->whisperLists().size(), lists);
    QVERIFY(!marked(kStranger));
    // The reply is never kept for a restart: no key would end it then.
    QVERIFY(manager()->startedLists(h, m_live->view->getServerUniqueIdentifier()).isEmpty());
    manager()->stopWhisper(h, QUuid());
    QVERIFY(released());
    // Released without a reply assignment: nothing.
    manager()->stopWhisper(h, QUuid());
    manager()->startWhisperList(h, kFriendList);
    manager()->stopWhisper(0, kFriendList);
    QVERIFY(released());
    QVERIFY(manager()->startedLists(h, m_live->view->getServerUniqueIdentifier()).isEmpty());
}

void TstWhisperLive::notConnectedNotStarted() {
    // Unknown uuid and unknown connection: nothing at all.
    manager()->startWhisperList(m_live->handler(), QUuid::createUuid());
    manager()->startWhisperList(m_live->handler() + 1000, kFriendList);
    QVERIFY(!manager()->isWhispering(m_live->handler()));
    QVERIFY(!manager()->activeWhispers(m_live->handler() + 1000));
}

void TstWhisperLive::restartAfterConnectionLoss() {
    const uint64 h = m_live->handler();
    const QString serverUid = m_live->view->getServerUniqueIdentifier();
    manager()->startWhisperList(h, kFriendList);
    manager()->startWhisperList(h, kChannelList);
    manager()->startWhisperReply(h, m_live->clientUid(kStranger));
    QVERIFY(marked(kStranger));
    manager()->stopWhisper(h, kChannelList);
    // The view's connectionLost: the connection's whispers go, the lists
    // started and not stopped stay for the restart.
    manager()->onServerViewDisconnected(h);
    QVERIFY(!manager()->activeWhispers(h));
    QVERIFY(!manager()->isWhispering(h));
    QCOMPARE(manager()->startedLists(h, serverUid), QSet<QUuid>{kFriendList});
    // Set up again on the same server: only that list comes back; the reply
    // would have no key left to end it.
    manager()->restartWhisperLists(h, serverUid);
    QVERIFY(manager()->isWhispering(h));
    QVERIFY(marked(kFriend));
    QVERIFY(!marked(kStranger));
    QVERIFY(!channelMarked(kChild));
    QCOMPARE(manager()->activeWhispers(h)->activeLists().keys(), QList<QUuid>{kFriendList});
    const auto record = nextWhisper(m_live->server->whispers(0).size());
    QVERIFY(record);
    QCOMPARE(sorted(record->clients), std::vector<uint16_t>{kFriend});
    QVERIFY(record->channels.empty());
    // Another server's identifier restarts nothing.
    manager()->onServerViewDisconnected(h);
    manager()->restartWhisperLists(h, QStringLiteral("another="));
    QVERIFY(!manager()->isWhispering(h));
    manager()->restartWhisperLists(h, serverUid);
    QVERIFY(manager()->isWhispering(h));
}

void TstWhisperLive::targetOutOfViewTracked() {
    const uint64 h = m_live->handler();
    ClientLookupTimer::setIntervalForTesting(50);
    manager()->startWhisperList(h, kFriendList);
    ActiveWhispers* active = manager()->activeWhispers(h);
    TreeItem* item = tree()->getClientItem(kFriend);
    QVERIFY(active && item);
    // The client leaves the user's view (as the tree reports it): the
    // target stays, one lookup runs for it however often it is reported.
    active->onTreeItemDeleted(item);
    active->onTreeItemDeleted(item);
    QCOMPARE(active->invisibleLookups(), 1);
    QCOMPARE(active->activeLists().value(kFriendList).size(), 1);
    const int before = m_live->commands("clientgetids").size();
    // The lookup goes out again and again; while the server still has the
    // client the target stays.
    QVERIFY(QTest::qWaitFor([&] { return m_live->commands("clientgetids").size() >= before + 2; }, 10000));
    QCOMPARE(active->activeLists().value(kFriendList).size(), 1);
    QCOMPARE(active->invisibleLookups(), 1);
    // A lookup that finds no id (the client left the server): the target
    // goes, the lookup ends and the rest is applied.
    active->onInvisibleClientLookupDone(m_live->clientUid(kFriend), {});
    QVERIFY(active->activeLists().value(kFriendList).isEmpty());
    QCOMPARE(active->invisibleLookups(), 0);
    QVERIFY(!marked(kFriend));
    QCOMPARE(played(), QList<int>{ActiveWhispers::kWhisperTargetNotFound});
    // Back in view (a reconnect gives a new item): the list is resolved anew.
    active->onTreeItemAdded(item);
    QCOMPARE(active->activeLists().value(kFriendList).size(), 1);
    QVERIFY(marked(kFriend));
    // Another connection's disconnect changes nothing; this one's drops it.
    active->onClientDisconnected(h + 1, kFriend);
    QCOMPARE(active->activeLists().value(kFriendList).size(), 1);
    active->onClientDisconnected(h, kFriend);
    QVERIFY(active->activeLists().value(kFriendList).isEmpty());
    QVERIFY(!marked(kFriend));
    ClientLookupTimer::setIntervalForTesting(270000);
}

void TstWhisperLive::voiceActivationAndInputAroundWhisper() {
    const uint64 h = m_live->handler();
    // Talking by voice activation in the channel: detection on, input open.
    QCOMPARE(vad(), QByteArray("true"));
    QCOMPARE(inputDeactivated(), 0);
    // A whisper sends whatever the microphone picks up while the key is held.
    manager()->startWhisperList(h, kFriendList);
    QCOMPARE(vad(), QByteArray("false"));
    QCOMPARE(inputDeactivated(), 0);
    // A second list on top keeps it so.
    manager()->startWhisperList(h, kChannelList);
    QCOMPARE(vad(), QByteArray("false"));
    // One key released while the other is held: still whispering.
    manager()->stopWhisper(h, kFriendList);
    QCOMPARE(vad(), QByteArray("false"));
    manager()->stopWhisper(h, kChannelList);
    QVERIFY(released());
    QCOMPARE(vad(), QByteArray("true"));
    QCOMPARE(inputDeactivated(), 0);
}

void TstWhisperLive::releasedBeforeTheAnswers() {
    const uint64 h = m_live->handler();
    const int before = m_live->commands("clientgetids").size();
    manager()->startWhisperList(h, kAbsentList);
    ActiveWhispers* active = manager()->activeWhispers(h);
    QVERIFY(active);
    QCOMPARE(active->pendingInitLookups(kAbsentList), 1);
    // The key comes up before the server has answered the lookup.
    manager()->stopWhisper(h, kAbsentList);
    QVERIFY(released());
    QCOMPARE(vad(), QByteArray("true"));
    QVERIFY(QTest::qWaitFor([&] { return m_live->commands("clientgetids").size() >= before + 1; }, 10000));
    // The late answer starts nothing again and announces nothing.
    QTest::qWait(500);
    QVERIFY(!manager()->isWhispering(h));
    QVERIFY(!ownWhispering());
    QCOMPARE(vad(), QByteArray("true"));
    QVERIFY(played().isEmpty());
    QVERIFY(manager()->startedLists(h, m_live->view->getServerUniqueIdentifier()).isEmpty());
    // The voice goes to the channel as before.
    const size_t voice = m_live->server->countReceived(vmx::loopback::wire::kVoice, 0);
    QVERIFY(QTest::qWaitFor([&] { return m_live->server->countReceived(vmx::loopback::wire::kVoice, 0) > voice + 3; },
                            10000));
}

void TstWhisperLive::clientConnectedTwice() {
    const uint64 h = m_live->handler();
    const QString friendUid = m_live->clientUid(kFriend);
    constexpr anyID kSecondSession = 12;
    // The friend's identity connects a second time, in another channel.
    QVERIFY(m_live->server->scriptJoin({kSecondSession, kChild, "Friend at home"},
                                       {{"client_unique_identifier", friendUid.toStdString()}}));
    QVERIFY(QTest::qWaitFor([&] { return tree()->getClientItem(kSecondSession) != nullptr; }, 10000));
    QCOMPARE(m_live->clientUid(kSecondSession), friendUid);
    m_live->seams.notifications->clear();  // the join's own sound
    const size_t before = m_live->server->whispers(0).size();
    manager()->startWhisperList(h, kFriendList);
    // Both sessions are whispered to: the list names the identity.
    QVERIFY(marked(kFriend));
    QVERIFY(marked(kSecondSession));
    QCOMPARE(manager()->activeWhispers(h)->activeLists().value(kFriendList).size(), 2);
    QVERIFY(played().isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return m_live->server->whispers(0).size() > before; }, 10000));
    const auto record = m_live->server->whispers(0).back();
    std::vector<uint16_t> ids = record.clients;
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, (std::vector<uint16_t>{kFriend, kSecondSession}));
    QVERIFY(record.channels.empty());
    // One session leaves: the other stays the target.
    QVERIFY(m_live->server->scriptLeave(kSecondSession, 8, "gone"));
    QVERIFY(QTest::qWaitFor([&] { return tree()->getClientItem(kSecondSession) == nullptr; }, 10000));
    QVERIFY(marked(kFriend));
    QCOMPARE(manager()->activeWhispers(h)->activeLists().value(kFriendList).size(), 1);
    QVERIFY(!played().contains(ActiveWhispers::kWhisperTargetNotFound));
}

void TstWhisperLive::errorSpacing_data() {
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<QList<unsigned int>>("errors");
    QTest::addColumn<QList<int>>("expected");
    const int found = ActiveWhispers::kWhisperTargetNotFound, many = ActiveWhispers::kWhisperTargetTooMany;
    QTest::newRow("3 s apart: one") << QList<qint64>{0, 3000} << QList<unsigned int>{0x70c, 0x70c} << QList<int>{found};
    QTest::newRow("third after 6 s") << QList<qint64>{0, 3000, 6000} << QList<unsigned int>{0x70c, 0x70c, 0x70c}
                                     << QList<int>{found, found};
    QTest::newRow("exactly 5 s: still quiet") << QList<qint64>{0, 5000} << QList<unsigned int>{0x70c, 0x70c}
                                              << QList<int>{found};
    QTest::newRow("too many") << QList<qint64>{0, 5001} << QList<unsigned int>{0x70b, 0x70c} << QList<int>{many, found};
    QTest::newRow("other codes ignored") << QList<qint64>{0, 1} << QList<unsigned int>{0x200, 0x70c} << QList<int>{found};
}

void TstWhisperLive::errorSpacing() {
    QFETCH(QList<qint64>, times);
    QFETCH(QList<unsigned int>, errors);
    QFETCH(QList<int>, expected);
    m_now += 100000;  // far from the previous row
    const qint64 start = m_now;
    // Starting a list forgets the last announcement.
    manager()->startWhisperList(m_live->handler(), kFriendList);
    for (int i = 0; i < times.size(); ++i) {
        m_now = start + times.at(i);
        manager()->onWhisperError(m_live->handler(), errors.at(i));
    }
    QCOMPARE(played(), expected);
}

void TstWhisperLive::allowTable_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("contact");  // 0 none, 1 allowed, 2 refused
    QTest::addColumn<bool>("allowed");
    const struct {
        const char* name;
        int mode, contact;
        bool allowed;
    } rows[] = {{"mode 0, no contact", 0, 0, true},   {"mode 0, allowed", 0, 1, true},
                {"mode 0, refused", 0, 2, false},     {"mode 1, no contact", 1, 0, false},
                {"mode 1, allowed", 1, 1, true},      {"mode 1, refused", 1, 2, false},
                {"mode 2, allowed contact", 2, 1, false}, {"mode 2, no contact", 2, 0, false},
                {"invalid mode", 7, 1, false}};
    for (const auto& r : rows) QTest::newRow(r.name) << r.mode << r.contact << r.allowed;
}

void TstWhisperLive::allowTable() {
    QFETCH(int, mode);
    QFETCH(int, contact);
    QFETCH(bool, allowed);
    const uint64 h = m_live->handler();
    const QString uid = m_live->clientUid(kFriend);
    if (contact) m_contacts->contacts.insert(uid, {true, contact == 1, false, false, 0.0f});
    receiver()->setAllowWhisperMode(mode);
    receiver()->setAllowWhisperMode(mode == 0 ? 1 : 0);  // empties the list
    receiver()->setAllowWhisperMode(mode);
    QSignalSpy received(receiver(), &WhisperReceiveManager::whisperReceived);
    receiver()->onWhisperReceived(h, kFriend);
    QCOMPARE(receiver()->isOnAllowedList(h, kFriend), allowed);
    if (allowed) {
        QVERIFY(m_history->calls.isEmpty());
        QCOMPARE(received.size(), 0);
    } else {
        QCOMPARE(m_history->calls.size(), 1);
        QCOMPARE(m_history->calls.first().status, -1);
        QCOMPARE(m_history->calls.first().uid, uid);
        QCOMPARE(received.size(), 1);
    }
    // A second report of the same client does not ask the library again.
    receiver()->onWhisperReceived(h, kFriend);
    QCOMPARE(receiver()->isOnAllowedList(h, kFriend), allowed);
    receiver()->setAllowWhisperMode(0);
}

void TstWhisperLive::identityPendingDecidedLater() {
    const uint64 h = m_live->handler();
    constexpr anyID kOutOfView = 4321;
    for (int mode : {0, 1}) {
        receiver()->setAllowWhisperMode(mode);
        receiver()->onServerViewDisconnected(h);  // forgets what was learnt
        m_history->calls.clear();
        receiver()->onWhisperReceived(h, kOutOfView);
        // Unknown identity: neither allowed nor shown until it is known.
        QVERIFY(!receiver()->isOnAllowedList(h, kOutOfView));
        QVERIFY(m_history->calls.isEmpty());
        receiver()->onClientUIDfromClientID(h, kOutOfView, QStringLiteral("far/+="), QStringLiteral("<b>Far</b>"));
        if (mode == 0) {
            // Allowed: the history is not touched.
            QVERIFY(m_history->calls.isEmpty());
        } else {
            QCOMPARE(m_history->calls.size(), 1);
            QCOMPARE(m_history->calls.first().uid, QStringLiteral("far/+="));
        }
    }
    receiver()->setAllowWhisperMode(0);
}

void TstWhisperLive::modeChangeEmptiesAllowedList() {
    const uint64 h = m_live->handler();
    receiver()->setAllowWhisperMode(0);
    receiver()->onWhisperReceived(h, kFriend);
    receiver()->onWhisperReceived(h, kStranger);
    QVERIFY(receiver()->isOnAllowedList(h, kFriend));
    QSignalSpy changed(receiver(), &WhisperReceiveManager::allowWhisperModeChanged);
    receiver()->setAllowWhisperMode(0);
    QCOMPARE(changed.size(), 0);
    QVERIFY(receiver()->isOnAllowedList(h, kFriend));
    int seen = -1;
    const int id = MainWindowSeams::current().whispers->addModeChangedObserver([&](int n, int) { seen = n; });
    MainWindowSeams::current().whispers->setAllowWhisperMode(2);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toInt(), 2);
    QCOMPARE(changed.first().at(1).toInt(), 0);
    QCOMPARE(seen, 2);
    QVERIFY(!receiver()->isOnAllowedList(h, kFriend));
    QVERIFY(!receiver()->isOnAllowedList(h, kStranger));
    MainWindowSeams::current().whispers->removeModeChangedObserver(id);
    receiver()->setAllowWhisperMode(0);
}

void TstWhisperLive::contactTurnedOff() {
    const uint64 h = m_live->handler();
    const QString uid = m_live->clientUid(kFriend);
    m_contacts->contacts.insert(uid, {true, true, false, false, 0.0f});
    receiver()->onWhisperReceived(h, kFriend);
    receiver()->onWhisperReceived(h, kStranger);
    QVERIFY(receiver()->isOnAllowedList(h, kFriend));
    // Turned on again (or another property): nothing changes.
    receiver()->onContactChanged({uid}, 9);
    receiver()->onContactChanged({uid}, 2);
    QVERIFY(receiver()->isOnAllowedList(h, kFriend));
    m_contacts->contacts[uid].whisperAllow = false;
    receiver()->onContactChanged({uid}, 9);
    QVERIFY(!receiver()->isOnAllowedList(h, kFriend));
    QVERIFY(receiver()->isOnAllowedList(h, kStranger));
    receiver()->onContactChanged({m_live->clientUid(kStranger)}, -1);
    QVERIFY(!receiver()->isOnAllowedList(h, kStranger));
}

void TstWhisperLive::heardWhisperAndStamps() {
    const uint64 h = m_live->handler();
    // Whisperers of earlier rows would expire in between and take the last
    // whisperer with them.
    receiver()->onServerViewDisconnected(h);
    TreeItem* item = tree()->getClientItem(kFriend);
    QVERIFY(item);
    QSignalSpy received(receiver(), &WhisperReceiveManager::whisperReceived);
    receiver()->onClientWhispering(h, kFriend, 1, item);
    QVERIFY(receiver()->isClientWhispering(h, kFriend));
    QCOMPARE(receiver()->getLastWhisperer(h), m_live->clientUid(kFriend));
    QCOMPARE(MainWindowSeams::current().whispers->lastWhispererUid(h), m_live->clientUid(kFriend));
    QCOMPARE(played(), QList<int>{WhisperReceiveManager::kWhisperNotify});
    QCOMPARE(received.size(), 1);
    receiver()->onClientWhispering(h, kFriend, 0, item);
    QVERIFY(!receiver()->isClientWhispering(h, kFriend));
    QCOMPARE(m_history->calls.size(), 2);
    // A whisperer out of view, identity known from an earlier answer.
    constexpr anyID kGone = 4000;
    receiver()->onClientUIDfromClientID(h, kGone, QStringLiteral("gone/+="), QStringLiteral("Gone"));
    receiver()->onClientWhispering(h, kGone, 1, nullptr);
    QCOMPARE(receiver()->getLastWhisperer(h), QStringLiteral("gone/+="));
    receiver()->onClientWhispering(h, kGone, 0, nullptr);
    // Ticks long after, also past any midnight: an in-view whisperer is
    // never dropped, the one out of view only after its lifetime.
    m_now += 2 * 60 * 60 * 1000;
    receiver()->expireStamps();
    QCOMPARE(receiver()->getLastWhisperer(h), QStringLiteral("gone/+="));
    // A text message renews the stamp.
    receiver()->refreshWhisperStamp(h, kGone);
    m_now += 2 * 60 * 60 * 1000;
    receiver()->expireStamps();
    QCOMPARE(receiver()->getLastWhisperer(h), QStringLiteral("gone/+="));
    m_now += WhisperReceiveManager::kStampLifetimeMs;
    receiver()->expireStamps();
    QCOMPARE(receiver()->getLastWhisperer(h), QString());
    // The whisperer in view kept its stamp; the view going forgets it.
    receiver()->onServerViewDisconnected(h);
    QVERIFY(!receiver()->isClientWhispering(h, kFriend));
}

void TstWhisperLive::hostileClientIdAnswers_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("firstId");
    // Ten thousand records (the own id and the friend's among them), and
    // ids of clients the server never had, each twice.
    QTest::newRow("10,000 ids") << 10000 << 1;
    QTest::newRow("ids of absent clients") << 40 << 60000;
}

void TstWhisperLive::hostileClientIdAnswers() {
    QFETCH(int, count);
    QFETCH(int, firstId);
    const uint64 h = m_live->handler();
    const int before = m_live->commands("clientgetids").size();
    m_live->server->setAutoAnswer(false);
    manager()->startWhisperList(h, kAbsentList);
    const auto asked = m_live->waitCommand("clientgetids", before + 1);
    QVERIFY(asked);
    std::string ids = "notifyclientids";
    const int records = firstId == 1 ? count : count * 2;
    for (int i = 0; i < records; ++i) {
        const int id = firstId + (firstId == 1 ? i : i / 2);
        ids += i == 0 ? " cluid=" + vmx::loopback::escapeText("nobody/+=") : std::string("|");
        ids += (i == 0 ? " " : "") + std::string("clid=") + std::to_string(id) + " name=" +
               vmx::loopback::escapeText("<b>x</b>\xe2\x80\xae");
    }
    QVERIFY(m_live->server->sendCommand(ids));
    QVERIFY(m_live->server->sendCommand("error id=0 msg=ok return_code=" + asked->get("return_code").value_or("")));
    m_live->server->setAutoAnswer(true);
    ActiveWhispers* active = manager()->activeWhispers(h);
    QVERIFY(active);
    QVERIFY(QTest::qWaitFor([&] { return active->pendingInitLookups(kAbsentList) == 0; }, 30000));
    QVERIFY(manager()->isWhispering(h));
    // The view keeps at most its cap of ids per identity; the rest of a
    // flood is dropped, not a reason to stop.
    QCOMPARE(active->activeLists().value(kAbsentList).size(),
             std::min(records, ClientIDCallbacks::kMaxEntriesPerIdentity));
    // The own client is never its own target.
    QVERIFY(!marked(m_live->ownId()));
    manager()->stopWhisper(h, kAbsentList);
    QVERIFY(released());
    QVERIFY(!manager()->activeWhispers(h) || manager()->activeWhispers(h)->activeLists().isEmpty());
}

void TstWhisperLive::ignoredWhispersOfUnknownAndOwnIds() {
    const uint64 h = m_live->handler();
    const anyID own = m_live->ownId();
    for (int mode : {0, 1, 2}) {
        receiver()->setAllowWhisperMode(mode);
        receiver()->onServerViewDisconnected(h);
        m_history->calls.clear();
        const int asked = m_live->commands("clientgetuidfromclid").size();
        // An id the server does not know: its identity is asked for, the
        // server refuses, and the whisper stays unheard and unshown.
        for (anyID unknown : {anyID(0), anyID(4444), anyID(65535)}) receiver()->onWhisperReceived(h, unknown);
        QVERIFY(m_live->waitCommand("clientgetuidfromclid", asked + 3));
        for (anyID unknown : {anyID(0), anyID(4444), anyID(65535)}) {
            QVERIFY(!receiver()->isOnAllowedList(h, unknown));
            QVERIFY(!receiver()->isClientWhispering(h, unknown));
        }
        QVERIFY(m_history->calls.isEmpty());
        // The own id, as the library would never report it: known from the
        // tree, decided as any client of the user's own identity.
        receiver()->onWhisperReceived(h, own);
        QCOMPARE(receiver()->isOnAllowedList(h, own), mode == 0);
        QCOMPARE(m_history->calls.size(), mode == 0 ? 0 : 1);
        if (mode != 0) QCOMPARE(m_history->calls.first().uid, Process::get().ownUid);
    }
    receiver()->setAllowWhisperMode(0);
}

void TstWhisperLive::refusedInitialLookup_data() {
    QTest::addColumn<unsigned int>("error");
    QTest::addColumn<bool>("besideFriend");
    // The server refuses the lookup of an identity out of view (a missing
    // right, any other error) or finds nobody: the list is applied without
    // that entry once the answer is in, never left waiting.
    QTest::newRow("refused 0xa08, alone") << 0xa08u << false;
    QTest::newRow("refused 0x200, alone") << 0x200u << false;
    QTest::newRow("refused 0xa08, beside a target in view") << 0xa08u << true;
    QTest::newRow("nobody 0x501, alone") << 0x501u << false;
}

void TstWhisperLive::refusedInitialLookup() {
    QFETCH(unsigned int, error);
    QFETCH(bool, besideFriend);
    const uint64 h = m_live->handler();
    m_live->server->setClientIdsError(error);
    const int asked = m_live->commands("clientgetids").size();
    const size_t before = m_live->server->whispers(0).size();
    if (besideFriend) manager()->startWhisperList(h, kFriendList);
    manager()->startWhisperList(h, kAbsentList);
    ActiveWhispers* active = manager()->activeWhispers(h);
    QVERIFY(active);
    QCOMPARE(active->pendingInitLookups(kAbsentList), 1);
    QVERIFY(QTest::qWaitFor([&] { return active->pendingInitLookups(kAbsentList) == 0; }, 10000));
    QCOMPARE(m_live->commands("clientgetids").size(), asked + 1);
    m_live->server->setClientIdsError(0);
    QVERIFY(manager()->isWhispering(h));
    QVERIFY(active->activeLists().value(kAbsentList).isEmpty());
    QCOMPARE(vad(), QByteArray("false"));
    QCOMPARE(inputDeactivated(), 0);
    QCOMPARE(marked(kFriend), besideFriend);
    if (besideFriend) {
        // Nothing is announced: the other list still reaches its target.
        const auto record = nextWhisper(before);
        QVERIFY(record);
        QVERIFY(!record->group);
        QVERIFY(record->channels.empty());
        QCOMPARE(sorted(record->clients), std::vector<uint16_t>{kFriend});
        QCOMPARE(sorted(record->reached), std::vector<uint16_t>{kFriend});
        QVERIFY(played().isEmpty());
    } else {
        // Nobody to whisper to: announced, and the voice goes nowhere.
        QVERIFY(onlyTargetNotFound());
        QVERIFY(voiceSilent());
    }
}

void TstWhisperLive::outOfViewLookupAnswer_data() {
    QTest::addColumn<QString>("answer");
    // What the server says at the lookup 270 s after the target left the
    // user's view.
    QTest::newRow("still on the server") << QStringLiteral("ids");
    QTest::newRow("lookup refused") << QStringLiteral("refused");
    QTest::newRow("gone from the server") << QStringLiteral("gone");
}

void TstWhisperLive::outOfViewLookupAnswer() {
    QFETCH(QString, answer);
    const uint64 h = m_live->handler();
    const QString friendUid = m_live->clientUid(kFriend);
    manager()->startWhisperList(h, kFriendList);
    ActiveWhispers* active = manager()->activeWhispers(h);
    QVERIFY(active);
    // The friend's channel is hidden: the friend leaves the user's view,
    // stays on the server and keeps being whispered to.
    QVERIFY(subscribe(kParent, false));
    QVERIFY(QTest::qWaitFor([&] { return tree()->getClientItem(kFriend) == nullptr; }, 10000));
    QCOMPARE(active->invisibleLookups(), 1);
    const QList<ClientLookupTimer*> lookups = active->findChildren<ClientLookupTimer*>();
    QCOMPARE(lookups.size(), 1);
    ClientLookupTimer* lookup = lookups.first();
    QCOMPARE(lookup->uid(), friendUid);
    QCOMPARE(ClientLookupTimer::intervalMs(), 270000);
    QVERIFY(lookup->isRunning());
    QCOMPARE(active->activeLists().value(kFriendList).size(), 1);
    size_t before = m_live->server->whispers(0).size();
    auto record = nextWhisper(before);
    QVERIFY(record);
    QCOMPARE(sorted(record->reached), std::vector<uint16_t>{kFriend});
    QVERIFY(played().isEmpty());

    if (answer == QLatin1String("gone")) {
        // Leaving out of view tells this client nothing.
        QVERIFY(m_live->server->scriptLeave(kFriend, 8, "bye"));
    } else if (answer == QLatin1String("refused")) {
        m_live->server->setClientIdsError(0xa08);
    }
    QSignalSpy done(lookup, &ClientLookupTimer::clientLookupDone);
    const int asked = m_live->commands("clientgetids").size();
    // The 270 s are up (the timer's own slot, no waiting).
    lookup->onTimeout();
    QVERIFY(m_live->waitCommand("clientgetids", asked + 1));
    if (answer == QLatin1String("refused")) {
        // A refusal is not passed on; the next lookup's answer is the
        // first the list hears, so the refused one changed nothing.
        m_live->server->setClientIdsError(0);
        lookup->onTimeout();
        QVERIFY(done.wait(10000));
        QCOMPARE(done.size(), 1);
    } else if (answer == QLatin1String("ids")) {
        // The answer can come while the wait for the request above still
        // runs the event loop: count what came instead of waiting for more.
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
    }
    if (answer != QLatin1String("gone")) {
        QCOMPARE(done.first().at(1).value<ClientsList>(), ClientsList{kFriend});
        QCOMPARE(active->activeLists().value(kFriendList).size(), 1);
        QCOMPARE(active->invisibleLookups(), 1);
        before = m_live->server->whispers(0).size();
        record = nextWhisper(before);
        QVERIFY(record);
        QCOMPARE(sorted(record->clients), std::vector<uint16_t>{kFriend});
        // A refusal the list does not hear is the view's to report, as
        // for any request of the user's; the answer is heard silently.
        if (answer == QLatin1String("refused"))
            QCOMPARE(played(), QList<int>{NOTIFY_SERVER_INSUFFICIENT_PERMISSIONS});
        else
            QVERIFY(played().isEmpty());
    } else {
        // Found gone: dropped, the lookup ends, the rest is applied and the
        // empty target announced.
        QVERIFY(QTest::qWaitFor([&] { return active->activeLists().value(kFriendList).isEmpty(); }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return active->invisibleLookups() == 0; }, 10000));
        QVERIFY(manager()->isWhispering(h));
        QCOMPARE(vad(), QByteArray("false"));
        QVERIFY(onlyTargetNotFound());
        QVERIFY(voiceSilent());
    }
    manager()->stopWhisper(h, kFriendList);
    QVERIFY(released());
    // Back as the other rows expect it: the friend in view under its id.
    if (answer == QLatin1String("gone"))
        QVERIFY(m_live->server->scriptJoin({kFriend, kParent, "Friend"},
                                           {{"client_unique_identifier", friendUid.toStdString()}}));
    QVERIFY(subscribe(kParent, true));
    QVERIFY(QTest::qWaitFor([&] { return tree()->getClientItem(kFriend) != nullptr; }, 10000));
}

void TstWhisperLive::sessionJoiningWhileHeld_data() {
    QTest::addColumn<bool>("reconnect");
    QTest::addColumn<bool>("outOfView");
    // The friend's identity comes onto the server while the key is held:
    // a second session beside the first, or the first again under a new id,
    // into a channel the user sees; or a second session where the user does
    // not look. Only the tree tells the list of a client coming: one out of
    // view stays untargeted (no lookup runs while a session is in view, and
    // one for a session out of view only asks whether that one is gone).
    QTest::newRow("second session") << false << false;
    QTest::newRow("reconnected, new id") << true << false;
    QTest::newRow("second session out of view") << false << true;
}

void TstWhisperLive::sessionJoiningWhileHeld() {
    QFETCH(bool, reconnect);
    QFETCH(bool, outOfView);
    const uint64 h = m_live->handler();
    const QString friendUid = m_live->clientUid(kFriend);
    QVERIFY(!friendUid.isEmpty());
    constexpr anyID kNewSession = 17;
    if (outOfView) {
        const int asked = m_live->commands("channelunsubscribe").size();
        QVERIFY(subscribe(kChild, false));
        QVERIFY(m_live->waitCommand("channelunsubscribe", asked + 1));
    }
    manager()->startWhisperList(h, kFriendList);
    ActiveWhispers* active = manager()->activeWhispers(h);
    QVERIFY(active);
    if (reconnect) {
        QVERIFY(m_live->server->scriptLeave(kFriend, 8, "reconnecting"));
        QVERIFY(QTest::qWaitFor([&] { return active->activeLists().value(kFriendList).isEmpty(); }, 10000));
        QVERIFY(played().contains(ActiveWhispers::kWhisperTargetNotFound));  // beside the leave's own sound
        m_live->seams.notifications->clear();
    }
    const int asked = m_live->commands("clientgetids").size();
    QVERIFY(m_live->server->scriptJoin({kNewSession, kChild, "Friend again"},
                                       {{"client_unique_identifier", friendUid.toStdString()}}));
    QList<anyID> expected;
    if (outOfView) {
        bool seen = false;
        for (const auto& c : m_live->server->visibleClients(0)) seen |= c.clid == kNewSession;
        QVERIFY(!seen);
        expected = {kFriend};
    } else {
        QVERIFY(QTest::qWaitFor([&] { return tree()->getClientItem(kNewSession) != nullptr; }, 10000));
        m_live->seams.notifications->clear();  // the join's own sound
        // Taken in at once, from the tree: no lookup, no waiting for one.
        QVERIFY(marked(kNewSession));
        expected = reconnect ? QList<anyID>{kNewSession} : QList<anyID>{kFriend, kNewSession};
    }
    const size_t before = m_live->server->whispers(0).size();
    const auto record = nextWhisper(before);
    QVERIFY(record);
    QCOMPARE(sorted(record->clients), std::vector<uint16_t>(expected.begin(), expected.end()));
    QCOMPARE(sorted(record->reached), std::vector<uint16_t>(expected.begin(), expected.end()));
    QList<anyID> targets;
    for (const ActiveWhisperTarget* t : active->activeLists().value(kFriendList)) targets.append(static_cast<anyID>(t->id));
    std::sort(targets.begin(), targets.end());
    QCOMPARE(targets, expected);
    QCOMPARE(m_live->commands("clientgetids").size(), asked);
    QVERIFY(played().isEmpty());
    manager()->stopWhisper(h, kFriendList);
    QVERIFY(released());
    QVERIFY(m_live->server->scriptLeave(kNewSession, 8, "done"));
    if (outOfView) {
        const int subscribed = m_live->commands("channelsubscribe").size();
        QVERIFY(subscribe(kChild, true));
        QVERIFY(m_live->waitCommand("channelsubscribe", subscribed + 1));
    } else {
        QVERIFY(QTest::qWaitFor([&] { return tree()->getClientItem(kNewSession) == nullptr; }, 10000));
    }
    if (reconnect) {
        QVERIFY(m_live->server->scriptJoin({kFriend, kParent, "Friend"},
                                           {{"client_unique_identifier", friendUid.toStdString()}}));
        QVERIFY(QTest::qWaitFor([&] { return tree()->getClientItem(kFriend) != nullptr; }, 10000));
    }
}

void TstWhisperLive::automuteAndVolume_data() {
    QTest::addColumn<bool>("automute");
    QTest::addColumn<bool>("haveVolume");
    QTest::addColumn<float>("stored");
    QTest::addColumn<float>("tabGain");  // the tab's playback modifier
    QTest::addColumn<float>("applied");  // while whispering, and after when stored
    // A modifier lowered for the ceiling is stored back into the contact.
    QTest::addColumn<QList<float>>("storedBack");
    QTest::newRow("automute, +6 dB") << true << true << 6.0f << 0.0f << 6.0f << QList<float>{};
    QTest::newRow("neither: unmuted and reset at the end")
        << false << false << 0.0f << 0.0f << 0.0f << QList<float>{};
    QTest::newRow("+40 dB stored: 20 dB at most") << false << true << 40.0f << 0.0f << 20.0f << QList<float>{20.0f};
    QTest::newRow("-45 dB stored: -30 dB") << true << true << -45.0f << 0.0f << -30.0f << QList<float>{};
    QTest::newRow("+15 dB on a tab at +10 dB") << false << true << 15.0f << 10.0f << 10.0f << QList<float>{10.0f};
}

void TstWhisperLive::automuteAndVolume() {
    QFETCH(bool, automute);
    QFETCH(bool, haveVolume);
    QFETCH(float, stored);
    QFETCH(float, tabGain);
    QFETCH(float, applied);
    QFETCH(QList<float>, storedBack);
    ContactFieldsDouble fields;
    fields.has = haveVolume;
    fields.modifier = stored;
    const ContactSeam* before = &foundationseams::contacts();
    foundationseams::setContacts(&fields);
    const auto restoreContacts = qScopeGuard([before] { foundationseams::setContacts(before); });
    const uint64 h = m_live->handler();
    TreeItem* item = tree()->getClientItem(kFriend);
    QVERIFY(item);
    auto muted = [&] {
        int value = -1;
        vmxclient_getClientVariableAsInt(h, kFriend, client_is_muted, &value);
        return value;
    };
    auto volume = [&] {
        char* text = nullptr;
        if (vmxclient_getClientVariableAsString(h, kFriend, client_volume_modificator, &text) != ERROR_ok || !text)
            return -1000.0f;
        const float v = QByteArray(text).toFloat();
        vmxclient_freeMemory(text);
        return v;
    };
    m_live->view->setVolumeModifier(tabGain);
    QCOMPARE(m_live->view->getVolumeModifier(), tabGain);
    // Muted by the user and louder than neutral before the whisper: what
    // the contact does not ask for is undone at its end.
    const anyID ids[] = {kFriend, 0};
    QCOMPARE(vmxclient_requestMuteClients(h, ids, nullptr), 0u);
    QCOMPARE(vmxclient_setClientVolumeModifier(h, kFriend, 5.0f), 0u);
    QVERIFY(QTest::qWaitFor([&] { return muted() == 1; }, 5000));
    QCOMPARE(vmxclient_requestUnmuteClients(h, ids, nullptr), 0u);
    QVERIFY(QTest::qWaitFor([&] { return muted() == 0; }, 5000));
    m_contacts->contacts.insert(m_live->clientUid(kFriend), {true, true, automute, haveVolume, stored});
    receiver()->onClientWhispering(h, kFriend, 1, item);
    QVERIFY(QTest::qWaitFor([&] { return muted() == (automute ? 1 : 0); }, 5000));
    QCOMPARE(volume(), haveVolume ? applied : 5.0f);
    QCOMPARE(fields.storedBack, storedBack);
    receiver()->onClientWhispering(h, kFriend, 0, item);
    // Automute keeps the client muted; without it the client is heard again.
    QVERIFY(QTest::qWaitFor([&] { return muted() == (automute ? 1 : 0); }, 5000));
    QCOMPARE(volume(), haveVolume ? applied : 0.0f);
    QCOMPARE(vmxclient_requestUnmuteClients(h, ids, nullptr), 0u);
    QVERIFY(QTest::qWaitFor([&] { return muted() == 0; }, 5000));
    vmxclient_setClientVolumeModifier(h, kFriend, 0.0f);
    m_live->view->setVolumeModifier(0.0f);
    receiver()->onServerViewDisconnected(h);  // forgets the whisperer
}

void TstWhisperLive::contactTurnedOffOnEveryConnection() {
    // A second tab on the same server, logged in as another client.
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_live->server->port();
    info.nickname = QStringLiteral("Second Tab");
    auto* second = new ServerView(nullptr, nullptr, info);
    QVERIFY(QTest::qWaitFor([&] { return second->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000));
    QVERIFY(QTest::qWaitFor([&] { return second->treeModel() && second->treeModel()->getClientItem(kFriend); }, 20000));
    const uint64 h1 = m_live->handler(), h2 = second->getServerConnectionHandlerID();
    const QString uid = m_live->clientUid(kFriend);
    m_contacts->contacts.insert(uid, {true, true, false, false, 0.0f});
    receiver()->setAllowWhisperMode(1);
    for (uint64 h : {h1, h2}) {
        receiver()->onWhisperReceived(h, kFriend);
        receiver()->onWhisperReceived(h, kStranger);  // no contact: refused in mode 1
        QVERIFY(receiver()->isOnAllowedList(h, kFriend));
        QVERIFY(!receiver()->isOnAllowedList(h, kStranger));
    }
    m_contacts->contacts[uid].whisperAllow = false;
    receiver()->onContactChanged({uid}, 9);
    for (uint64 h : {h1, h2}) QVERIFY(!receiver()->isOnAllowedList(h, kFriend));
    receiver()->setAllowWhisperMode(0);
    receiver()->onServerViewDisconnected(h2);
    second->onDisconnectRequest(false);
    QVERIFY(QTest::qWaitFor([&] { return second->getConnectStatus() == STATUS_DISCONNECTED; }, 20000));
    delete second;
}

void TstWhisperLive::stampsAtAnyTimeOfDay_data() {
    QTest::addColumn<int>("stampedAtMsOfDay");
    // The hour a whisperer out of view is stamped at changes nothing: it
    // stays the server's last whisperer for the whole lifetime, also when
    // that runs past midnight.
    QTest::newRow("00:00") << 0;
    QTest::newRow("12:00") << 12 * 3600 * 1000;
    QTest::newRow("21:00") << 21 * 3600 * 1000;
    QTest::newRow("23:59:59") << (24 * 3600 - 1) * 1000;
}

void TstWhisperLive::stampsAtAnyTimeOfDay() {
    QFETCH(int, stampedAtMsOfDay);
    const uint64 h = m_live->handler();
    receiver()->onServerViewDisconnected(h);
    constexpr qint64 kDay = 24LL * 3600 * 1000;
    m_now = (m_now / kDay + 1) * kDay + stampedAtMsOfDay;
    constexpr anyID kAway = 4100;
    receiver()->onClientUIDfromClientID(h, kAway, QStringLiteral("away/+="), QStringLiteral("Away"));
    receiver()->onClientWhispering(h, kAway, 1, nullptr);
    receiver()->onClientWhispering(h, kAway, 0, nullptr);
    // Ten-second ticks through the lifetime, then one past it.
    for (qint64 passed = 10000; passed <= WhisperReceiveManager::kStampLifetimeMs; passed += 10 * 60 * 1000) {
        m_now += 10 * 60 * 1000;
        receiver()->expireStamps();
        if (receiver()->getLastWhisperer(h) != QLatin1String("away/+="))
            QFAIL(qPrintable(QStringLiteral("dropped after %1 ms").arg(passed)));
    }
    m_now += WhisperReceiveManager::kStampLifetimeMs;
    receiver()->expireStamps();
    QCOMPARE(receiver()->getLastWhisperer(h), QString());
}

void TstWhisperLive::serverParsedTarget_data() {
    QTest::addColumn<QList<QUuid>>("lists");
    QTest::addColumn<bool>("friendHidden");  // the friend's channel not shown
    QTest::addColumn<int>("kind");  // 0 list whisper, 1 group whisper, 2 nothing sent
    QTest::addColumn<QList<quint16>>("clients");
    QTest::addColumn<QList<quint64>>("channels");
    QTest::addColumn<QList<int>>("notifications");
    const int empty = ActiveWhispers::kWhisperListEmpty, notFound = ActiveWhispers::kWhisperTargetNotFound;
    QTest::newRow("two lists' union") << QList<QUuid>{kFriendList, kChannelList} << false << 0
                                      << QList<quint16>{kFriend} << QList<quint64>{kChild} << QList<int>{};
    QTest::newRow("group overrides") << QList<QUuid>{kFriendList, kGroupList} << false << 1 << QList<quint16>{}
                                     << QList<quint64>{} << QList<int>{};
    QTest::newRow("empty list") << QList<QUuid>{kEmptyList} << false << 2 << QList<quint16>{} << QList<quint64>{}
                                << QList<int>{empty};
    QTest::newRow("only the own client") << QList<QUuid>{kSelfList} << false << 2 << QList<quint16>{}
                                         << QList<quint64>{} << QList<int>{notFound};
    QTest::newRow("absent target") << QList<QUuid>{kAbsentList} << false << 2 << QList<quint16>{} << QList<quint64>{}
                                   << QList<int>{notFound};
    QTest::newRow("out of view, found by the lookup") << QList<QUuid>{kFriendList} << true << 0
                                                      << QList<quint16>{kFriend} << QList<quint64>{} << QList<int>{};
}

void TstWhisperLive::serverParsedTarget() {
    QFETCH(QList<QUuid>, lists);
    QFETCH(bool, friendHidden);
    QFETCH(int, kind);
    QFETCH(QList<quint16>, clients);
    QFETCH(QList<quint64>, channels);
    QFETCH(QList<int>, notifications);
    const uint64 h = m_live->handler();
    if (friendHidden) {
        QVERIFY(subscribe(kParent, false));
        QVERIFY(QTest::qWaitFor([&] { return tree()->getClientItem(kFriend) == nullptr; }, 10000));
        m_live->seams.notifications->clear();
    }
    const int asked = m_live->commands("clientgetids").size();
    const size_t before = m_live->server->whispers(0).size();
    for (const QUuid& u : lists) manager()->startWhisperList(h, u);
    ActiveWhispers* active = manager()->activeWhispers(h);
    QVERIFY(active);
    for (const QUuid& u : lists)
        QVERIFY(QTest::qWaitFor([&] { return active->pendingInitLookups(u) == 0; }, 10000));
    // A lookup only for what the tree does not show.
    QCOMPARE(m_live->commands("clientgetids").size(),
             asked + ((friendHidden || lists.contains(kAbsentList)) ? 1 : 0));
    QVERIFY(manager()->isWhispering(h));
    QCOMPARE(vad(), QByteArray("false"));
    QCOMPARE(inputDeactivated(), 0);
    QVERIFY(ownWhispering());
    if (kind == 2) {
        QVERIFY(voiceSilent());
        QCOMPARE(played(), notifications);
    } else {
        const auto record = nextWhisper(before);
        QVERIFY(record);
        QCOMPARE(record->group, kind == 1);
        if (kind == 1) {
            QCOMPARE(int(record->groupType), 3);
            QCOMPARE(int(record->groupMode), 0);
            QCOMPARE(record->groupTarget, 0u);
            // Everyone but the talker, the list's targets marked nowhere.
            QCOMPARE(sorted(record->reached), (std::vector<uint16_t>{kFriend, kStranger}));
            QVERIFY(!marked(kFriend));
        } else {
            QCOMPARE(sorted(record->clients), std::vector<uint16_t>(clients.begin(), clients.end()));
            QCOMPARE(record->channels, std::vector<uint64_t>(channels.begin(), channels.end()));
            QCOMPARE(record->error, 0u);
        }
        QCOMPARE(played(), notifications);
    }
    // Released (no delay on this profile): talking in the channel again,
    // the next packet plain VOICE.
    for (const QUuid& u : lists) manager()->stopWhisper(h, u);
    QVERIFY(released());
    QCOMPARE(vad(), QByteArray("true"));
    const size_t voice = m_live->server->countReceived(vmx::loopback::wire::kVoice, 0);
    QVERIFY(QTest::qWaitFor([&] { return m_live->server->countReceived(vmx::loopback::wire::kVoice, 0) > voice + 3; },
                            10000));
    if (friendHidden) {
        QVERIFY(subscribe(kParent, true));
        QVERIFY(QTest::qWaitFor([&] { return tree()->getClientItem(kFriend) != nullptr; }, 10000));
    }
}

void TstWhisperLive::releaseDelay_data() {
    QTest::addColumn<QString>("stored");  // the profile's stored switches, "" for none
    QTest::addColumn<int>("delayMs");     // 0: no delay
    QTest::newRow("nothing stored: 300 ms") << QString() << 300;
    QTest::newRow("stored 600 ms") << QStringLiteral("delay_ptt=true\ndelay_ptt_msecs=600") << 600;
    QTest::newRow("stored off") << QStringLiteral("delay_ptt=false\ndelay_ptt_msecs=600") << 0;
}

void TstWhisperLive::releaseDelay() {
    QFETCH(QString, stored);
    QFETCH(int, delayMs);
    const uint64 h = m_live->handler();
    // The profile's switches as the settings reader gives them, applied by
    // the view when it opens its capture again; the device stays the test's.
    // (The config folder is fresh: the first row finds nothing stored.)
    if (!stored.isEmpty())
        svsettings::setValue(QStringLiteral("Profiles"), QStringLiteral("Capture/Talk/PreProcessing"), stored);
    SvCaptureProfile read;
    read.name = QStringLiteral("Talk");
    SvSoundSetup().readCaptureProfile(read);
    const SvCaptureProfile saved = m_live->sound->capture;
    m_live->sound->capture.delayPushToTalk = read.delayPushToTalk;
    m_live->sound->capture.delayPushToTalkMs = read.delayPushToTalkMs;
    m_live->view->updateCaptureDevice();
    QCOMPARE(ServerView::pushToTalkReleaseDelayed(), delayMs != 0);
    if (delayMs != 0) QCOMPARE(ServerView::pushToTalkReleaseDelayMs(), delayMs);

    manager()->startWhisperList(h, kFriendList);
    QVERIFY(manager()->isWhispering(h));
    if (delayMs != 0) {
        // Pressed again within the delay: whispering goes on without a gap.
        manager()->stopWhisper(h, kFriendList);
        ActiveWhispers* active = manager()->activeWhispers(h);
        QVERIFY(active && active->isReleasing());
        manager()->startWhisperList(h, kFriendList);
        QVERIFY(!active->isReleasing());
        QCOMPARE(vad(), QByteArray("false"));
    }
    const size_t before = m_live->server->whispers(0).size();
    QVERIFY(nextWhisper(before));
    QElapsedTimer clock;
    clock.start();
    manager()->stopWhisper(h, kFriendList);
    if (delayMs == 0) {
        QVERIFY(!manager()->activeWhispers(h)->isReleasing());
        QVERIFY(!ownWhispering());
        QCOMPARE(vad(), QByteArray("true"));
    } else {
        // The target stays in force for the delay: the voice still goes to
        // the friend only, and the channel hears it after.
        QVERIFY(manager()->activeWhispers(h)->isReleasing());
        QVERIFY(ownWhispering());
        QCOMPARE(vad(), QByteArray("false"));
        const size_t during = m_live->server->whispers(0).size();
        QVERIFY(QTest::qWaitFor([&] { return m_live->server->whispers(0).size() > during; }, 10000));
        QCOMPARE(sorted(m_live->server->whispers(0).back().clients), std::vector<uint16_t>{kFriend});
        QVERIFY(released());
        // Never early: the tail of what was said stays with the targets.
        QVERIFY2(clock.elapsed() >= delayMs, QByteArray::number(clock.elapsed()));
        QCOMPARE(vad(), QByteArray("true"));
    }
    const size_t voice = m_live->server->countReceived(vmx::loopback::wire::kVoice, 0);
    QVERIFY(QTest::qWaitFor([&] { return m_live->server->countReceived(vmx::loopback::wire::kVoice, 0) > voice + 3; },
                            10000));
    m_live->sound->capture = saved;
    m_live->view->updateCaptureDevice();
    QVERIFY(!ServerView::pushToTalkReleaseDelayed());
}

void TstWhisperLive::tabClosedWhileWhispering() {
    const uint64 h = m_live->handler();
    manager()->startWhisperList(h, kFriendList);
    QVERIFY(manager()->activeWhispers(h));
    // The view goes while connected: its whispers go first (ASan watches).
    delete m_live->view;
    m_live->view = nullptr;
    QVERIFY(!manager()->activeWhispers(h));
    QVERIFY(!manager()->isWhispering(h));
    manager()->stopWhisper(h, kFriendList);
    // The cleanup's waits need a view; this row ends the run.
    QCoreApplication::processEvents();
}

QTEST_MAIN(TstWhisperLive)
#include "tst_whisperlive.moc"
