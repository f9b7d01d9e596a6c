// The public file-transfer functions: the commands they send, byte for byte,
// halting, the status getters, and whole transfers driven through the
// library with the server's start notifications handed to the connection.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "client/clientlib/clientlib_private.h"
#include "client/clientlib/include/vmxclient/vmxclient.h"
#include "client/clientlib/include/vmxclient/vmxclient_filetransfer.h"
#include "client/clientlib/serverconnectionhandler.h"
#include "common/cryptosetup.h"
#include "common/filetransfer/filemanager.h"
#include "common/packet/incomingpacket.h"
#include "filetransferendpoint.h"
#include "channelfilestore.h"
#include "loopbackserver.h"
#include "ftfixture.h"

using vmx::loopback::FileTransferEndpoint;

namespace {

struct LibraryEvents {
    static std::mutex mutex;
    static std::condition_variable cv;
    static std::vector<std::pair<anyID, unsigned int>> events;
    // Status and server error events in the order they came, as
    // "status <transfer> <status> <text>" and "error <id> <return code>".
    static std::vector<std::string> lines;
    static void onStatus(anyID id, unsigned int status, const char* text, uint64, uint64) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            events.emplace_back(id, status);
            lines.push_back("status " + std::to_string(id) + " " + std::to_string(status) + " " +
                            (text != nullptr ? text : "(null)"));
        }
        cv.notify_all();
    }
    static void onServerError(uint64, const char*, unsigned int error, const char* returnCode, const char*) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back("error " + std::to_string(error) + " " + (returnCode != nullptr ? returnCode : "(null)"));
        }
        cv.notify_all();
    }
    static void onPermissionError(uint64 handler, const char* message, unsigned int error, const char* returnCode,
                                  unsigned int) {
        onServerError(handler, message, error, returnCode, nullptr);
    }
    static bool waitFor(anyID id, unsigned int status, int ms = 20000) {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] {
            for (auto& e : events)
                if (e.first == id && e.second == status) return true;
            return false;
        });
    }
    static bool waitForLine(const std::string& line, int ms = 20000) {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::milliseconds(ms),
                           [&] { return std::find(lines.begin(), lines.end(), line) != lines.end(); });
    }
    // Every status line of one transfer.
    static std::vector<std::string> statusLinesOf(anyID id) {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        const std::string prefix = "status " + std::to_string(id) + " ";
        for (const std::string& l : lines)
            if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
        return out;
    }
    static std::vector<std::string> allLines() {
        std::lock_guard<std::mutex> lock(mutex);
        return lines;
    }
    static void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        events.clear();
        lines.clear();
    }
};
std::mutex LibraryEvents::mutex;
std::condition_variable LibraryEvents::cv;
std::vector<std::pair<anyID, unsigned int>> LibraryEvents::events;
std::vector<std::string> LibraryEvents::lines;

// Where a line stands among the events, -1 when it is not there.
long positionOf(const std::vector<std::string>& lines, const std::string& line) {
    const auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : static_cast<long>(it - lines.begin());
}

class LibraryFileTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerCryptoFacilities();
        // Client transfer ids start again with every library: events of an
        // earlier test must not answer this one's waits.
        LibraryEvents::clear();
        m_extra.onFileTransferStatusEvent = &LibraryEvents::onStatus;
        m_events.onServerErrorEvent = &LibraryEvents::onServerError;
        m_extra.onServerPermissionErrorEvent = &LibraryEvents::onPermissionError;
        ASSERT_EQ(vmxclient_initClientLib(&m_events, &m_extra, 0, nullptr, "./"), 0u);
        ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &m_id), 0u);
        uint32_t error = 0;
        m_handler = smile->getServerConnectionHandler(m_id, error);
        ASSERT_TRUE(m_handler);
        m_handler->setOutgoingCommandObserverForTesting([this](const std::string& text, bool, bool, bool) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_sent.push_back(text);
        });
        m_handler->setConnectStatusForTesting(STATUS_CONNECTION_ESTABLISHED);
        m_handler->setClientIDForTesting(2);
    }
    void TearDown() override {
        if (m_handler) m_handler->setOutgoingCommandObserverForTesting({});
        m_handler.reset();
        vmxclient_destroyClientLib();
        ep.stop();
    }
    std::vector<std::string> takeSent() {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::string> out;
        out.swap(m_sent);
        return out;
    }
    // The return code the server echoes for the last command sent: the last
    // of its codes, the library's own tag for a transfer start.
    std::string echoOfLastSent() {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_sent.empty()) return {};
        const std::string& text = m_sent.back();
        const std::string key = " return_code=";
        const size_t at = text.rfind(key);
        if (at == std::string::npos) return {};
        const size_t from = at + key.size();
        return text.substr(from, text.find(' ', from) - from);
    }
    int32_t connectionStatus() {
        int32_t status = -1;
        m_handler->getConnectionStatus(status);
        return status;
    }
    // As if the transport had delivered the server's notification.
    void inject(const std::string& text) {
        sockaddr_in from{};
        m_handler->processCommandData(std::make_unique<IncomingPacket>(text, 0, from), nullptr, m_id, false);
    }

    EventCallbackTable m_events{};
    ExtraEventCallbackTable m_extra{};
    uint64 m_id = 0;
    std::shared_ptr<ServerConnectionHandler> m_handler;
    std::mutex m_lock;
    std::vector<std::string> m_sent;
    fttest::TempDir dir;
    FileTransferEndpoint ep;
};

TEST_F(LibraryFileTransferTest, CommandTextsByteForByte) {
    fttest::writeFile(dir.file("a.txt"), "0123456789");
    anyID up = 0;
    ASSERT_EQ(vmxclient_sendFile(m_id, 5, "", "/docs/a.txt", 1, 0, dir.path().c_str(), &up, "rc"), 0u);
    ASSERT_NE(up, 0);
    anyID down = 0;
    ASSERT_EQ(vmxclient_requestFile(m_id, 5, "secret", "/docs/b.txt", 1, 0, dir.path().c_str(), &down, "rc"), 0u);
    ASSERT_NE(down, 0);
    const char* files[] = {"/a.txt", "/b.txt", nullptr};
    const char* none[] = {nullptr};
    EXPECT_EQ(vmxclient_requestFileList(m_id, 3, "", "/", "rc"), 0u);
    EXPECT_EQ(vmxclient_requestFileInfo(m_id, 3, "", "/a.txt", "rc"), 0u);
    EXPECT_EQ(vmxclient_requestDeleteFile(m_id, 3, "", files, "rc"), 0u);
    EXPECT_EQ(vmxclient_requestDeleteFile(m_id, 3, "", none, "rc"), 0u);
    EXPECT_EQ(vmxclient_requestCreateDirectory(m_id, 3, "", "/new dir", "rc"), 0u);
    EXPECT_EQ(vmxclient_requestRenameFile(m_id, 3, "", 0, "ignored", "/a", "/b", "rc"), 0u);
    EXPECT_EQ(vmxclient_requestRenameFile(m_id, 3, "", 4, "", "/a", "/b", "rc"), 0u);
    const std::vector<std::string> expected = {
        "ftinitupload clientftfid=" + std::to_string(up) +
            " name=\\/docs\\/a.txt size=10 cid=5 cpw overwrite=1 resume=0 return_code=rc return_code=__t0_rc",
        "ftinitdownload clientftfid=" + std::to_string(down) +
            " name=\\/docs\\/b.txt cid=5 cpw=5en6G6MezRroT3XKqkdPOmY\\/BfQ= seekpos=0 return_code=rc return_code=__t1_rc",
        "ftgetfilelist cid=3 cpw path=\\/ return_code=rc",
        "ftgetfileinfo cid=3 cpw name=\\/a.txt return_code=rc",
        "ftdeletefile cid=3 cpw name=\\/a.txt|name=\\/b.txt return_code=rc",
        "ftdeletefile cid=3 cpw return_code=rc",
        "ftcreatedir cid=3 cpw dirname=\\/new\\sdir return_code=rc",
        "ftrenamefile cid=3 cpw oldname=\\/a newname=\\/b return_code=rc",
        "ftrenamefile cid=3 cpw tcid=4 tcpw oldname=\\/a newname=\\/b return_code=rc",
    };
    EXPECT_EQ(takeSent(), expected);
    // The folder part of the remote name is not a local folder.
    char* path = nullptr;
    ASSERT_EQ(vmxclient_getTransferFilePath(down, &path), 0u);
    EXPECT_EQ(std::string(path), dir.path());
    vmxclient_freeMemory(path);
}

TEST_F(LibraryFileTransferTest, RefusalsSendNothing) {
    anyID id = 77;
    EXPECT_EQ(vmxclient_requestFile(m_id, 5, "", "x.bin", 1, 1, dir.path().c_str(), &id, "rc"), 0x808u);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(vmxclient_sendFile(m_id, 5, "", "/missing.bin", 0, 0, dir.path().c_str(), &id, "rc"), 0x803u);
    EXPECT_EQ(vmxclient_sendFile(m_id, 5, "", "/", 0, 0, dir.path().c_str(), &id, "rc"), 0x800u);
    // Only regular files are sent: a pipe would block the open or never
    // end, a device has no length. Nothing is read from either.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    EXPECT_EQ(vmxclient_sendFile(m_id, 5, "", "/pipe", 0, 0, dir.path().c_str(), &id, "rc"), 0x0804u);
    EXPECT_EQ(vmxclient_sendFile(m_id, 5, "", "/zero", 0, 0, "/dev", &id, "rc"), 0x0804u);
    EXPECT_TRUE(takeSent().empty());
}

TEST_F(LibraryFileTransferTest, HaltAndStatusGetters) {
    anyID id = 0;
    ASSERT_EQ(vmxclient_requestFile(m_id, 5, "", "h.bin", 0, 0, dir.path().c_str(), &id, "rc"), 0u);
    takeSent();
    int status = -1;
    EXPECT_EQ(vmxclient_getTransferStatus(id, &status), 0u);
    EXPECT_EQ(status, 0);
    // Not yet started with the server: stopped here, nothing sent, and 3
    // ("ok": no answer will come for the return code) returned.
    EXPECT_EQ(vmxclient_haltTransfer(m_id, id, 1, "rc"), 3u);
    EXPECT_TRUE(takeSent().empty());
    EXPECT_TRUE(LibraryEvents::waitFor(id, 0x812));
    EXPECT_EQ(vmxclient_haltTransfer(m_id, id, 1, "rc"), 0x805u);
    EXPECT_EQ(vmxclient_getTransferStatus(id, &status), 0u);
    EXPECT_EQ(status, 2);

    uint64 size = 99;
    EXPECT_EQ(vmxclient_getTransferFileSize(4711, &size), 0x805u);
    EXPECT_EQ(size, 0u);
    char* name = reinterpret_cast<char*>(0x1);
    EXPECT_EQ(vmxclient_getTransferFileName(4711, &name), 0x805u);
    EXPECT_EQ(name, reinterpret_cast<char*>(0x1));
    EXPECT_EQ(vmxclient_setInstanceSpeedLimitDown(~uint64(0)), 0u);
    EXPECT_EQ(vmxclient_setInstanceSpeedLimitUp(1024 * 100), 0u);
}

// The server names the start request its error answer belongs to only by
// the return code it echoes: every start carries the library's own tag
// before the caller's code, so a refusal ends that transfer at once with the
// server's reason (after the error itself is reported), with or without a
// caller's code; every other answer leaves the transfer alone. The caller
// sees only its own code (or none) in the error events.
TEST_F(LibraryFileTransferTest, AnswersToStartRequests) {
    struct Row {
        const char* name;
        bool upload;
        const char* returnCode;            // of the request
        std::vector<std::string> answers;  // as the server sends them; "{rc}": the request's echoed code
        std::string ended;                 // "<status> <text>" of the refusal; empty: the transfer goes on
        std::vector<std::string> errors;   // the error events raised, in order
    };
    const std::string notFound = "error id=2051 msg=file\\snot\\sfound";
    const std::vector<Row> rows = {
        {"refused download", false, "d1", {notFound + " return_code={rc}"}, "2051 file not found", {"error 2051 d1"}},
        {"refused upload", true, "u1", {"error id=781 msg=invalid\\schannel\\spassword return_code={rc}"},
         "781 invalid channel password", {"error 781 u1"}},
        {"refusal with an extra message", false, "x1", {notFound + " return_code={rc} extra_msg=more"},
         "2051 file not found", {"error 2051 x1"}},
        {"refusal for a missing permission", false, "p1",
         {"error id=2568 msg=insufficient\\sclient\\spermissions return_code={rc} failed_permid=42"},
         "2568 insufficient client permissions", {"error 2568 p1"}},
        {"refused download without a return code", false, nullptr, {notFound + " return_code={rc}"},
         "2051 file not found", {"error 2051 (null)"}},
        {"refused upload without a return code", true, nullptr,
         {"error id=2568 msg=insufficient\\sclient\\spermissions return_code={rc} failed_permid=42"},
         "2568 insufficient client permissions", {"error 2568 (null)"}},
        {"refused download with the empty return code", false, "", {notFound + " return_code={rc}"},
         "2051 file not found", {"error 2051 "}},
        {"accepted, then the code comes back with an error", false, "ok",
         {"error id=0 msg=ok return_code={rc}", notFound + " return_code={rc}"}, "", {"error 0 ok", "error 2051 ok"}},
        {"accepted without a return code: nothing raised", false, nullptr, {"error id=0 msg=ok return_code={rc}"}, "",
         {}},
        {"accepted with the empty return code", false, "", {"error id=0 msg=ok return_code={rc}"}, "", {"error 0 "}},
        {"the answer to another code", false, "mine", {notFound + " return_code=other"}, "", {"error 2051 other"}},
        {"only the caller's code echoed", false, "bare", {notFound + " return_code=bare"}, "", {"error 2051 bare"}},
        {"an answer without any return code", false, nullptr, {notFound}, "", {"error 2051 (null)"}},
    };
    FileManager* engine = smile->fileManager();
    ASSERT_TRUE(engine);
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string local = "answer" + std::to_string(++n) + ".bin";
        const size_t before = LibraryEvents::allLines().size();
        anyID id = 0;
        if (row.upload) {
            fttest::writeFile(dir.file(local), "payload");
            ASSERT_EQ(vmxclient_sendFile(m_id, 5, "", ("/" + local).c_str(), 0, 0, dir.path().c_str(), &id,
                                         row.returnCode),
                      0u);
        } else {
            ASSERT_EQ(vmxclient_requestFile(m_id, 5, "", ("/" + local).c_str(), 0, 0, dir.path().c_str(), &id,
                                            row.returnCode),
                      0u);
        }
        const std::string echo = echoOfLastSent();
        ASSERT_EQ(echo.compare(0, 3, "__t"), 0) << echo;
        // The answers are handled on this thread: whatever they do is done
        // when inject returns.
        for (std::string answer : row.answers) {
            if (const size_t at = answer.find("{rc}"); at != std::string::npos) answer.replace(at, 4, echo);
            inject(answer);
        }
        const std::vector<std::string> all = LibraryEvents::allLines();
        std::vector<std::string> errors;
        for (size_t i = before; i < all.size(); ++i)
            if (all[i].compare(0, 6, "error ") == 0) errors.push_back(all[i]);
        EXPECT_EQ(errors, row.errors);
        const std::vector<std::string> status = LibraryEvents::statusLinesOf(id);
        if (row.ended.empty()) {
            EXPECT_TRUE(status.empty()) << status.front();
            EXPECT_TRUE(engine->hasUnfinishedTransfer(id));
            EXPECT_EQ(vmxclient_haltTransfer(m_id, id, 1, nullptr), 3u);
            continue;
        }
        const std::string line = "status " + std::to_string(id) + " " + row.ended;
        EXPECT_EQ(status, std::vector<std::string>{line});
        ASSERT_FALSE(row.errors.empty());
        EXPECT_GE(positionOf(all, row.errors.back()), 0);
        EXPECT_LT(positionOf(all, row.errors.back()), positionOf(all, line));
        EXPECT_FALSE(engine->hasUnfinishedTransfer(id));
        int state = -1;
        EXPECT_EQ(vmxclient_getTransferStatus(id, &state), 0u);
        EXPECT_EQ(state, 2);
        // Ended without a further report (no time-out, no cancel later).
        EXPECT_EQ(vmxclient_haltTransfer(m_id, id, 1, nullptr), 0x805u);
        if (row.upload) {
            EXPECT_EQ(fttest::readFile(dir.file(local)), "payload");
        } else {
            EXPECT_FALSE(fttest::fileExists(dir.file(local)));
            EXPECT_FALSE(fttest::fileExists(dir.file(local + ".vmxpart")));
        }
    }
    // The three rows whose own tag never came back are still waiting.
    EXPECT_EQ(m_handler->getPendingTransferStartCountForTesting(), 3u);

    // Two requests under one code: each answer names its own request, in
    // whatever order the answers come.
    anyID first = 0;
    anyID second = 0;
    ASSERT_EQ(vmxclient_requestFile(m_id, 5, "", "/twice1.bin", 0, 0, dir.path().c_str(), &first, "twice"), 0u);
    const std::string firstEcho = echoOfLastSent();
    ASSERT_EQ(vmxclient_requestFile(m_id, 5, "", "/twice2.bin", 0, 0, dir.path().c_str(), &second, "twice"), 0u);
    const std::string secondEcho = echoOfLastSent();
    EXPECT_NE(firstEcho, secondEcho);
    inject(notFound + " return_code=" + secondEcho);
    inject("error id=0 msg=ok return_code=" + firstEcho);
    EXPECT_TRUE(LibraryEvents::statusLinesOf(first).empty());
    EXPECT_EQ(LibraryEvents::statusLinesOf(second),
              std::vector<std::string>{"status " + std::to_string(second) + " 2051 file not found"});
    EXPECT_TRUE(engine->hasUnfinishedTransfer(first));
    EXPECT_EQ(vmxclient_haltTransfer(m_id, first, 1, nullptr), 3u);

    // A request that cannot be sent is not remembered; the end of the
    // connection forgets the rest.
    EXPECT_EQ(vmxclient_requestFile(m_id, 5, "", "/bad.bin", 0, 0, dir.path().c_str(), &first, "__no"), 0x602u);
    EXPECT_EQ(m_handler->getPendingTransferStartCountForTesting(), 3u);
    anyID late = 0;
    ASSERT_EQ(vmxclient_requestFile(m_id, 5, "", "/late.bin", 0, 0, dir.path().c_str(), &late, "late"), 0u);
    ASSERT_EQ(vmxclient_requestFile(m_id, 5, "", "/later.bin", 0, 0, dir.path().c_str(), &late, nullptr), 0u);
    EXPECT_EQ(m_handler->getPendingTransferStartCountForTesting(), 5u);
    m_handler->setDisconnected(0);
    EXPECT_EQ(m_handler->getPendingTransferStartCountForTesting(), 0u);
}

// Transfer tags the library never sent, or sent with a number no longer
// pending: the connection stays, no transfer ends, an unknown tag's caller
// code is still reported, and an unreadable one is dropped with a log line.
TEST_F(LibraryFileTransferTest, UnreadableAndUnknownTransferTags) {
    FileManager* engine = smile->fileManager();
    ASSERT_TRUE(engine);
    anyID waiting = 0;
    ASSERT_EQ(vmxclient_requestFile(m_id, 5, "", "/waiting.bin", 0, 0, dir.path().c_str(), &waiting, nullptr), 0u);
    const std::string echo = echoOfLastSent();
    ASSERT_EQ(echo, "__t0_");
    struct Row {
        const char* returnCode;  // as the server echoes it
        const char* error;       // the error event raised; null: none
    };
    const Row rows[] = {
        {"__t", nullptr},          {"__t_", nullptr},         {"__t0", nullptr},  {"__tx_", nullptr},
        {"__t-1_", nullptr},       {"__t+0_", nullptr},       {"__t\\s0_", nullptr}, {"__t70000_", nullptr},
        {"__t0x0_mine", nullptr},  {"__t99_", "error 2051 (null)"},  {"__t99_mine", "error 2051 mine"},
        {"__t1_\\s", "error 2051  "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.returnCode);
        const size_t before = LibraryEvents::allLines().size();
        inject(std::string("error id=2051 msg=file\\snot\\sfound return_code=") + row.returnCode);
        const std::vector<std::string> all = LibraryEvents::allLines();
        const std::vector<std::string> raised(all.begin() + long(before), all.end());
        EXPECT_EQ(raised, row.error ? std::vector<std::string>{row.error} : std::vector<std::string>{});
        EXPECT_EQ(connectionStatus(), STATUS_CONNECTION_ESTABLISHED);
        EXPECT_TRUE(engine->hasUnfinishedTransfer(waiting));
    }
    // A success with an unknown tag and no caller's code raises nothing.
    const size_t before = LibraryEvents::allLines().size();
    inject("error id=0 msg=ok return_code=__t98_");
    EXPECT_EQ(LibraryEvents::allLines().size(), before);
    // The real tag still ends its own transfer.
    EXPECT_EQ(m_handler->getPendingTransferStartCountForTesting(), 1u);
    inject("error id=2051 msg=file\\snot\\sfound return_code=" + echo);
    EXPECT_EQ(LibraryEvents::statusLinesOf(waiting),
              std::vector<std::string>{"status " + std::to_string(waiting) + " 2051 file not found"});
    EXPECT_EQ(m_handler->getPendingTransferStartCountForTesting(), 0u);
    // The own-client update tags are read as before: an unknown number ends
    // the connection.
    inject("error id=2051 msg=file\\snot\\sfound return_code=__7_");
    EXPECT_EQ(connectionStatus(), STATUS_DISCONNECTED);
}

TEST_F(LibraryFileTransferTest, WholeTransfersThroughTheLibrary) {
    ep.start();
    const std::string content = fttest::pattern(150000, 13);
    anyID down = 0;
    ASSERT_EQ(vmxclient_requestFile(m_id, 5, "", "/d/file.bin", 0, 0, dir.path().c_str(), &down, "rc"), 0u);
    const std::string downKey = ep.makeKey();
    ep.addDownload(downKey, content, 0);
    inject("notifystartdownload clientftfid=" + std::to_string(down) + " serverftfid=9 ftkey=" + downKey +
           " port=" + std::to_string(ep.port()) + " ip=127.0.0.1 size=" + std::to_string(content.size()));
    ASSERT_TRUE(LibraryEvents::waitFor(down, 0x811));
    EXPECT_TRUE(fttest::readFile(dir.file("file.bin")) == content);
    uint64 done = 0;
    EXPECT_EQ(vmxclient_getTransferFileSizeDone(down, &done), 0u);
    EXPECT_EQ(done, content.size());

    anyID up = 0;
    ASSERT_EQ(vmxclient_sendFile(m_id, 5, "", "/u/file.bin", 0, 0, dir.path().c_str(), &up, "rc"), 0u);
    const std::string upKey = ep.makeKey();
    ep.addUpload(upKey);
    inject("notifystartupload clientftfid=" + std::to_string(up) + " serverftfid=10 ftkey=" + upKey +
           " port=" + std::to_string(ep.port()) + " ip=127.0.0.1 seekpos=0");
    ASSERT_TRUE(LibraryEvents::waitFor(up, 0x811));
    ASSERT_TRUE(ep.waitFinished(upKey, 20000));
    EXPECT_TRUE(ep.record(upKey).received == content);
    int sender = 0;
    EXPECT_EQ(vmxclient_isTransferSender(up, &sender), 0u);
    EXPECT_EQ(sender, 1);

    // A running transfer is halted through the server.
    anyID slow = 0;
    ASSERT_EQ(vmxclient_requestFile(m_id, 5, "", "slow.bin", 0, 0, dir.path().c_str(), &slow, "rc"), 0u);
    const std::string slowKey = ep.makeKey();
    vmx::loopback::FileTransferKnobs k;
    k.throttleBytesPerSecond = 20000;
    ep.addDownload(slowKey, content, 0, k);
    inject("notifystartdownload clientftfid=" + std::to_string(slow) + " serverftfid=11 ftkey=" + slowKey +
           " port=" + std::to_string(ep.port()) + " ip=127.0.0.1 size=" + std::to_string(content.size()));
    ASSERT_TRUE(fttest::waitUntil(
        [&] {
            uint64 d = 0;
            vmxclient_getTransferFileSizeDone(slow, &d);
            return d > 0;
        },
        20000));
    takeSent();
    EXPECT_EQ(vmxclient_haltTransfer(m_id, slow, 1, "rc"), 0u);
    EXPECT_EQ(takeSent(), std::vector<std::string>{"ftstop serverftfid=11 clientftfid=" + std::to_string(slow) +
                                                   " delete=1 return_code=rc"});
    inject("notifystatusfiletransfer clientftfid=" + std::to_string(slow) +
           " status=2066 msg=canceled size=" + std::to_string(content.size()));
    EXPECT_TRUE(LibraryEvents::waitFor(slow, 0x812));
    EXPECT_TRUE(fttest::waitUntil([&] { return !fttest::fileExists(dir.file("slow.bin.vmxpart")); }, 20000));
    EXPECT_FALSE(fttest::fileExists(dir.file("slow.bin")));
}

// Starts the library with its transfer reports (and, when asked, its server
// errors) going to LibraryEvents, and logs one connection in to the loopback
// server at `port`. The tables are the caller's: the library keeps them.
void startLoggedIn(uint16_t port, const char* nickname, bool withServerErrors, EventCallbackTable& events,
                   ExtraEventCallbackTable& extra, uint64& id) {
    static std::atomic<bool> established{false};
    established = false;
    events.onConnectStatusChangeEvent = [](uint64, int status, unsigned int) {
        if (status == STATUS_CONNECTION_ESTABLISHED) established = true;
    };
    if (withServerErrors) events.onServerErrorEvent = &LibraryEvents::onServerError;
    extra.onFileTransferStatusEvent = &LibraryEvents::onStatus;
    ASSERT_EQ(vmxclient_initClientLib(&events, &extra, 0, nullptr, "./"), 0u);
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &id), 0u);
    char* identity = nullptr;
    ASSERT_EQ(vmxclient_createIdentity(&identity), 0u);
    ASSERT_EQ(vmxclient_startConnection(id, identity, "127.0.0.1", port, nickname, nullptr, 0, "", "", "hw"), 0u);
    vmxclient_freeMemory(identity);
    ASSERT_TRUE(fttest::waitUntil([] { return established.load(); }, 20000));
}

// The whole path through the library: a real login to the loopback voice
// server, the request leaves over the connection as a command, the server's
// start notification comes back over it, the bytes use the file-transfer port.
TEST(LibraryFileTransferEndToEnd, RequestAndSendAgainstTheLoopbackServer) {
    registerCryptoFacilities();
    {
        std::lock_guard<std::mutex> lock(LibraryEvents::mutex);
        LibraryEvents::events.clear();  // ids start again with every library
    }
    vmx::loopback::ServerConfig config;
    config.runTimeMs = 60000;
    config.puzzleLevel = 20;
    vmx::loopback::LoopbackServer server(config);
    server.start();
    FileTransferEndpoint ep;
    ep.start();
    fttest::TempDir dir;

    EventCallbackTable events{};
    ExtraEventCallbackTable extra{};
    uint64 id = 0;
    ASSERT_NO_FATAL_FAILURE(startLoggedIn(server.port(), "Filer", false, events, extra, id));

    const std::string content = fttest::pattern(150000, 17);
    anyID down = 0;
    ASSERT_EQ(vmxclient_requestFile(id, 1, "", "/shared/lib.bin", 0, 0, dir.path().c_str(), &down, "rq"), 0u);
    auto initDown = server.awaitCommand("ftinitdownload");
    ASSERT_TRUE(initDown.has_value());
    EXPECT_EQ(initDown->get("clientftfid"), std::optional<std::string>(std::to_string(down)));
    EXPECT_EQ(initDown->get("name"), std::optional<std::string>("/shared/lib.bin"));
    EXPECT_EQ(initDown->get("seekpos"), std::optional<std::string>("0"));
    const std::string downKey = ep.makeKey();
    ep.addDownload(downKey, content, 0);
    // No "ip": the file-transfer server is on the voice server's address.
    ASSERT_TRUE(server.sendCommand("notifystartdownload clientftfid=" + std::to_string(down) +
                                   " serverftfid=21 ftkey=" + downKey + " port=" + std::to_string(ep.port()) +
                                   " size=" + std::to_string(content.size())));
    ASSERT_TRUE(LibraryEvents::waitFor(down, 0x811));
    EXPECT_TRUE(fttest::readFile(dir.file("lib.bin")) == content);
    EXPECT_FALSE(fttest::fileExists(dir.file("lib.bin.vmxpart")));

    anyID up = 0;
    ASSERT_EQ(vmxclient_sendFile(id, 1, "", "/shared/lib.bin", 1, 0, dir.path().c_str(), &up, "su"), 0u);
    auto initUp = server.awaitCommand("ftinitupload");
    ASSERT_TRUE(initUp.has_value());
    EXPECT_EQ(initUp->get("clientftfid"), std::optional<std::string>(std::to_string(up)));
    EXPECT_EQ(initUp->get("size"), std::optional<std::string>(std::to_string(content.size())));
    const std::string upKey = ep.makeKey();
    ep.addUpload(upKey);
    ASSERT_TRUE(server.sendCommand("notifystartupload clientftfid=" + std::to_string(up) + " serverftfid=22 ftkey=" +
                                   upKey + " port=" + std::to_string(ep.port()) + " seekpos=0"));
    ASSERT_TRUE(LibraryEvents::waitFor(up, 0x811));
    ASSERT_TRUE(ep.waitFinished(upKey, 20000));
    EXPECT_TRUE(ep.record(upKey).received == content);

    // An empty "ip=" names no address either: the voice server's own is
    // used, where an empty address used to end the transfer with 0x80b.
    anyID again = 0;
    ASSERT_EQ(vmxclient_requestFile(id, 1, "", "/shared/lib.bin", 1, 0, dir.path().c_str(), &again, "ra"), 0u);
    ASSERT_TRUE(server.awaitCommand("ftinitdownload").has_value());
    const std::string againKey = ep.makeKey();
    ep.addDownload(againKey, content, 0);
    ASSERT_TRUE(server.sendCommand("notifystartdownload clientftfid=" + std::to_string(again) +
                                   " serverftfid=23 ftkey=" + againKey + " port=" + std::to_string(ep.port()) +
                                   " ip= size=" + std::to_string(content.size())));
    ASSERT_TRUE(LibraryEvents::waitFor(again, 0x811));
    EXPECT_TRUE(fttest::readFile(dir.file("lib.bin")) == content);

    EXPECT_EQ(vmxclient_destroyClientLib(), 0u);
    ep.stop();
}

// Refused starts against the loopback server and its channel file store:
// the library ends each refused transfer as soon as the refusal arrives, with
// the server's reason, far sooner than the transfer's idle time-out.
TEST(LibraryFileTransferEndToEnd, RefusedStartsEndAtOnce) {
    registerCryptoFacilities();
    LibraryEvents::clear();  // ids start again with every library
    constexpr uint64 kLocked = 5;
    auto store = std::make_shared<vmx::loopback::ChannelFileStore>();
    store->setChannelPassword(kLocked, "pw");
    store->put(kLocked, "/locked.bin", "locked bytes", 1);
    store->put(1, "/stall.bin", fttest::pattern(50000, 3), 1);
    vmx::loopback::ServerConfig config;
    config.runTimeMs = 120000;
    config.puzzleLevel = 20;
    config.fileStore = store;
    vmx::loopback::LoopbackServer server(config);
    server.start();
    fttest::TempDir dir;

    EventCallbackTable events{};
    ExtraEventCallbackTable extra{};
    uint64 id = 0;
    ASSERT_NO_FATAL_FAILURE(startLoggedIn(server.port(), "Refused", true, events, extra, id));
    uint32_t lookup = 0;
    std::shared_ptr<ServerConnectionHandler> handler = smile->getServerConnectionHandler(id, lookup);
    ASSERT_TRUE(handler);
    FileManager* engine = smile->fileManager();
    ASSERT_TRUE(engine);

    // Generous against a loaded machine, far below the one-minute idle
    // time-out that used to end these transfers.
    constexpr int kPromptlyMs = 10000;
    struct Row {
        const char* name;
        bool upload;
        uint64 channel;
        const char* password;
        const char* remote;
        bool resume;  // a download continuing the local file "kept.bin"
        const char* returnCode;
        const char* ended;  // "<status> <server's text>"
    };
    const Row rows[] = {
        {"missing file", false, 1, "", "/missing.bin", false, "m1", "2051 file not found"},
        {"missing file, resumed", false, 1, "", "/kept.bin", true, "m2", "2051 file not found"},
        {"download with a wrong channel password", false, kLocked, "bad", "/locked.bin", false, "w1",
         "781 invalid channel password"},
        {"upload with a wrong channel password", true, kLocked, "bad", "/up.bin", false, "w2",
         "781 invalid channel password"},
        // The icon cache, avatars, description images and banners ask
        // without a return code: their refusals end as promptly.
        {"missing file, no return code", false, 1, "", "/missing.bin", false, nullptr, "2051 file not found"},
        {"upload with a wrong channel password, no return code", true, kLocked, "bad", "/up.bin", false, nullptr,
         "781 invalid channel password"},
    };
    const std::string partial = "the first bytes";
    fttest::writeFile(dir.file("kept.bin"), partial);
    fttest::writeFile(dir.file("up.bin"), "upload bytes");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        anyID transfer = 0;
        if (row.upload) {
            ASSERT_EQ(vmxclient_sendFile(id, row.channel, row.password, row.remote, 1, 0, dir.path().c_str(),
                                         &transfer, row.returnCode),
                      0u);
        } else {
            ASSERT_EQ(vmxclient_requestFile(id, row.channel, row.password, row.remote, 0, row.resume ? 1 : 0,
                                            dir.path().c_str(), &transfer, row.returnCode),
                      0u);
        }
        const std::string line = "status " + std::to_string(transfer) + " " + row.ended;
        ASSERT_TRUE(LibraryEvents::waitForLine(line, kPromptlyMs));
        const std::vector<std::string> all = LibraryEvents::allLines();
        const std::string ended = row.ended;
        const std::string error = "error " + ended.substr(0, ended.find(' ')) + " " +
                                  (row.returnCode != nullptr ? row.returnCode : "(null)");
        EXPECT_GE(positionOf(all, error), 0);
        EXPECT_LT(positionOf(all, error), positionOf(all, line));
        EXPECT_EQ(LibraryEvents::statusLinesOf(transfer), std::vector<std::string>{line});
        // Stopped right after the report, on the thread that reported it.
        EXPECT_TRUE(fttest::waitUntil([&] { return !engine->hasUnfinishedTransfer(transfer); }, kPromptlyMs));
        int state = -1;
        EXPECT_EQ(vmxclient_getTransferStatus(transfer, &state), 0u);
        EXPECT_EQ(state, 2);
    }
    // The resumed download's local bytes stay for a later try; the refused
    // plain download left nothing behind.
    EXPECT_EQ(fttest::readFile(dir.file("kept.bin")), partial);
    EXPECT_FALSE(fttest::fileExists(dir.file("missing.bin")));
    EXPECT_FALSE(fttest::fileExists(dir.file("missing.bin.vmxpart")));
    EXPECT_FALSE(fttest::fileExists(dir.file("locked.bin.vmxpart")));
    EXPECT_EQ(fttest::readFile(dir.file("up.bin")), "upload bytes");
    EXPECT_EQ(handler->getPendingTransferStartCountForTesting(), 0u);

    // An accepted start without a return code is forgotten with its answer,
    // which raises nothing: once a later answer is in, none has come for it.
    vmx::loopback::FileTransferKnobs stall;
    stall.stallAfterKey = true;
    store->setKnobs(stall);
    fttest::TempDir elsewhere;
    anyID untagged = 0;
    ASSERT_EQ(vmxclient_requestFile(id, 1, "", "/stall.bin", 0, 0, elsewhere.path().c_str(), &untagged, nullptr), 0u);
    ASSERT_TRUE(fttest::waitUntil(
        [&] {
            int state = 0;
            return vmxclient_getTransferStatus(untagged, &state) == 0 && state == 1;
        },
        kPromptlyMs));
    ASSERT_EQ(vmxclient_requestFileInfo(id, 1, "", "/stall.bin", "first marker"), 0u);
    ASSERT_TRUE(LibraryEvents::waitForLine("error 0 first marker", kPromptlyMs));
    EXPECT_EQ(positionOf(LibraryEvents::allLines(), "error 0 (null)"), -1);
    EXPECT_EQ(handler->getPendingTransferStartCountForTesting(), 0u);
    EXPECT_TRUE(LibraryEvents::statusLinesOf(untagged).empty());
    EXPECT_EQ(vmxclient_haltTransfer(id, untagged, 1, nullptr), 0u);
    EXPECT_TRUE(LibraryEvents::waitFor(untagged, 0x812, kPromptlyMs));

    // An accepted start is forgotten with its answer: a later refusal of
    // another request under the same code leaves the running transfer alone.
    anyID running = 0;
    ASSERT_EQ(vmxclient_requestFile(id, 1, "", "/stall.bin", 0, 0, dir.path().c_str(), &running, "same"), 0u);
    ASSERT_TRUE(LibraryEvents::waitForLine("error 0 same", kPromptlyMs));
    EXPECT_EQ(handler->getPendingTransferStartCountForTesting(), 0u);
    server.answerNextWith(0x0a08, "no");
    ASSERT_EQ(vmxclient_requestFileInfo(id, 1, "", "/stall.bin", "same"), 0u);
    ASSERT_TRUE(LibraryEvents::waitForLine("error 2568 same", kPromptlyMs));
    // Answers are handled in order: once the next one is in, anything the
    // refusal did is done.
    ASSERT_EQ(vmxclient_requestFileInfo(id, 1, "", "/stall.bin", "marker"), 0u);
    ASSERT_TRUE(LibraryEvents::waitForLine("error 0 marker", kPromptlyMs));
    EXPECT_TRUE(LibraryEvents::statusLinesOf(running).empty());
    EXPECT_TRUE(engine->hasUnfinishedTransfer(running));
    // Halted through the server, which ends it as canceled.
    ASSERT_TRUE(fttest::waitUntil(
        [&] {
            int state = 0;
            return vmxclient_getTransferStatus(running, &state) == 0 && state == 1;
        },
        kPromptlyMs));
    EXPECT_EQ(vmxclient_haltTransfer(id, running, 1, nullptr), 0u);
    EXPECT_TRUE(LibraryEvents::waitFor(running, 0x812, kPromptlyMs));

    EXPECT_EQ(vmxclient_destroyClientLib(), 0u);
}

// A start whose command cannot be sent (here: the connection is gone) ends
// its transfer at once: the call fails with the send's error, no status is
// reported for the id, nothing of it stays on disk, and the same start can
// be asked for again (a transfer left registered held its file "in use").
TEST(LibraryFileTransferEndToEnd, StartThatCannotBeSentLeavesNothingBehind) {
    registerCryptoFacilities();
    LibraryEvents::clear();  // ids start again with every library
    vmx::loopback::ServerConfig config;
    config.runTimeMs = 60000;
    config.puzzleLevel = 20;
    vmx::loopback::LoopbackServer server(config);
    server.start();
    fttest::TempDir dir;

    EventCallbackTable events{};
    ExtraEventCallbackTable extra{};
    uint64 id = 0;
    ASSERT_NO_FATAL_FAILURE(startLoggedIn(server.port(), "Dropped", false, events, extra, id));
    FileManager* engine = smile->fileManager();
    ASSERT_TRUE(engine);
    ASSERT_EQ(vmxclient_stopConnection(id, "gone"), 0u);
    ASSERT_TRUE(fttest::waitUntil(
        [&] {
            int status = -1;
            return vmxclient_getConnectionStatus(id, &status) == 0 && status == STATUS_DISCONNECTED;
        },
        fttest::kWaitMs));

    const std::string usersFile = "the user's own bytes";
    fttest::writeFile(dir.file("mine.bin"), usersFile);
    fttest::writeFile(dir.file("kept.bin"), "partial");
    fttest::writeFile(dir.file("kept.bin.vmxpart"), "the first bytes");
    struct Row {
        const char* name;
        bool upload;
        const char* file;
        int overwrite;
        int resume;
    };
    const Row rows[] = {
        {"new download", false, "new.bin", 0, 0},
        {"download replacing a file", false, "mine.bin", 1, 0},
        {"resumed download", false, "kept.bin", 0, 1},
        {"upload", true, "mine.bin", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string remote = std::string("/") + row.file;
        for (int attempt = 0; attempt < 2; ++attempt) {
            SCOPED_TRACE(attempt == 0 ? "first start" : "the same start again");
            anyID transfer = 0;
            const unsigned int error =
                row.upload ? vmxclient_sendFile(id, 1, "", remote.c_str(), row.overwrite, row.resume,
                                                dir.path().c_str(), &transfer, "rc")
                           : vmxclient_requestFile(id, 1, "", remote.c_str(), row.overwrite, row.resume,
                                                   dir.path().c_str(), &transfer, "rc");
            EXPECT_EQ(error, 0x0702u);  // not connected
            ASSERT_NE(transfer, 0);
            // The stop is done when the call returns; a status would have
            // been reported by then.
            EXPECT_FALSE(engine->hasUnfinishedTransfer(transfer));
            EXPECT_TRUE(LibraryEvents::statusLinesOf(transfer).empty());
        }
    }
    EXPECT_FALSE(fttest::fileExists(dir.file("new.bin")));
    EXPECT_FALSE(fttest::fileExists(dir.file("new.bin.vmxpart")));
    EXPECT_EQ(fttest::readFile(dir.file("mine.bin")), usersFile);
    EXPECT_FALSE(fttest::fileExists(dir.file("mine.bin.vmxpart")));
    EXPECT_EQ(fttest::readFile(dir.file("kept.bin.vmxpart")), "the first bytes");
    EXPECT_EQ(engine->activeTransferCount(), 0u);

    EXPECT_EQ(vmxclient_destroyClientLib(), 0u);
}

}  // namespace
