// Transfers over TCP against the loopback server's file-transfer endpoint:
// byte-exact downloads and uploads, resume, empty files, surplus bytes,
// early ends, refused connects and stalls.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <vector>
#include <thread>

#include "common/filetransfer/filemanager.h"
#include "common/filetransfer/noreplacemove.h"
#include "common/time/customtime.h"
#include "filetransferendpoint.h"
#include "ftfixture.h"

using vmx::loopback::FileTransferEndpoint;
using vmx::loopback::FileTransferKnobs;

namespace {

constexpr uint32_t kComplete = 0x811;
constexpr uint32_t kSurplus = 0x810;

class TransferTest : public ::testing::Test {
protected:
    fttest::StatusRecorder rec;
    fttest::TempDir dir;
    FileTransferEndpoint ep;
    std::unique_ptr<FileManager> mgr;

    void SetUp() override {
        ep.start();
        mgr = std::make_unique<FileManager>(&fttest::StatusRecorder::callback, &rec, true);
    }
    void TearDown() override {
        mgr.reset();
        ep.stop();
    }

    // Drives a download the way the server's start notification does.
    uint16_t startDownload(const std::string& name, const std::string& content, FileTransferKnobs knobs = {},
                           bool overwrite = false, bool resume = false, std::string* keyOut = nullptr) {
        uint32_t err = 0;
        uint16_t id = mgr->requestFile(dir.path(), name, 1, overwrite, resume, err, "/");
        EXPECT_NE(id, 0) << "error " << err;
        if (id == 0) return 0;
        const uint64_t seekpos = mgr->getTransferSeekPosition(id, err);
        mgr->setTransferFileSize(id, content.size());
        mgr->setServerTransferID(id, uint16_t(100 + id));
        const std::string key = ep.makeKey();
        ep.addDownload(key, content, seekpos, knobs);
        EXPECT_EQ(mgr->startTransfer(id, key, "127.0.0.1", ep.port()), 0u);
        if (keyOut != nullptr) *keyOut = key;
        return id;
    }
    uint16_t startUpload(const std::string& name, std::string& key, FileTransferKnobs knobs = {},
                         uint64_t seekpos = 0, bool begin = true) {
        uint32_t err = 0;
        uint16_t id = mgr->sendFile(dir.path(), name, 1, err, "/");
        EXPECT_NE(id, 0) << "error " << err;
        if (id == 0) return 0;
        EXPECT_EQ(mgr->setTransferSeekPosition(id, seekpos), 0u);
        mgr->setServerTransferID(id, uint16_t(200 + id));
        key = ep.makeKey();
        ep.addUpload(key, knobs);
        if (begin) {
            EXPECT_EQ(mgr->startTransfer(id, key, "127.0.0.1", ep.port()), 0u);
        }
        return id;
    }
    // Codes of id once it has ended (waits for its final status).
    std::vector<uint32_t> finalCodes(uint16_t id) {
        rec.waitFinal(id, fttest::kWaitMs);
        return rec.codesFor(id);
    }
};

struct DownloadCase {
    const char* label;
    size_t size;
    size_t localHave;  // bytes already on disk for a resume
    int64_t closeAfter;
    uint64_t extra;
    bool reset;
    std::vector<uint32_t> codes;
    size_t expectedLocal;  // bytes of the content that must be in the final file (npos: no final file)
};

class DownloadTable : public TransferTest, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadTable, EndsWithTheRightCodesAndBytes) {
    const DownloadCase& c = GetParam();
    const std::string content = fttest::pattern(c.size, 7);
    const std::string path = dir.file("f.bin");
    if (c.localHave > 0) fttest::writeFile(path, content.substr(0, c.localHave));
    FileTransferKnobs k;
    k.closeAfterBytes = c.closeAfter;
    k.extraBytes = c.extra;
    k.resetInsteadOfClose = c.reset;
    std::string key;
    uint16_t id = startDownload("f.bin", content, k, false, c.localHave > 0, &key);
    ASSERT_NE(id, 0);
    EXPECT_EQ(finalCodes(id), c.codes) << c.label;
    ASSERT_TRUE(ep.waitFinished(key, fttest::kWaitMs));
    if (c.expectedLocal == std::string::npos) {
        EXPECT_FALSE(fttest::fileExists(path + ".vmxpart")) << c.label;
        EXPECT_FALSE(fttest::fileExists(path)) << c.label;
        return;
    }
    // An unfinished download keeps its partial name; only a complete one (or
    // one continued under the final name it already had) has the final name.
    const bool complete = c.codes.back() == kComplete;
    const std::string holder = complete || c.localHave > 0 ? path : path + ".vmxpart";
    EXPECT_FALSE(fttest::fileExists(holder == path ? path + ".vmxpart" : path)) << c.label;
    const std::string local = fttest::readFile(holder);
    if (c.reset) {
        // A reset may drop bytes that were still in flight; what arrived is a prefix.
        EXPECT_LE(local.size(), c.expectedLocal) << c.label;
        EXPECT_EQ(local, content.substr(0, local.size())) << c.label;
    } else {
        EXPECT_EQ(local.size(), c.expectedLocal) << c.label;
        EXPECT_TRUE(local == content.substr(0, c.expectedLocal)) << c.label;
    }
    uint32_t err = 0;
    if (c.codes.back() == kComplete) {
        EXPECT_EQ(mgr->getTransferSeekPosition(id, err), c.size);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, DownloadTable,
    ::testing::Values(
        DownloadCase{"whole file", 300000, 0, -1, 0, false, {kComplete}, 300000},
        DownloadCase{"empty file", 0, 0, -1, 0, false, {kComplete}, 0},
        DownloadCase{"resume", 200000, 70001, -1, 0, false, {kComplete}, 200000},
        DownloadCase{"surplus bytes dropped", 1000, 0, -1, 100, false, {kSurplus, kComplete}, 1000},
        DownloadCase{"server closes early", 100000, 0, 5000, 0, false, {0x813}, 5000},
        DownloadCase{"server resets", 100000, 0, 5000, 0, true, {0x80f}, 5000},
        DownloadCase{"server closes before the first byte", 1000, 0, 0, 0, false, {0x813}, std::string::npos}),
    [](const auto& info) {
        std::string n = info.param.label;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// A downloaded file is created like any file the user saves: its mode is
// what the umask leaves of read and write for everyone. The umask is the
// process's, so it is set only around the download and put back.
struct UmaskCase {
    mode_t umask;
    mode_t expected;
};

class DownloadModeTable : public TransferTest, public ::testing::WithParamInterface<UmaskCase> {};

TEST_P(DownloadModeTable, FollowsTheUmask) {
    const UmaskCase& c = GetParam();
    const std::string path = dir.file("m.bin");
    const mode_t before = ::umask(c.umask);
    const uint16_t id = startDownload("m.bin", fttest::pattern(4000, 2));
    const std::vector<uint32_t> codes = id != 0 ? finalCodes(id) : std::vector<uint32_t>{};
    ::umask(before);
    ASSERT_EQ(codes, std::vector<uint32_t>{kComplete});
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Loopback, DownloadModeTable,
                         ::testing::Values(UmaskCase{022, 0644}, UmaskCase{002, 0664}, UmaskCase{077, 0600}),
                         [](const auto& info) { return "umask0" + std::to_string(info.param.umask / 8 % 8) +
                                                       std::to_string(info.param.umask % 8); });

TEST_F(TransferTest, FailedOverwriteKeepsTheUsersFileAndSuccessReplacesIt) {
    const std::string path = dir.file("doc.txt");
    fttest::writeFile(path, "the user's own version");
    const std::string content = fttest::pattern(50000, 3);
    FileTransferKnobs early;
    early.closeAfterBytes = 1000;
    uint16_t a = startDownload("doc.txt", content, early, true);
    EXPECT_EQ(finalCodes(a), std::vector<uint32_t>{0x813});
    EXPECT_EQ(fttest::readFile(path), "the user's own version");

    ::unlink((path + ".vmxpart").c_str());
    uint16_t b = startDownload("doc.txt", content, {}, true);
    EXPECT_EQ(finalCodes(b), std::vector<uint32_t>{kComplete});
    EXPECT_TRUE(fttest::readFile(path) == content);
}

TEST_F(TransferTest, RefusedConnectRemovesThePartialFile) {
    uint32_t err = 0;
    uint16_t id = mgr->requestFile(dir.path(), "r.bin", 1, false, false, err, "/");
    ASSERT_NE(id, 0);
    mgr->setTransferFileSize(id, 100);
    ASSERT_EQ(mgr->startTransfer(id, std::string(32, 'k'), "127.0.0.1", FileTransferEndpoint::unusedPort()), 0u);
    EXPECT_EQ(finalCodes(id), std::vector<uint32_t>{0x80b});
    EXPECT_FALSE(fttest::fileExists(dir.file("r.bin")));
    EXPECT_FALSE(fttest::fileExists(dir.file("r.bin.vmxpart")));

    // No dotted IPv4 address, and a key that is too short to present.
    uint16_t bad = mgr->requestFile(dir.path(), "b.bin", 1, false, false, err, "/");
    mgr->setTransferFileSize(bad, 100);
    EXPECT_EQ(mgr->startTransfer(bad, std::string(31, 'k'), "127.0.0.1", ep.port()), 0x602u);
    ASSERT_EQ(mgr->startTransfer(bad, std::string(32, 'k'), "localhost.invalid", ep.port()), 0u);
    EXPECT_EQ(finalCodes(bad), std::vector<uint32_t>{0x80b});
    EXPECT_EQ(mgr->startTransfer(bad, std::string(32, 'k'), "127.0.0.1", ep.port()), 0x805u);
}

TEST_F(TransferTest, UnknownKeyIsClosedByTheServer) {
    uint32_t err = 0;
    uint16_t id = mgr->requestFile(dir.path(), "u.bin", 1, false, false, err, "/");
    mgr->setTransferFileSize(id, 100);
    ASSERT_EQ(mgr->startTransfer(id, std::string(32, 'z'), "127.0.0.1", ep.port()), 0u);
    EXPECT_EQ(finalCodes(id), std::vector<uint32_t>{0x813});
    EXPECT_EQ(ep.refusedKeyCount(), 1u);
}

TEST_F(TransferTest, HaltWithDeleteRemovesTheRunningDownload) {
    FileTransferKnobs slow;
    slow.throttleBytesPerSecond = 20000;
    const std::string content = fttest::pattern(100000, 5);
    uint16_t id = startDownload("h.bin", content, slow);
    ASSERT_TRUE(fttest::waitUntil(
        [&] {
            uint32_t e = 0;
            return mgr->getTransferSeekPosition(id, e) > 0;
        },
        fttest::kWaitMs));
    ASSERT_EQ(mgr->setTransferHaltRequested(id, true), 0u);
    ASSERT_EQ(mgr->stopTransfer(id, false, 0), 0u);  // what the server's status notification does
    EXPECT_TRUE(rec.codesFor(id).empty());
    EXPECT_FALSE(fttest::fileExists(dir.file("h.bin")));
    EXPECT_FALSE(fttest::fileExists(dir.file("h.bin.vmxpart")));
}

// A halted download keeps its partial name, so nobody takes the part for
// the file; after the program has ended and started again (a new manager),
// a resume continues the partial file and the complete file takes the final
// name, byte for byte the server's. A file of the final name beside it is
// the one the user chose to replace, and is replaced only then.
struct HaltedResumeCase {
    const char* label;
    const char* usersFile;  // a file of the final name beforehand, or null
};

class HaltedResumeTable : public TransferTest, public ::testing::WithParamInterface<HaltedResumeCase> {};

TEST_P(HaltedResumeTable, KeepsThePartialNameUntilComplete) {
    const HaltedResumeCase& c = GetParam();
    const std::string path = dir.file("big.bin");
    if (c.usersFile != nullptr) fttest::writeFile(path, c.usersFile);
    const std::string content = fttest::pattern(400000, 9);
    FileTransferKnobs slow;
    slow.throttleBytesPerSecond = 100000;
    uint16_t id = startDownload("big.bin", content, slow, c.usersFile != nullptr);
    ASSERT_TRUE(fttest::waitUntil(
        [&] {
            uint32_t e = 0;
            return mgr->getTransferSeekPosition(id, e) > 0;
        },
        fttest::kWaitMs));
    // Halted without deleting: the server's status notification stops it.
    ASSERT_EQ(mgr->setTransferHaltRequested(id, false), 0u);
    ASSERT_EQ(mgr->stopTransfer(id, false, 0), 0u);
    const std::string part = fttest::readFile(path + ".vmxpart");
    ASSERT_GT(part.size(), 0u);
    ASSERT_LT(part.size(), content.size());
    EXPECT_TRUE(part == content.substr(0, part.size()));
    if (c.usersFile != nullptr) {
        EXPECT_EQ(fttest::readFile(path), c.usersFile);
    } else {
        EXPECT_FALSE(fttest::fileExists(path));
    }

    // Quit and start again.
    mgr = std::make_unique<FileManager>(&fttest::StatusRecorder::callback, &rec, true);
    std::string key;
    uint16_t again = startDownload("big.bin", content, {}, false, true, &key);
    ASSERT_NE(again, 0);
    uint32_t err = 0;
    EXPECT_EQ(mgr->getTransferSeekPosition(again, err), part.size());
    EXPECT_EQ(finalCodes(again), std::vector<uint32_t>{kComplete});
    ASSERT_TRUE(ep.waitFinished(key, fttest::kWaitMs));
    const std::string whole = fttest::readFile(path);
    EXPECT_EQ(whole.size(), content.size());
    EXPECT_TRUE(whole == content) << "the resumed file differs from the server's";
    EXPECT_FALSE(fttest::fileExists(path + ".vmxpart"));
}

INSTANTIATE_TEST_SUITE_P(Loopback, HaltedResumeTable,
                         ::testing::Values(HaltedResumeCase{"new_file", nullptr},
                                           HaltedResumeCase{"replacing_the_users_file", "the user's own version"}),
                         [](const auto& info) { return std::string(info.param.label); });

// File systems that refuse the kernel's no-replace rename (NFS, many FUSE
// mounts) still complete downloads, and a file that took the final name
// while the download ran is never replaced: the move is refused with 0x802
// and the bytes stay under the partial name. The refusals are injected
// around the real calls; the calls made are recorded.
struct NoReplaceCase {
    const char* label;
    int renameError;           // errno of the no-replace rename (0: the real call)
    int linkError;             // errno of link (0: the real call)
    bool fileAppears;          // another program makes the final name during the download
    std::vector<std::string> calls;
    uint32_t code;
};

void PrintTo(const NoReplaceCase& c, std::ostream* os) { *os << c.label; }

class RefusedNoReplaceTable : public TransferTest, public ::testing::WithParamInterface<NoReplaceCase> {
protected:
    std::mutex callsMutex;
    std::vector<std::string> calls;
    void record(const char* name) {
        std::lock_guard<std::mutex> lock(callsMutex);
        calls.emplace_back(name);
    }
    void TearDown() override {
        noreplacemove::setCallsForTesting(nullptr);
        TransferTest::TearDown();
    }
};

TEST_P(RefusedNoReplaceTable, CompletesWithoutReplacingAFile) {
    const NoReplaceCase& c = GetParam();
    const std::string path = dir.file("nr.bin");
    const std::string theirs = "made by another program meanwhile";
    const noreplacemove::Calls& real = noreplacemove::systemCalls();
    auto refuse = [](int err) {
        errno = err;
        return -1;
    };
    noreplacemove::Calls injected;
    injected.renameNoReplace = [&](const char* from, const char* to) {
        record("renameNoReplace");
        if (c.fileAppears) fttest::writeFile(path, theirs);
        return c.renameError != 0 ? refuse(c.renameError) : real.renameNoReplace(from, to);
    };
    injected.link = [&](const char* from, const char* to) {
        record("link");
        return c.linkError != 0 ? refuse(c.linkError) : real.link(from, to);
    };
    injected.unlink = [&](const char* p) {
        record("unlink");
        return real.unlink(p);
    };
    injected.createExclusive = [&](const char* p) {
        record("createExclusive");
        return real.createExclusive(p);
    };
    injected.rename = [&](const char* from, const char* to) {
        record("rename");
        return real.rename(from, to);
    };
    noreplacemove::setCallsForTesting(&injected);

    const std::string content = fttest::pattern(40000, 6);
    const uint16_t id = startDownload("nr.bin", content);
    ASSERT_NE(id, 0);
    EXPECT_EQ(finalCodes(id), std::vector<uint32_t>{c.code}) << c.label;
    noreplacemove::setCallsForTesting(nullptr);
    {
        std::lock_guard<std::mutex> lock(callsMutex);
        EXPECT_EQ(calls, c.calls) << c.label;
    }
    if (c.code == kComplete) {
        EXPECT_TRUE(fttest::readFile(path) == content) << c.label;
        EXPECT_FALSE(fttest::fileExists(path + ".vmxpart")) << c.label;
    } else {
        EXPECT_EQ(fttest::readFile(path), theirs) << c.label;
        EXPECT_TRUE(fttest::readFile(path + ".vmxpart") == content) << c.label;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, RefusedNoReplaceTable,
    ::testing::Values(
        NoReplaceCase{"flag_supported", 0, 0, false, {"renameNoReplace"}, kComplete},
        NoReplaceCase{"EINVAL_then_link", EINVAL, 0, false, {"renameNoReplace", "link", "unlink"}, kComplete},
        NoReplaceCase{"ENOSYS_then_link", ENOSYS, 0, false, {"renameNoReplace", "link", "unlink"}, kComplete},
        NoReplaceCase{"EINVAL_then_EPERM_then_exclusive_rename", EINVAL, EPERM, false,
                      {"renameNoReplace", "link", "createExclusive", "rename"}, kComplete},
        NoReplaceCase{"file_appeared_flag_supported", 0, 0, true, {"renameNoReplace"}, 0x802},
        NoReplaceCase{"file_appeared_EINVAL_link", EINVAL, 0, true, {"renameNoReplace", "link"}, 0x802},
        NoReplaceCase{"file_appeared_EINVAL_EPERM", EINVAL, EPERM, true,
                      {"renameNoReplace", "link", "createExclusive"}, 0x802}),
    [](const auto& info) { return std::string(info.param.label); });

struct UploadCase {
    const char* label;
    size_t size;
    uint64_t seekpos;
    FileTransferKnobs knobs;
    std::vector<uint32_t> codes;
    bool exactBytes;  // the server got exactly content[seekpos, size)
};

FileTransferKnobs knobs(int64_t closeAfter, bool reset, uint32_t holdMs, bool byteAfterEof) {
    FileTransferKnobs k;
    k.closeAfterBytes = closeAfter;
    k.resetInsteadOfClose = reset;
    k.holdAfterEofMs = holdMs;
    k.sendByteAfterEof = byteAfterEof;
    return k;
}

class UploadTable : public TransferTest, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(UploadTable, EndsWithTheRightCodesAndBytes) {
    const UploadCase& c = GetParam();
    const std::string content = fttest::pattern(c.size, 11);
    fttest::writeFile(dir.file("u.bin"), content);
    std::string key;
    uint16_t id = startUpload("u.bin", key, c.knobs, c.seekpos);
    ASSERT_NE(id, 0);
    EXPECT_EQ(finalCodes(id), c.codes) << c.label;
    ASSERT_TRUE(ep.waitFinished(key, fttest::kWaitMs));
    const auto r = ep.record(key);
    if (c.exactBytes) {
        EXPECT_TRUE(r.sawEof) << c.label;
        EXPECT_EQ(r.received.size(), c.size - c.seekpos) << c.label;
        EXPECT_TRUE(r.received == content.substr(size_t(c.seekpos))) << c.label;
    } else {
        EXPECT_TRUE(r.received == content.substr(size_t(c.seekpos), r.received.size())) << c.label;
    }
    EXPECT_TRUE(fttest::readFile(dir.file("u.bin")) == content);
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, UploadTable,
    ::testing::Values(
        UploadCase{"whole file", 300000, 0, {}, {kComplete}, true},
        UploadCase{"empty file", 0, 0, {}, {kComplete}, true},
        UploadCase{"resume", 200000, 123457, {}, {kComplete}, true},
        UploadCase{"resume at the end", 5000, 5000, {}, {kComplete}, true},
        UploadCase{"server answers the end with a byte", 4000, 0, knobs(-1, false, 0, true), {kComplete}, true},
        UploadCase{"server holds the connection open", 4000, 0, knobs(-1, false, 400, false), {kComplete}, true},
        UploadCase{"server resets after taking everything", 4000, 0, knobs(-1, true, 0, false), {0x80f}, true},
        UploadCase{"server closes early", 8000000, 0, knobs(5000, false, 0, false), {0x80f}, false}),
    [](const auto& info) {
        std::string n = info.param.label;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(TransferTest, UploadOfAFileThatShrankOrGrew) {
    const std::string content = fttest::pattern(10000, 2);
    fttest::writeFile(dir.file("shrink.bin"), content);
    fttest::writeFile(dir.file("grow.bin"), content);
    std::string k1, k2;
    uint16_t shrink = startUpload("shrink.bin", k1, {}, 0, false);
    uint16_t grow = startUpload("grow.bin", k2, {}, 0, false);
    ASSERT_EQ(::truncate(dir.file("shrink.bin").c_str(), 6000), 0);
    fttest::writeFile(dir.file("grow.bin"), content + "more bytes than announced");
    ASSERT_EQ(mgr->startTransfer(shrink, k1, "127.0.0.1", ep.port()), 0u);
    ASSERT_EQ(mgr->startTransfer(grow, k2, "127.0.0.1", ep.port()), 0u);
    EXPECT_EQ(finalCodes(shrink), std::vector<uint32_t>{0x809});
    EXPECT_EQ(finalCodes(grow), (std::vector<uint32_t>{kSurplus, kComplete}));
    ASSERT_TRUE(ep.waitFinished(k2, fttest::kWaitMs));
    EXPECT_TRUE(ep.record(k2).received == content);
}

TEST_F(TransferTest, UploadFollowsADownloadThatIsStillWriting) {
    const std::string content = fttest::pattern(30000, 9);
    FileTransferKnobs slow;
    slow.throttleBytesPerSecond = 60000;
    // Held after the key until the upload exists, however slow this thread is.
    slow.stallAfterKey = true;
    uint16_t down = startDownload("live.bin", content, slow);
    ASSERT_NE(down, 0);
    std::string key;
    uint16_t up = startUpload("live.bin", key);
    ASSERT_NE(up, 0);
    uint32_t err = 0;
    EXPECT_EQ(mgr->getTransferFileSize(up, err), content.size());
    ep.releaseStalls();
    EXPECT_EQ(finalCodes(down), std::vector<uint32_t>{kComplete});
    EXPECT_EQ(finalCodes(up), std::vector<uint32_t>{kComplete});
    ASSERT_TRUE(ep.waitFinished(key, fttest::kWaitMs));
    EXPECT_TRUE(ep.record(key).received == content);
    EXPECT_TRUE(fttest::readFile(dir.file("live.bin")) == content);
}

TEST_F(TransferTest, UploadLinkedToADownloadThatStopsShortFails) {
    FileTransferKnobs early;
    early.closeAfterBytes = 3000;
    early.stallAfterKey = true;  // the download is still running when the upload is added
    uint16_t down = startDownload("short.bin", fttest::pattern(20000, 4), early);
    std::string key;
    uint16_t up = startUpload("short.bin", key);
    ASSERT_NE(up, 0);
    uint32_t err = 0;
    EXPECT_EQ(mgr->getTransferFileSize(up, err), 20000u);
    ep.releaseStalls();
    EXPECT_EQ(finalCodes(down), std::vector<uint32_t>{0x813});
    EXPECT_EQ(finalCodes(up), std::vector<uint32_t>{0x809});
}

// A server that stops sending after the key: the transfer ends with the
// time-out as soon as the injected clock passes 60 s without progress, not
// through the once-a-second check.
// A transfer moves its bytes as soon as it starts, not only once a bandwidth
// pass has opened its first grant period: with the manager's passes not run
// at all, a small upload and a small download both complete. (Waiting for
// the pass, each file took up to a grant period, and many small files went
// at a few per second.)
class FirstGrantTable : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(Directions, FirstGrantTable, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Upload") : std::string("Download");
                         });

TEST_P(FirstGrantTable, CompletesBeforeAnyBandwidthPass) {
    const bool upload = GetParam();
    fttest::StatusRecorder rec;
    fttest::TempDir dir;
    FileTransferEndpoint ep;
    ep.start();
    const std::string content = fttest::pattern(10);
    {
        FileManager mgr(&fttest::StatusRecorder::callback, &rec, false);
        uint32_t err = 0;
        const std::string key = ep.makeKey();
        uint16_t id = 0;
        if (upload) {
            fttest::writeFile(dir.file("small.bin"), content);
            id = mgr.sendFile(dir.path(), "small.bin", 1, err, "/");
            ep.addUpload(key);
        } else {
            id = mgr.requestFile(dir.path(), "small.bin", 1, false, false, err, "/");
            mgr.setTransferFileSize(id, content.size());
            ep.addDownload(key, content, 0);
        }
        ASSERT_NE(id, 0) << "error " << err;
        ASSERT_EQ(mgr.startTransfer(id, key, "127.0.0.1", ep.port()), 0u);
        EXPECT_EQ(rec.waitFinal(id), kComplete);
        ASSERT_TRUE(ep.waitFinished(key, fttest::kWaitMs));
        if (upload)
            EXPECT_EQ(ep.record(key).received, content);
        else
            EXPECT_EQ(fttest::readFile(dir.file("small.bin")), content);
    }
    ep.stop();
}

// Started at the given tick: an ordinary one, and one shortly before the
// 32-bit tick wraps (49.7 days of uptime), so that the minute without bytes
// runs across the wrap.
class TransferStall : public ::testing::TestWithParam<uint64_t> {};

INSTANTIATE_TEST_SUITE_P(StartTicks, TransferStall, ::testing::Values(uint64_t(50000), (uint64_t(1) << 32) - 30000),
                         [](const ::testing::TestParamInfo<uint64_t>& info) {
                             return info.param == 50000 ? std::string("Ordinary") : std::string("BeforeTheWrap");
                         });

TEST_P(TransferStall, StalledDownloadTimesOutUnderTheInjectedClock) {
    FakeTickClock clock(GetParam());
    fttest::StatusRecorder rec;
    fttest::TempDir dir;
    FileTransferEndpoint ep;
    ep.start();
    {
        FileManager mgr(&fttest::StatusRecorder::callback, &rec, false);
        uint32_t err = 0;
        uint16_t id = mgr.requestFile(dir.path(), "stall.bin", 1, false, false, err, "/");
        ASSERT_NE(id, 0);
        mgr.setTransferFileSize(id, 5000);
        const std::string key = ep.makeKey();
        FileTransferKnobs k;
        k.stallAfterKey = true;
        ep.addDownload(key, fttest::pattern(5000), 0, k);
        ASSERT_EQ(mgr.startTransfer(id, key, "127.0.0.1", ep.port()), 0u);
        ASSERT_TRUE(fttest::waitUntil([&] { return ep.record(key).connected; }, fttest::kWaitMs));
        // Hand out a few grant periods so that the loop waits on the socket.
        for (int i = 0; i < 5; ++i) {
            clock.advance(200);
            mgr.runManagerCycle();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        EXPECT_TRUE(rec.codesFor(id).empty());
        // Grant periods go on (without the once-a-second check) while the clock jumps.
        auto grantFor = [&](int ms) {
            for (int waited = 0; waited < ms && rec.codesFor(id).empty(); waited += 20) {
                mgr.bandwidthPass(200);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        };
        clock.advance(59000);
        grantFor(300);
        EXPECT_TRUE(rec.codesFor(id).empty());
        clock.advance(2000);
        grantFor(fttest::kWaitMs);
        EXPECT_EQ(rec.waitFinal(id, 100), 0x80eu);
        EXPECT_EQ(rec.codesFor(id), std::vector<uint32_t>{0x80e});
        EXPECT_FALSE(fttest::fileExists(dir.file("stall.bin.vmxpart")));
    }
    ep.stop();
}

}  // namespace

namespace {

TEST_F(TransferTest, ResumePositionIsFixedOnceTheUploadRuns) {
    fttest::writeFile(dir.file("fixed.bin"), fttest::pattern(50000, 8));
    std::string key;
    FileTransferKnobs stall;
    stall.stallAfterKey = true;
    uint16_t id = startUpload("fixed.bin", key, stall, 100);
    ASSERT_TRUE(fttest::waitUntil([&] { return ep.record(key).connected; }, fttest::kWaitMs));
    // A second start notification must not move the file under the running loop.
    EXPECT_EQ(mgr->setTransferSeekPosition(id, 0), 0x602u);
    EXPECT_EQ(mgr->startTransfer(id, key, "127.0.0.1", ep.port()), 0x602u);
    ep.releaseStalls();
    EXPECT_EQ(finalCodes(id), std::vector<uint32_t>{kComplete});
    ASSERT_TRUE(ep.waitFinished(key, fttest::kWaitMs));
    EXPECT_TRUE(ep.record(key).received == fttest::pattern(50000, 8).substr(100));
}

}  // namespace

#include <signal.h>
#include <sys/resource.h>

namespace {

// A write that fails (here: the file-size limit of the process) ends the
// download at once with its own code instead of a time-out a minute later.
TEST_F(TransferTest, WriteFailureEndsTheDownloadAtOnce) {
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto previous = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 20000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    uint16_t id = startDownload("big.bin", fttest::pattern(200000, 6));
    const uint32_t code = rec.waitFinal(id, fttest::kWaitMs);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previous);
    EXPECT_EQ(code, 0x80du);
    EXPECT_EQ(rec.codesFor(id), std::vector<uint32_t>{0x80d});
    uint32_t err = 0;
    EXPECT_LE(mgr->getTransferSeekPosition(id, err), 20000u);
}

}  // namespace

namespace {

// An upload created while the download of the same path completes must find
// the file: the download's bytes move from their partial name to the final
// one at the same moment the download leaves the manager's tables. Uploads
// are created in a tight loop across the whole completion of many short
// downloads (grants are handed out by hand, so each download takes
// milliseconds); every creation must succeed.
TEST(TransferRace, UploadCreatedWhileTheDownloadCompletesFindsTheFile) {
    fttest::StatusRecorder rec;
    fttest::TempDir dir;
    FileTransferEndpoint ep;
    ep.start();
    {
        FileManager mgr(&fttest::StatusRecorder::callback, &rec, false);
        const std::string content = fttest::pattern(3000, 21);
        std::vector<uint32_t> refusals;
        for (int round = 0; round < 60 && refusals.empty(); ++round) {
            const std::string name = "race" + std::to_string(round) + ".bin";
            uint32_t err = 0;
            uint16_t down = mgr.requestFile(dir.path(), name, 1, false, false, err, "/");
            ASSERT_NE(down, 0) << err;
            mgr.setTransferFileSize(down, content.size());
            const std::string key = ep.makeKey();
            ep.addDownload(key, content, 0);
            ASSERT_EQ(mgr.startTransfer(down, key, "127.0.0.1", ep.port()), 0u);
            bool ended = false;
            for (int spin = 0; spin < 200000 && !ended; ++spin) {
                if (spin % 64 == 0) mgr.bandwidthPass(200);
                uint32_t e = 0;
                const uint16_t up = mgr.sendFile(dir.path(), name, 1, e, "/");
                if (up == 0) {
                    // 0x803 here means the upload looked for bytes that had moved.
                    refusals.push_back(e);
                    break;
                }
                mgr.stopTransfer(up, false, 0);
                ended = mgr.getTransferStatus(down, e) == 2;
            }
            ASSERT_TRUE(ended) << "round " << round;
            ASSERT_EQ(rec.waitFinal(down, fttest::kWaitMs), 0x811u) << "round " << round;
            EXPECT_TRUE(fttest::readFile(dir.file(name)) == content) << "round " << round;
        }
        EXPECT_TRUE(refusals.empty()) << "upload creation refused with 0x" << std::hex
                                      << (refusals.empty() ? 0u : refusals[0]);
    }
    ep.stop();
}

}  // namespace

namespace {

// Callers read the transfers' state from another thread while some hang on a
// silent server (after the key), some move bytes and one is halted; then the
// manager is destroyed during the stalls: every transfer thread is woken and
// joined, nothing is reported, and the download that received nothing leaves
// no file behind.
TEST(TransferShutdown, DestroyDuringStallsWhileCallersRead) {
    fttest::StatusRecorder rec;
    fttest::TempDir dir;
    FileTransferEndpoint ep;
    ep.start();
    FileTransferKnobs stall;
    stall.stallAfterKey = true;
    FileTransferKnobs slow;
    slow.throttleBytesPerSecond = 50000;
    const std::string content = fttest::pattern(400000, 23);
    fttest::writeFile(dir.file("up.bin"), content);
    auto mgr = std::make_unique<FileManager>(&fttest::StatusRecorder::callback, &rec, true);
    std::vector<uint16_t> ids;
    std::vector<std::string> keys;
    auto start = [&](uint16_t id, bool upload, const FileTransferKnobs& k) {
        ASSERT_NE(id, 0);
        keys.push_back(ep.makeKey());
        if (upload) {
            ep.addUpload(keys.back(), k);
        } else {
            mgr->setTransferFileSize(id, content.size());
            ep.addDownload(keys.back(), content, 0, k);
        }
        ASSERT_EQ(mgr->startTransfer(id, keys.back(), "127.0.0.1", ep.port()), 0u);
        ids.push_back(id);
    };
    uint32_t err = 0;
    start(mgr->requestFile(dir.path(), "stalled.bin", 1, false, false, err, "/"), false, stall);
    start(mgr->sendFile(dir.path(), "up.bin", 1, err, "/"), true, stall);
    start(mgr->requestFile(dir.path(), "moving.bin", 2, false, false, err, "/"), false, slow);
    start(mgr->sendFile(dir.path(), "up.bin", 2, err, "/"), true, slow);
    start(mgr->requestFile(dir.path(), "halted.bin", 2, false, false, err, "/"), false, slow);
    for (const auto& key : keys) {
        ASSERT_TRUE(fttest::waitUntil([&] { return ep.record(key).connected; }, fttest::kWaitMs));
    }

    std::atomic<bool> done{false};
    std::atomic<uint64_t> reads{0};
    std::thread reader([&] {
        while (!done) {
            for (uint16_t id : ids) {
                uint32_t e = 0;
                mgr->getTransferStatus(id, e);
                mgr->getTransferSeekPosition(id, e);
                mgr->getTransferCurrentSpeed(id, e);
                mgr->getTransferRunTime(id, e);
                mgr->getConnectionTransferStats(2, e);
                mgr->sumTransferStats(0, e);
            }
            ++reads;
            std::this_thread::yield();
        }
    });
    // A halt with deletion of a transfer that moves bytes, as the server's
    // status notification ends it.
    ASSERT_TRUE(fttest::waitUntil([&] { return mgr->getTransferSeekPosition(ids[4], err) > 0; }, fttest::kWaitMs));
    EXPECT_EQ(mgr->setTransferHaltRequested(ids[4], true), 0u);
    EXPECT_EQ(mgr->stopTransfer(ids[4], false, 0), 0u);
    EXPECT_FALSE(fttest::fileExists(dir.file("halted.bin.vmxpart")));
    EXPECT_TRUE(fttest::waitUntil([&] { return reads.load() > 10; }, fttest::kWaitMs));

    done = true;
    reader.join();
    mgr.reset();
    EXPECT_TRUE(rec.events().empty());
    EXPECT_FALSE(fttest::fileExists(dir.file("stalled.bin.vmxpart")));
    EXPECT_FALSE(fttest::fileExists(dir.file("stalled.bin")));
    EXPECT_TRUE(fttest::readFile(dir.file("up.bin")) == content);
    ep.stop();
}

}  // namespace

namespace {

// The server's start notification (which sets the resume position) and a
// local cancel arrive on different threads for the same upload: the seek
// either happens before the stop or is refused, and never touches the file
// the stop is closing.
TEST(TransferRace, SeekPositionAgainstAStopOnAnotherThread) {
    fttest::StatusRecorder rec;
    fttest::TempDir dir;
    FileManager mgr(&fttest::StatusRecorder::callback, &rec, false);
    fttest::writeFile(dir.file("seek.bin"), fttest::pattern(100, 2));
    for (int round = 0; round < 100; ++round) {
        uint32_t err = 0;
        const uint16_t id = mgr.sendFile(dir.path(), "seek.bin", 1, err, "/");
        ASSERT_NE(id, 0) << err;
        std::atomic<bool> go{false};
        uint32_t seekResult = 0xFFFFFFFFu;
        std::thread notifier([&] {
            while (!go) std::this_thread::yield();
            seekResult = mgr.setTransferSeekPosition(id, 40);
        });
        go = true;
        EXPECT_EQ(mgr.stopTransfer(id, false, 0x812), 0u);
        notifier.join();
        EXPECT_TRUE(seekResult == 0 || seekResult == 0x602u || seekResult == 0x805u) << std::hex << seekResult;
    }
    EXPECT_EQ(mgr.activeTransferCount(), 0u);
}

}  // namespace

namespace {

// A server that announces a file smaller than the part already on disk: the
// download can never complete, so it ends at once with 0x809 and writes
// nothing; the user's part stays as it was.
TEST_F(TransferTest, ResumeBeyondTheAnnouncedSizeKeepsTheLocalFile) {
    const std::string have = fttest::pattern(5000, 31);
    fttest::writeFile(dir.file("more.bin"), have);
    uint16_t id = startDownload("more.bin", fttest::pattern(3000, 31), {}, false, true);
    ASSERT_NE(id, 0);
    EXPECT_EQ(finalCodes(id), std::vector<uint32_t>{0x809});
    EXPECT_TRUE(fttest::readFile(dir.file("more.bin")) == have);
    EXPECT_FALSE(fttest::fileExists(dir.file("more.bin.vmxpart")));
}

}  // namespace

namespace {

// The user halts a download with deletion, but its last byte arrives before
// the server acts on the halt: the file is complete, reported complete, and
// kept; only an unfinished file is deleted by a halt.
TEST_F(TransferTest, HaltWithDeleteKeepsADownloadThatCompletedFirst) {
    FileTransferKnobs held;
    held.stallAfterKey = true;
    const std::string content = fttest::pattern(40000, 27);
    uint16_t id = startDownload("done.bin", content, held);
    ASSERT_NE(id, 0);
    ASSERT_EQ(mgr->setTransferHaltRequested(id, true), 0u);
    ep.releaseStalls();
    EXPECT_EQ(finalCodes(id), std::vector<uint32_t>{kComplete});
    EXPECT_TRUE(fttest::readFile(dir.file("done.bin")) == content);
    // The server's status for the halt comes too late to change anything.
    EXPECT_EQ(mgr->stopTransfer(id, false, 0), 0x805u);
    EXPECT_TRUE(fttest::fileExists(dir.file("done.bin")));
}

}  // namespace
