// File-transfer, file-list, plug-in, chat-typing and offline-message
// notifications: the listings through the dispatcher, the transfer start and
// status handling on a recording engine.

#include <map>

#include "client/clientlib/serverconnectionhandler_notify.h"
#include "notifytesthelpers.h"

using namespace notifytest;

namespace {

// Feeds notification texts to the client's notification code and compares the callbacks they
// raise, line by line and in order. Rows of kFileCases go through this fixture, whose handler has
// no transfer engine. Rows of kTransferCases go straight to the notify functions with a
// RecordingEngine, which logs each call and answers with the results the row sets, so return
// value, engine calls and events are checked separately. The last test joins the two halves: a
// real ServerConnectionHandler is handed packets and must reach the engine it was created with.
class FileNotifications : public NotificationTable {};

// Each row holds a name, the raw text and the expected lines. Records are split by a pipe, and the
// first record's path and return code apply to the later ones. Records are reported as they are
// read, so a bad second record leaves the first one's event standing and the third is not reached.
// A missing field ends in 0x0603, an unreadable value in 0x0604. In FileListThreeRecords type 257
// is reported as 1 and an absent incompletesize as 0. An absent return code leaves a trailing
// space in the expected line, which must not be trimmed.
const NotificationCase kFileCases[] = {
    {"FileListThreeRecords",
     "notifyfilelist cid=2 path=\\/docs return_code=rc1 name=a size=10 datetime=100 type=1 incompletesize=4"
     "|name=b size=20 datetime=200 type=257|name=c\\sd size=0 datetime=300 type=0",
     {"onFileListEvent 1 2 /docs a 10 100 1 4 rc1", "onFileListEvent 1 2 /docs b 20 200 1 0 rc1",
      "onFileListEvent 1 2 /docs c d 0 300 0 0 rc1"}},
    {"FileListWithoutReturnCode",
     "notifyfilelist cid=2 path=\\/ name=a size=1 datetime=2 type=1",
     {"onFileListEvent 1 2 / a 1 2 1 0 "}},
    {"FileListSecondRecordWithoutDate",
     "notifyfilelist cid=2 path=\\/ name=a size=1 datetime=2 type=1|name=b size=1 type=1|name=c size=1 datetime=2 "
     "type=1",
     {"onFileListEvent 1 2 / a 1 2 1 0 ", endedWith(0x0603)}},
    {"FileListSecondRecordSizeNotNumber",
     "notifyfilelist cid=2 path=\\/ name=a size=1 datetime=2 type=1|name=b size=x "
     "datetime=2 type=1",
     {"onFileListEvent 1 2 / a 1 2 1 0 ", endedWith(0x0604)}},
    {"FileListWithoutRecord", "notifyfilelist", {endedWith(0x0603)}},
    {"FileListFinished", "notifyfilelistfinished cid=2 path=\\/docs", {"onFileListFinishedEvent 1 2 /docs"}},
    {"FileListFinishedWithoutPath", "notifyfilelistfinished cid=2", {endedWith(0x0603)}},
    {"FileInfoTwoRecords",
     "notifyfileinfo cid=2 name=\\/a size=5 datetime=6|cid=3 name=\\/b size=7 datetime=8",
     {"onFileInfoEvent 1 2 /a 5 6", "onFileInfoEvent 1 3 /b 7 8"}},
    {"FileInfoWithoutRecord", "notifyfileinfo", {endedWith(0x0603)}},
    {"PluginCommand", "notifyplugincmd name=test data=hello\\sworld", {"onPluginCommandEvent 1 test hello world"}},
    {"PluginCommandWithoutData", "notifyplugincmd name=test", {endedWith(0x0603)}},
    {"ChatComposing", "notifyclientchatcomposing clid=7 cluid=u7", {"onClientChatComposingEvent 1 7 u7"}},
    {"ChatComposingEmptyUid", "notifyclientchatcomposing clid=7 cluid", {"onClientChatComposingEvent 1 7 (null)"}},
    {"ChatComposingWithoutUid", "notifyclientchatcomposing clid=7", {"onClientChatComposingEvent 1 7 (null)"}},
    {"Message",
     "notifymessage msgid=3 cluid=u8 subject=Hi message=see\\syou timestamp=1700",
     {"onMessageGetEvent 1 3 u8 Hi see you 1700"}},
    {"MessageWithoutTimestamp", "notifymessage msgid=3 cluid=u8 subject=Hi message=x", {endedWith(0x0603)}},
    {"MessageList",
     "notifymessagelist msgid=1 cluid=a subject=s1 timestamp=10 flag_read=1"
     "|msgid=2 cluid=b subject=s2 timestamp=20 flag_read=0",
     {"onMessageListEvent 1 1 a s1 10 1", "onMessageListEvent 1 2 b s2 20 0"}},
    {"MessageListBadFlag",
     "notifymessagelist msgid=1 cluid=a subject=s1 timestamp=10 flag_read=yes",
     {endedWith(0x0604)}},
    // The handler reaches no transfer engine in this fixture.
    {"StartUploadWithoutEngine",
     "notifystartupload clientftfid=1 serverftfid=2 ftkey=k port=30033 seekpos=0",
     {endedWith(0x0001)}},
    {"StartDownloadWithoutEngine",
     "notifystartdownload clientftfid=1 serverftfid=2 ftkey=k port=30033 size=9",
     {endedWith(0x0001)}},
    {"StatusWithoutEngine", "notifystatusfiletransfer clientftfid=1 status=2065 msg=done size=5", {endedWith(0x0001)}},
};

// Runs once per row of kFileCases. An expected list is complete, so an extra callback fails the
// row just as a lost one does.
TEST_P(FileNotifications, ReportAsSent) {
    expectReportedAsSent();
}

// googletest needs parameter names that are unique within the instantiation and made of letters,
// digits or underscores, so new rows must keep to that.
INSTANTIATE_TEST_SUITE_P(Files, FileNotifications, ::testing::ValuesIn(kFileCases), CaseName());

// ---- transfer start and status on a recording engine

class RecordingEngine : public FileTransferEngine {
public:
    // The upload path calls this first. Its answer comes from the row, because a refused seek must
    // keep the later calls from happening.
    uint32_t setTransferSeekPosition(uint16_t id, uint64_t position) override {
        calls.push_back("seek " + std::to_string(id) + " " + std::to_string(position));
        return seekResult;
    }
    uint32_t setTransferFileSize(uint16_t id, uint64_t size) override {
        // The same text format is used for the expected lines, so changing a word or space here
        // breaks the rows that list this call.
        calls.push_back("size " + std::to_string(id) + " " + std::to_string(size));
        // Success is fixed here, so a download row can only be made to fail through startResult or
        // through its text.
        return 0;
    }
    uint32_t setServerTransferID(uint16_t id, uint16_t serverId) override {
        calls.push_back("serverid " + std::to_string(id) + " " + std::to_string(serverId));
        return 0;
    }
    uint32_t startTransfer(uint16_t id, const std::string& key, const std::string& address, uint32_t port) override {
        // The address is logged exactly as received, which lets the rows tell a chosen first
        // address from the whole comma-separated list.
        calls.push_back("start " + std::to_string(id) + " " + key + " " + address + " " + std::to_string(port));
        return startResult;
    }
    uint32_t setBandwidthLimitVirtualServerUp(uint64_t handlerID, uint64_t bytesPerSecond) override {
        // Limits are logged in the same list as the transfer calls, so the dispatcher test can
        // prove they are set before the first transfer begins.
        calls.push_back("limit up " + std::to_string(handlerID) + " " + std::to_string(bytesPerSecond));
        return 0;
    }
    uint32_t setBandwidthLimitVirtualServerDown(uint64_t handlerID, uint64_t bytesPerSecond) override {
        calls.push_back("limit down " + std::to_string(handlerID) + " " + std::to_string(bytesPerSecond));
        return 0;
    }
    // The flag is logged as 0 or 1, so "stop 4 0 0" means transfer 4 is stopped with its file kept
    // and stop code 0.
    uint32_t stopTransfer(uint16_t id, bool deleteFile, uint32_t stopCode) override {
        calls.push_back("stop " + std::to_string(id) + " " + std::to_string(deleteFile) + " " +
                        std::to_string(stopCode));
        // Answers with an error on purpose: the Status row still expects result 0 and its event,
        // so the outcome of the stop must not hold back the report.
        return 0x0805;
    }
    // One list for all methods, so the order between different calls is compared as well as their
    // arguments.
    Lines calls;
    // Both results must be set before the notification is run; 0 means the engine accepts the
    // call.
    uint32_t seekResult = 0;
    uint32_t startResult = 0;
};

enum class Op { Upload, Download, Status };

// One notification with the engine's answers and the three outcomes to compare. Rows are filled by
// position, so the order of the fields must match the table.
struct TransferCase {
    const char* name;
    Op op;
    std::string text;
    // Only uploads ask for a seek, so this has no effect on download and status rows.
    uint32_t seekResult;
    uint32_t startResult;
    // Nonzero only where the text cannot be read. UploadStartRefused expects 0, because an engine
    // failure is passed on as a status event instead.
    uint32_t result;
    // Empty when reading fails: the fields are checked before the engine is touched, so a
    // half-read notification changes no transfer.
    Lines calls;
    // Status lines hold the transfer id, status, message, size and handler id, so "3 2057 invalid
    // file size 0 1" is transfer 3 on handler 1.
    Lines events;
};

const TransferCase kTransferCases[] = {
    {"UploadToNamedAddress",
     Op::Upload,
     "notifystartupload clientftfid=3 serverftfid=9 ftkey=K port=30033 ip=1.2.3.4 seekpos=100",
     0,
     0,
     0,
     {"seek 3 100", "serverid 3 9", "start 3 K 1.2.3.4 30033"},
     {}},
    {"UploadFirstOfSeveralAddresses",
     Op::Upload,
     "notifystartupload clientftfid=3 serverftfid=9 ftkey=K port=1 ip=1.2.3.4,5.6.7.8 seekpos=0",
     0,
     0,
     0,
     {"seek 3 0", "serverid 3 9", "start 3 K 1.2.3.4 1"},
     {}},
    {"UploadNearlyAnyAddressUsedAsIs",
     Op::Upload,
     "notifystartupload clientftfid=3 serverftfid=9 ftkey=K port=1 ip=0.0.0 seekpos=0",
     0,
     0,
     0,
     {"seek 3 0", "serverid 3 9", "start 3 K 0.0.0 1"},
     {}},
    {"UploadAnyAddressWithoutServerConnection",
     Op::Upload,
     "notifystartupload clientftfid=3 serverftfid=9 ftkey=K port=1 ip=0.0.0.0,5.6.7.8 seekpos=0",
     0,
     0,
     0,
     {"seek 3 0", "serverid 3 9"},
     {"onFileTransferStatusEvent 3 2059 could not open file transfer connection 0 1"}},
    {"UploadWithoutAddressWithoutServerConnection",
     Op::Upload,
     "notifystartupload clientftfid=3 serverftfid=9 ftkey=K port=1 seekpos=0",
     0,
     0,
     0,
     {"seek 3 0", "serverid 3 9"},
     {"onFileTransferStatusEvent 3 2059 could not open file transfer connection 0 1"}},
    // An empty address value is no address: the server's own stands in,
    // which needs the server connection (there is none here).
    {"UploadEmptyAddressWithoutServerConnection",
     Op::Upload,
     "notifystartupload clientftfid=3 serverftfid=9 ftkey=K port=1 ip= seekpos=0",
     0,
     0,
     0,
     {"seek 3 0", "serverid 3 9"},
     {"onFileTransferStatusEvent 3 2059 could not open file transfer connection 0 1"}},
    {"UploadEmptyFirstOfSeveralAddressesWithoutServerConnection",
     Op::Upload,
     "notifystartupload clientftfid=3 serverftfid=9 ftkey=K port=1 ip=,5.6.7.8 seekpos=0",
     0,
     0,
     0,
     {"seek 3 0", "serverid 3 9"},
     {"onFileTransferStatusEvent 3 2059 could not open file transfer connection 0 1"}},
    {"DownloadEmptyAddressWithoutServerConnection",
     Op::Download,
     "notifystartdownload clientftfid=4 serverftfid=8 ftkey=K2 port=2 ip= size=1",
     0,
     0,
     0,
     {"size 4 1", "serverid 4 8"},
     {"onFileTransferStatusEvent 4 2059 could not open file transfer connection 0 1"}},
    {"UploadSeekBeyondFile",
     Op::Upload,
     "notifystartupload clientftfid=3 serverftfid=9 ftkey=K port=1 ip=1.1.1.1 seekpos=999",
     0x0809,
     0,
     0,
     {"seek 3 999"},
     {"onFileTransferStatusEvent 3 2057 invalid file size 0 1"}},
    {"UploadOfUnknownTransfer",
     Op::Upload,
     "notifystartupload clientftfid=3 serverftfid=9 ftkey=K port=1 ip=1.1.1.1 seekpos=0",
     0x0805,
     0,
     0,
     {"seek 3 0"},
     {"onFileTransferStatusEvent 3 2053 invalid file transfer ID 0 1"}},
    {"UploadStartRefused",
     Op::Upload,
     "notifystartupload clientftfid=3 serverftfid=9 ftkey=K port=1 ip=1.1.1.1 seekpos=0",
     0,
     0x0804,
     0,
     {"seek 3 0", "serverid 3 9", "start 3 K 1.1.1.1 1"},
     {"onFileTransferStatusEvent 3 2052 file input/output error 0 1"}},
    {"UploadWithoutSeekPosition",
     Op::Upload,
     "notifystartupload clientftfid=3 serverftfid=9 ftkey=K port=1 ip=1.1.1.1",
     0,
     0,
     0x0603,
     {},
     {}},
    {"UploadMalformedPort",
     Op::Upload,
     "notifystartupload clientftfid=3 serverftfid=9 ftkey=K port=x seekpos=0",
     0,
     0,
     0x0604,
     {},
     {}},
    {"Download",
     Op::Download,
     "notifystartdownload clientftfid=4 serverftfid=8 ftkey=K2 port=2 ip=9.9.9.9 size=4096",
     0,
     0,
     0,
     {"size 4 4096", "serverid 4 8", "start 4 K2 9.9.9.9 2"},
     {}},
    {"DownloadOfUnknownTransferIsSilent",
     Op::Download,
     "notifystartdownload clientftfid=4 serverftfid=8 ftkey=K2 port=2 ip=9.9.9.9 size=1",
     0,
     0x0805,
     0,
     {"size 4 1", "serverid 4 8", "start 4 K2 9.9.9.9 2"},
     {}},
    {"DownloadWithoutSize",
     Op::Download,
     "notifystartdownload clientftfid=4 serverftfid=8 ftkey=K2 port=2",
     0,
     0,
     0x0603,
     {},
     {}},
    {"Status",
     Op::Status,
     "notifystatusfiletransfer clientftfid=4 status=2065 msg=file\\stransfer\\scomplete size=77",
     0,
     0,
     0,
     {"stop 4 0 0"},
     {"onFileTransferStatusEvent 4 2065 file transfer complete 77 1"}},
    {"StatusWithoutSize", Op::Status, "notifystatusfiletransfer clientftfid=4 status=2065 msg=x", 0, 0, 0x0603, {}, {}},
};

class TransferNotifications : public ::testing::TestWithParam<TransferCase> {};

// Calls the notify functions without a handler, so results that the dispatcher would consume can
// be compared directly.
TEST_P(TransferNotifications, DriveTheEngine) {
    const TransferCase& c = GetParam();
    schtest::EventRecorder recorder;
    addNotificationSlots(recorder);
    RecordingEngine engine;
    // The answers go in before the call, since the engine is consulted while the notification is
    // being handled.
    engine.seekResult = c.seekResult;
    engine.startResult = c.startResult;
    bool ok = false;
    ParameterParser pp(c.text, ok);
    // Stops the row here if the text does not parse, so later failures point at the notify
    // functions and not at the parser.
    ASSERT_TRUE(ok);
    uint32_t result = 0;
    // The null argument is the server connection, which is what makes the rows without a usable
    // address end in 2059. A status needs no address and so takes no connection.
    switch (c.op) {
        case Op::Upload: result = notify::startUpload(pp, engine, nullptr, 1, &recorder.events2); break;
        case Op::Download: result = notify::startDownload(pp, engine, nullptr, 1, &recorder.events2); break;
        case Op::Status: result = notify::statusFileTransfer(pp, engine, 1, &recorder.events2); break;
    }
    EXPECT_EQ(result, c.result);
    // Compared as whole lists, so an unexpected extra start fails even when the wanted calls are
    // present.
    EXPECT_EQ(engine.calls, c.calls);
    EXPECT_EQ(recorder.events(), c.events);
}

INSTANTIATE_TEST_SUITE_P(Transfers, TransferNotifications, ::testing::ValuesIn(kTransferCases), CaseName());

// The callback table itself may be null, and reporting must then be skipped without a crash.
TEST(TransferNotificationsWithoutSlots, RunWithoutCallbackTable) {
    RecordingEngine engine;
    engine.startResult = 0x0804;
    bool ok = false;
    // No ip is given and no connection is passed, so this takes the path that reports 2059 when a
    // table exists.
    ParameterParser pp("notifystartupload clientftfid=3 serverftfid=9 ftkey=K port=1 seekpos=0", ok);
    EXPECT_EQ(notify::startUpload(pp, engine, nullptr, 1, nullptr), 0u);
}

// The handler hands the start to the engine the library gave it, after
// giving its own connection unlimited transfer limits there, the download
// limit first (without them every bandwidth pass of the engine found the
// connection missing).
TEST(TransferThroughDispatcher, UsesTheHandlersEngine) {
    // Recorder, engine and socket are passed to the handler by pointer, so they must outlive it.
    schtest::EventRecorder recorder;
    addNotificationSlots(recorder);
    RecordingEngine engine;
    UDPServer udp(1);
    uint32_t error = 0;
    std::shared_ptr<ServerConnectionHandler> handler =
        ServerConnectionHandler::create(1, &udp, &recorder.events1, &recorder.events2, &recorder.events3, nullptr,
                                        nullptr, nullptr, &engine, 0, nullptr, nullptr, error);
    // Without a handler nothing below can run, so a failed creation ends the test.
    ASSERT_EQ(error, 0u);
    // Sets the status alone; no server connection is made, which the download below relies on.
    handler->setConnectStatusForTesting(STATUS_CONNECTION_ESTABLISHED);
    // Each text becomes a packet whose ownership moves to the handler, taking the same route as
    // received command data.
    auto inject = [&](const std::string& text) {
        handler->processCommandData(std::make_unique<IncomingPacket>(text, 0, sockaddr_in{}), nullptr, 1, false);
    };
    inject("notifystartupload clientftfid=3 serverftfid=9 ftkey=K port=30033 ip=1.2.3.4 seekpos=100");
    // Not connected: there is no server connection whose address could stand in.
    inject("notifystartdownload clientftfid=4 serverftfid=8 ftkey=L port=2 size=7");
    inject("notifystatusfiletransfer clientftfid=3 status=2065 msg=done size=100");
    // 18446744073709551615 is the largest 64-bit value and serves as "unlimited". The download
    // stops after "serverid 4 8", because it names no address to start with.
    EXPECT_EQ(engine.calls, (Lines{"limit down 1 18446744073709551615", "limit up 1 18446744073709551615", "seek 3 100", "serverid 3 9", "start 3 K 1.2.3.4 30033", "size 4 7", "serverid 4 8",
                                   "stop 3 0 0"}));
    // The failed download is reported before the status of transfer 3, in the order the packets
    // were injected.
    EXPECT_EQ(recorder.events(), (Lines{"onFileTransferStatusEvent 4 2059 could not open file transfer connection 0 1",
                                        "onFileTransferStatusEvent 3 2065 done 100 1"}));
    int32_t status = 0;
    // A transfer that could not start must not cost the server connection, so the status has to be
    // unchanged.
    handler->getConnectionStatus(status);
    EXPECT_EQ(status, STATUS_CONNECTION_ESTABLISHED);
    // The last reference goes first, then the wait lets the deferred destruction finish while the
    // socket, engine and recorder still exist; the socket is stopped only after that.
    handler.reset();
    ServerConnectionHandler::waitForDeferredDestruction();
    udp.stop();
}

}  // namespace
