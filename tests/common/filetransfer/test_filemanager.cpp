// Registration, lookup, retirement, statistics and the local-file rules of
// the file manager, without any network (the manager thread is stepped by
// hand under an injected clock).

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "common/filetransfer/filemanager.h"
#include "common/time/customtime.h"
#include "ftfixture.h"

using fttest::StatusRecorder;
using fttest::TempDir;

namespace {

// Fixture holding one manager, its event recorder, a temporary folder and a hand-driven clock.
// Members are destroyed in reverse order, so the manager goes first, while the recorder its
// callback points at and the folder it works in still exist. Keep mgr declared last.
class FileManagerTest : public ::testing::Test {
protected:
    // The tick count starts at 100000 and moves only through advance(), so a test that passes 60
    // seconds ends at exactly 160000, however long it really ran.
    FakeTickClock clock{100000};
    StatusRecorder rec;
    TempDir dir;
    std::unique_ptr<FileManager> mgr = std::make_unique<FileManager>(&StatusRecorder::callback, &rec, false);

    // Registers a download under the temporary folder and returns its id, or 0 when the manager
    // refused it. The transfer is only registered: nothing connects until startTransfer is called.
    uint16_t download(const std::string& name, bool overwrite = false, bool resume = false, uint32_t* errOut = nullptr,
                      uint64_t handler = 1) {
        // A value that is neither success (0) nor an error code expected here, so a call that
        // forgot to write err would fail the caller's check.
        uint32_t err = 0xFFFF;
        uint16_t id = mgr->requestFile(dir.path(), name, handler, overwrite, resume, err, "/");
        if (errOut != nullptr) *errOut = err;
        return id;
    }
    // The sending counterpart of download(), with the same id and error conventions. The local
    // file normally has to be written first, since the manager takes the size from it.
    uint16_t upload(const std::string& name, uint32_t* errOut = nullptr, uint64_t handler = 1) {
        uint32_t err = 0xFFFF;
        uint16_t id = mgr->sendFile(dir.path(), name, handler, err, "/");
        if (errOut != nullptr) *errOut = err;
        return id;
    }
    // Passes one second of the injected clock and runs the manager's cycle.
    void passSecond() {
        // The clock has to move before the cycle runs, otherwise the cycle would still see the
        // previous second.
        clock.advance(1000);
        mgr->runManagerCycle();
    }
};

TEST_F(FileManagerTest, RefusesNamesThatAreNotPlain) {
    // The explicit length 3 keeps the embedded NUL. Built from the bare literal, the string would
    // end at "a", which is a perfectly plain name, and the case would test nothing.
    const std::string names[] = {"", "a/b", "a\\b", std::string("a\0b", 3), "\\"};
    for (const auto& name : names) {
        uint32_t err = 0;
        EXPECT_EQ(upload(name, &err), 0);
        EXPECT_EQ(err, 0x800u) << "upload of " << name;
    }
    // "a/b" is absent here because a download name may carry a folder part. "dir/" is refused
    // since nothing follows its last slash, which leaves an empty file name.
    const std::string downloads[] = {"", "a\\b", std::string("x\0", 2), "dir/"};
    for (const auto& name : downloads) {
        uint32_t err = 0;
        EXPECT_EQ(download(name, false, false, &err), 0);
        EXPECT_EQ(err, 0x800u) << "download of " << name;
    }
    EXPECT_EQ(mgr->activeTransferCount(), 0u);
}

TEST_F(FileManagerTest, ServerFolderPartNeverLeavesTheDownloadFolder) {
    TempDir outside;
    // The download folder sits one level inside the temporary folder, so a name that climbs out by
    // one step lands in dir, where the test can look for it.
    const std::string base = dir.path() + "/inner";
    ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((base + "/sub").c_str(), 0700), 0);
    // Here the folder part is at fault, which gives 0x806, while a bad last part gives 0x800. The
    // folder sub really exists, so "sub/../../evil.txt" would resolve on disk to evil.txt in dir
    // if it were opened. The length 16 counts the NUL after "sub" and the text behind it.
    const std::string hostile[] = {"../evil.txt", "sub/../../evil.txt", "/tmp/evil.txt", "..\\evil/evil.txt",
                                   std::string("sub\0/../evil.txt", 16)};
    for (const auto& name : hostile) {
        uint32_t err = 0;
        EXPECT_EQ(mgr->requestFile(base, name, 1, false, false, err, "/"), 0) << name;
        EXPECT_EQ(err, 0x806u) << name;
    }
    EXPECT_FALSE(fttest::fileExists(dir.path() + "/evil.txt"));
    EXPECT_FALSE(fttest::fileExists(dir.path() + "/evil.txt.vmxpart"));
    // A listed name whose last part names a folder ("..": the one above the
    // download folder) is no file to download.
    for (const std::string name : {"..", ".", "sub/..", "sub/."}) {
        uint32_t err = 0;
        EXPECT_EQ(mgr->requestFile(base, name, 1, false, false, err, "/"), 0) << name;
        EXPECT_EQ(err, 0x800u) << name;
        // Allowing overwrite must not open a way round the name check.
        EXPECT_EQ(mgr->requestFile(base, name, 1, true, false, err, "/"), 0) << name;
    }
    EXPECT_EQ(mgr->activeTransferCount(), 0u);

    // Starts at 1 so that the later check for 0 proves that a successful request clears the error.
    uint32_t err = 1;
    uint16_t id = mgr->requestFile(base, "sub/ok.txt", 1, false, false, err, "/");
    ASSERT_NE(id, 0);
    EXPECT_EQ(err, 0u);
    // The folder part of the name moves into the path: "sub/ok.txt" under base is reported as path
    // base/sub and name ok.txt. The partial file already exists at registration, before any
    // transfer has started.
    EXPECT_EQ(mgr->getTransferFilePath(id, err), base + "/sub");
    EXPECT_EQ(mgr->getTransferFileName(id, err), "ok.txt");
    EXPECT_TRUE(fttest::fileExists(base + "/sub/ok.txt.vmxpart"));
}

TEST_F(FileManagerTest, DownloadModesAndTheUsersExistingFile) {
    const std::string path = dir.file("have.txt");
    fttest::writeFile(path, "precious");

    uint32_t err = 0;
    // Both flags: refused before the disk is touched, even for a folder that does not exist.
    EXPECT_EQ(mgr->requestFile("/nonexistent/folder", "x", 1, true, true, err, "/"), 0);
    EXPECT_EQ(err, 0x808u);
    // Neither flag and the file exists.
    EXPECT_EQ(download("have.txt", false, false, &err), 0);
    EXPECT_EQ(err, 0x802u);
    // Resume of a missing file.
    EXPECT_EQ(download("missing.txt", false, true, &err), 0);
    EXPECT_EQ(err, 0x803u);
    // Overwrite: the existing file stays as it was while the download runs
    // and after it was cancelled; only a complete download replaces it.
    uint16_t id = download("have.txt", true, false, &err);
    ASSERT_NE(id, 0);
    EXPECT_EQ(fttest::readFile(path), "precious");
    EXPECT_EQ(mgr->stopTransfer(id, false, 0x812), 0u);
    EXPECT_EQ(fttest::readFile(path), "precious");
    // Stopped before its first byte, it leaves only an empty partial file
    // (the mark that the file is to be replaced; see PartialDownloadRemovalRules).
    EXPECT_EQ(fttest::readFile(path + ".vmxpart"), "");
    // Comparing the whole list also proves that the stop was reported exactly once.
    EXPECT_EQ(rec.codesFor(id), std::vector<uint32_t>{0x812});
}

TEST_F(FileManagerTest, ResumeStartsAtTheLocalLength) {
    fttest::writeFile(dir.file("part.bin"), std::string(1000, 'x'));
    uint32_t err = 0;
    uint16_t id = download("part.bin", false, true, &err);
    ASSERT_NE(id, 0);
    // The 1000 bytes on disk become the offset to continue from. The full size is still unknown,
    // because only setTransferFileSize supplies it, so it reads 0.
    EXPECT_EQ(mgr->getTransferSeekPosition(id, err), 1000u);
    EXPECT_EQ(mgr->getTransferFileSize(id, err), 0u);
    auto totals = mgr->sumTransferStats(1, err);
    EXPECT_EQ(totals.first, 1000u);  // counted as received before the first byte arrives
    EXPECT_EQ(totals.second, 0u);
}

TEST_F(FileManagerTest, OneWriterPerPathComparedAsBytes) {
    uint32_t err = 0;
    uint16_t first = download("a.txt", false, false, &err);
    ASSERT_NE(first, 0);
    // The overwrite flag permits replacing a finished file, not joining a running transfer. While
    // the first download is live, its path is taken.
    EXPECT_EQ(download("a.txt", true, false, &err), 0);
    EXPECT_EQ(err, 0x80au);
    uint16_t other = download("A.TXT", false, false, &err);
    EXPECT_NE(other, 0);
    mgr->stopTransfer(first, false, 0x812);
    // Works again without either flag: the stop freed the path and removed the empty partial file,
    // and a.txt itself was never created.
    EXPECT_NE(download("a.txt", false, false, &err), 0);
}

TEST_F(FileManagerTest, UploadOfAFileBeingDownloadedTakesTheDownloadsSize) {
    uint32_t err = 0;
    uint16_t down = download("grow.bin", false, false, &err);
    ASSERT_NE(down, 0);
    // The file is still arriving, so its length on disk says nothing about its final size. Until
    // the download has been told its size, the upload has none to announce and is refused.
    EXPECT_EQ(upload("grow.bin", &err), 0);
    EXPECT_EQ(err, 0x809u);
    ASSERT_EQ(mgr->setTransferFileSize(down, 5000), 0u);
    uint16_t up = upload("grow.bin", &err);
    ASSERT_NE(up, 0);
    // The upload reports 5000 although not one byte has arrived yet: the size comes from the
    // download's entry, not from the disk.
    EXPECT_EQ(mgr->getTransferFileSize(up, err), 5000u);
}

TEST_F(FileManagerTest, NewDownloadResetsTheUploadsOfItsPath) {
    fttest::writeFile(dir.file("shared.bin"), "0123456789");
    uint32_t err = 0;
    uint16_t u1 = upload("shared.bin", &err);
    uint16_t u2 = upload("shared.bin", &err);
    ASSERT_NE(u1, 0);
    ASSERT_NE(u2, 0);
    // Two uploads may share a path, but a download that will replace the file ends them both with
    // 0x816. They are retired (status 2) and not erased, and only the download remains in the
    // active count.
    uint16_t d = download("shared.bin", true, false, &err);
    ASSERT_NE(d, 0);
    EXPECT_EQ(rec.codesFor(u1), std::vector<uint32_t>{0x816});
    EXPECT_EQ(rec.codesFor(u2), std::vector<uint32_t>{0x816});
    EXPECT_EQ(mgr->getTransferStatus(u1, err), 2u);
    EXPECT_EQ(fttest::readFile(dir.file("shared.bin")), "0123456789");
    EXPECT_EQ(mgr->activeTransferCount(), 1u);
}

TEST_F(FileManagerTest, IdAllocationWrapsSkipsUsedIdsAndFailsWhenFull) {
    uint16_t out = 0;
    // The search begins after the last id given out and wraps past 65535 to 1. Id 0 is skipped
    // because requestFile and sendFile return it for a refusal.
    EXPECT_TRUE(FileManager::allocateTransferID(0, [](uint16_t) { return false; }, out));
    EXPECT_EQ(out, 1);
    EXPECT_TRUE(FileManager::allocateTransferID(65535, [](uint16_t) { return false; }, out));
    EXPECT_EQ(out, 1);
    EXPECT_TRUE(FileManager::allocateTransferID(65535, [](uint16_t id) { return id == 1; }, out));
    EXPECT_EQ(out, 2);
    EXPECT_TRUE(FileManager::allocateTransferID(5, [](uint16_t id) { return id == 6 || id == 7; }, out));
    EXPECT_EQ(out, 8);
    // Only 3 is free and the search starts at 10, so it has to run up to 65535, wrap to 1 and go
    // on to 3, nearly a full circle.
    EXPECT_TRUE(FileManager::allocateTransferID(9, [](uint16_t id) { return id != 3; }, out));
    EXPECT_EQ(out, 3);
    // A marker value: when every id is taken, the call returns false and must leave the output
    // untouched.
    out = 77;
    EXPECT_FALSE(FileManager::allocateTransferID(9, [](uint16_t) { return true; }, out));
    EXPECT_EQ(out, 77);

    fttest::writeFile(dir.file("f"), "x");
    uint32_t err = 0;
    EXPECT_EQ(upload("f", &err), 1);
    EXPECT_EQ(upload("f", &err), 2);
}

TEST_F(FileManagerTest, EveryOperationOnAnUnknownIdGives805) {
    uint32_t err = 0;
    // 0 is the refusal value and 4711 was never handed out in this test. Both have to be treated
    // alike.
    for (uint16_t id : {uint16_t(0), uint16_t(4711)}) {
        EXPECT_EQ(mgr->stopTransfer(id, false, 0x812), 0x805u);
        EXPECT_EQ(mgr->startTransfer(id, std::string(32, 'k'), "127.0.0.1", 1), 0x805u);
        EXPECT_EQ(mgr->setServerTransferID(id, 3), 0x805u);
        EXPECT_EQ(mgr->setTransferSeekPosition(id, 0), 0x805u);
        EXPECT_EQ(mgr->setTransferFileSize(id, 1), 0x805u);
        EXPECT_EQ(mgr->setTransferHaltRequested(id, true), 0x805u);
        EXPECT_EQ(mgr->removeTransfer(id, ""), 0x805u);
        // Each query is wrapped so that the loop can reset err before it runs. Without the reset,
        // the 0x805 left by one query would hide another that never sets it.
        std::vector<std::function<void()>> queries = {
            [&] { EXPECT_EQ(mgr->getTransferFileName(id, err), ""); },
            [&] { EXPECT_EQ(mgr->getTransferFilePath(id, err), ""); },
            [&] { EXPECT_EQ(mgr->getTransferFileSize(id, err), 0u); },
            [&] { EXPECT_EQ(mgr->getTransferSeekPosition(id, err), 0u); },
            [&] { EXPECT_EQ(mgr->getTransferOwnerValue(id, err), 0); },
            [&] { EXPECT_EQ(mgr->getServerTransferID(id, err), 0); },
            [&] { EXPECT_FALSE(mgr->isTransferSender(id, err)); },
            [&] { EXPECT_EQ(mgr->getTransferStatus(id, err), 0u); },
            [&] { EXPECT_EQ(mgr->getTransferCurrentSpeed(id, err), 0.0f); },
            [&] { EXPECT_EQ(mgr->getTransferAverageSpeed(id, err), 0.0f); },
            [&] { EXPECT_EQ(mgr->getTransferRunTime(id, err), 0u); },
        };
        for (auto& q : queries) {
            err = 0;
            q();
            EXPECT_EQ(err, 0x805u);
        }
    }
}

TEST_F(FileManagerTest, SettersRefuseASecondValueAndBadSeekPositions) {
    fttest::writeFile(dir.file("up.bin"), std::string(1000, 'u'));
    uint32_t err = 0;
    uint16_t up = upload("up.bin", &err);
    uint16_t down = download("down.bin");
    ASSERT_NE(up, 0);
    ASSERT_NE(down, 0);
    EXPECT_EQ(mgr->setServerTransferID(up, 9), 0u);
    // The first value wins: the second call is refused with 0x602 and the stored 9 survives. The
    // file size follows the same rule, with 50 kept over 60.
    EXPECT_EQ(mgr->setServerTransferID(up, 10), 0x602u);
    EXPECT_EQ(mgr->getServerTransferID(up, err), 9);
    EXPECT_EQ(mgr->setTransferFileSize(down, 50), 0u);
    EXPECT_EQ(mgr->setTransferFileSize(down, 60), 0x602u);
    EXPECT_EQ(mgr->getTransferFileSize(down, err), 50u);

    // For the 1000-byte upload, the end of the file is a valid position (1000, nothing left to
    // send) and one past it is not. A download refuses even 0, since its position comes from the
    // local length.
    EXPECT_EQ(mgr->setTransferSeekPosition(up, 1001), 0x809u);
    EXPECT_EQ(mgr->setTransferSeekPosition(down, 0), 0x809u);
    EXPECT_EQ(mgr->setTransferSeekPosition(up, 1000), 0u);
    EXPECT_EQ(mgr->getTransferSeekPosition(up, err), 1000u);
}

TEST_F(FileManagerTest, SeekPositionsBeyondTwoGiB) {
    const std::string path = dir.file("big.bin");
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    const off_t size = off_t(3) << 30;
    // Extending the file by its length alone writes no data, so 3 GiB costs almost no space where
    // sparse files are supported. Where the call fails, the descriptor is closed and the test is
    // skipped, not failed.
    if (::ftruncate(fd, size) != 0) {
        ::close(fd);
        GTEST_SKIP() << "no sparse files here";
    }
    ::close(fd);
    uint32_t err = 0;
    uint16_t up = upload("big.bin", &err);
    ASSERT_NE(up, 0);
    EXPECT_EQ(mgr->getTransferFileSize(up, err), uint64_t(size));
    // 5 * 2^29 is 2684354560, above the signed 32-bit maximum of 2147483647, so a position
    // squeezed through an int anywhere on the way would come back changed.
    const uint64_t pos = (uint64_t(5) << 29);  // 2.5 GiB
    EXPECT_EQ(mgr->setTransferSeekPosition(up, pos), 0u);
    EXPECT_EQ(mgr->getTransferSeekPosition(up, err), pos);
}

TEST_F(FileManagerTest, StopReportsOnceAndCodeZeroReportsNothing) {
    fttest::writeFile(dir.file("u"), "data");
    uint16_t a = upload("u");
    uint16_t b = upload("u");
    EXPECT_EQ(mgr->stopTransfer(a, false, 0x812), 0u);
    // The first stop retired the transfer, so the second finds no active one and reports nothing.
    // That is why the list for this id holds a single code.
    EXPECT_EQ(mgr->stopTransfer(a, false, 0x812), 0x805u);
    EXPECT_EQ(mgr->stopTransfer(b, false, 0), 0u);
    EXPECT_EQ(rec.codesFor(a), std::vector<uint32_t>{0x812});
    EXPECT_TRUE(rec.codesFor(b).empty());
    // An upload never removes its local file, even when asked to.
    uint16_t c = upload("u");
    mgr->stopTransfer(c, true, 0x812);
    EXPECT_EQ(fttest::readFile(dir.file("u")), "data");
}

TEST_F(FileManagerTest, PartialDownloadRemovalRules) {
    uint32_t err = 0;
    // Stopped before any byte: the partial file goes, without a delete request.
    uint16_t a = download("a.bin");
    ASSERT_TRUE(fttest::fileExists(dir.file("a.bin.vmxpart")));
    mgr->stopTransfer(a, false, 0x812);
    EXPECT_FALSE(fttest::fileExists(dir.file("a.bin.vmxpart")));
    EXPECT_FALSE(fttest::fileExists(dir.file("a.bin")));

    // A resumed download halted with deletion and then stopped with code 0
    // (the server's status) removes the file and reports nothing itself.
    fttest::writeFile(dir.file("r.bin"), "half");
    uint16_t r = download("r.bin", false, true, &err);
    ASSERT_NE(r, 0);
    // The true flag is the wish to delete, and it is remembered with the transfer: the stop below
    // passes false, and the file still goes. A resumed download has r.bin itself as its target,
    // not a .vmxpart file.
    EXPECT_EQ(mgr->setTransferHaltRequested(r, true), 0u);
    EXPECT_EQ(mgr->stopTransfer(r, false, 0), 0u);
    EXPECT_FALSE(fttest::fileExists(dir.file("r.bin")));
    EXPECT_TRUE(rec.codesFor(r).empty());

    // An Overwrite download stopped before any byte keeps its empty partial
    // file beside the file it is to replace (it marks the choice); with a
    // delete request, or with nothing to replace, it goes.
    fttest::writeFile(dir.file("o.bin"), "users");
    uint16_t o = download("o.bin", true);
    ASSERT_NE(o, 0);
    mgr->stopTransfer(o, false, 0x812);
    EXPECT_TRUE(fttest::fileExists(dir.file("o.bin.vmxpart")));
    EXPECT_EQ(fttest::readFile(dir.file("o.bin.vmxpart")), "");
    EXPECT_EQ(fttest::readFile(dir.file("o.bin")), "users");
    // The partial file left by the stopped download does not block a new overwrite request for the
    // same path.
    uint16_t od = download("o.bin", true);
    ASSERT_NE(od, 0);
    mgr->stopTransfer(od, true, 0x812);
    EXPECT_FALSE(fttest::fileExists(dir.file("o.bin.vmxpart")));
    EXPECT_EQ(fttest::readFile(dir.file("o.bin")), "users");
    // Overwrite was allowed but new.bin does not exist, so there is no choice to mark and the
    // empty partial file is removed as for a plain download.
    uint16_t on = download("new.bin", true);
    ASSERT_NE(on, 0);
    mgr->stopTransfer(on, false, 0x812);
    EXPECT_FALSE(fttest::fileExists(dir.file("new.bin.vmxpart")));
    EXPECT_FALSE(fttest::fileExists(dir.file("new.bin")));

    // A resumed download stopped without deletion keeps the user's part.
    fttest::writeFile(dir.file("k.bin"), "kept");
    uint16_t k = download("k.bin", false, true, &err);
    mgr->stopTransfer(k, false, 0x812);
    EXPECT_EQ(fttest::readFile(dir.file("k.bin")), "kept");
}

TEST_F(FileManagerTest, PartialFileIsGoneBeforeThePathIsFreeAgain) {
    // The moment the old transfer leaves the tables a new download of the same
    // path may start; its fresh partial file must not be removed afterwards.
    uint16_t a = download("same.bin");
    ASSERT_NE(a, 0);
    mgr->stopTransfer(a, false, 0x812);
    // No manager cycle runs between the stop and this request, so the old partial file has to be
    // removed inside stopTransfer itself. A removal put off until later would hit the file created
    // here.
    uint16_t b = download("same.bin");
    ASSERT_NE(b, 0);
    EXPECT_TRUE(fttest::fileExists(dir.file("same.bin.vmxpart")));
}

TEST_F(FileManagerTest, FinishedTransfersStayReadableForThirtySeconds) {
    fttest::writeFile(dir.file("f"), "abc");
    uint16_t id = upload("f");
    ASSERT_NE(id, 0);
    mgr->stopTransfer(id, false, 0x812);
    uint32_t err = 1;
    // The size is still answered after the stop: queries also find retired transfers, while the
    // steering calls below see only active ones.
    EXPECT_EQ(mgr->getTransferFileSize(id, err), 3u);
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(mgr->getTransferStatus(id, err), 2u);
    // Steering a finished transfer is refused.
    EXPECT_EQ(mgr->setServerTransferID(id, 5), 0x805u);
    EXPECT_EQ(mgr->startTransfer(id, std::string(32, 'k'), "127.0.0.1", 9), 0x805u);
    EXPECT_EQ(mgr->removeTransfer(id, ""), 0x805u);

    // Retirement happened at tick 100000, so this loop ends at 129000. The steps below reach
    // 129999, where the entry is still held, and then 130000, where the full 30 seconds are over
    // and it is dropped.
    for (int s = 0; s < 29; ++s) passSecond();  // 29 s after retirement
    EXPECT_EQ(mgr->getTransferFileSize(id, err), 3u);
    EXPECT_EQ(err, 0u);
    clock.advance(999);  // within the second: no tick yet
    mgr->runManagerCycle();
    EXPECT_EQ(mgr->retiredTransferCount(), 1u);
    clock.advance(1);  // 30 s
    mgr->runManagerCycle();
    EXPECT_EQ(mgr->retiredTransferCount(), 0u);
    mgr->getTransferFileSize(id, err);
    EXPECT_EQ(err, 0x805u);
}

TEST_F(FileManagerTest, UnstartedTransferTimesOutAfterSixtySeconds) {
    uint16_t id = download("never.bin");
    ASSERT_NE(id, 0);
    // Fifty-nine seconds must pass without any event. The sixtieth cycle, at tick 160000, then
    // reports 0x80e, removes the empty partial file and retires the transfer.
    for (int s = 0; s < 59; ++s) passSecond();
    EXPECT_TRUE(rec.codesFor(id).empty());
    passSecond();
    EXPECT_EQ(rec.codesFor(id), std::vector<uint32_t>{0x80e});
    EXPECT_FALSE(fttest::fileExists(dir.file("never.bin.vmxpart")));
    uint32_t err = 0;
    EXPECT_EQ(mgr->getTransferStatus(id, err), 2u);
}

// Time passes within one cycle (a report's receiver is busy, the machine is
// loaded): the second of two transfers timing out together is retired a
// little after the cycle's clock reading, and its end must stay readable
// like the first's, or whoever handles its report cannot look it up.
TEST_F(FileManagerTest, TransferRetiredLaterThanTheCyclesClockStaysReadable) {
    const uint16_t first = download("first.bin");
    const uint16_t second = download("second.bin");
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    for (int s = 0; s < 59; ++s) passSecond();
    // Each recorded event moves the clock by 3 ticks in the middle of the cycle. The cycle reads
    // 160000, and after the first report the second transfer is retired at a later tick than that
    // reading. An age taken as reading minus stamp in unsigned arithmetic would wrap to a huge
    // number and drop the entry at once.
    rec.onEvent = [this] { clock.advance(3); };
    passSecond();
    // The hook is removed so that the checks and the remaining seconds run on an undisturbed
    // clock.
    rec.onEvent = nullptr;
    EXPECT_EQ(rec.codesFor(first), std::vector<uint32_t>{0x80e});
    EXPECT_EQ(rec.codesFor(second), std::vector<uint32_t>{0x80e});
    EXPECT_EQ(mgr->retiredTransferCount(), 2u);
    for (uint16_t id : {first, second}) {
        uint32_t err = 1;
        EXPECT_EQ(mgr->getTransferStatus(id, err), 2u) << id;
        EXPECT_EQ(err, 0u) << id;
    }
    // Being stamped late must not keep an entry forever: 31 more seconds cover the 30-second
    // period for both transfers.
    for (int s = 0; s < 31; ++s) passSecond();
    EXPECT_EQ(mgr->retiredTransferCount(), 0u);
}

TEST_F(FileManagerTest, StatisticsPerConnection) {
    uint32_t err = 1;
    // An unknown connection is no error, unlike an unknown transfer id: it simply has zero totals
    // and err is cleared.
    EXPECT_EQ(mgr->getConnectionTransferStats(7, err), std::make_pair(uint64_t(0), uint64_t(0)));
    EXPECT_EQ(err, 0u);
    EXPECT_EQ(mgr->sumTransferStats(7, err), std::make_pair(uint64_t(0), uint64_t(0)));

    fttest::writeFile(dir.file("r1"), std::string(400, 'a'));
    fttest::writeFile(dir.file("u1"), std::string(10, 'b'));
    uint16_t down = download("r1", false, true, &err, 2);
    uint16_t up = upload("u1", &err, 2);
    ASSERT_EQ(mgr->setTransferSeekPosition(up, 6), 0u);
    fttest::writeFile(dir.file("r3"), std::string(50, 'c'));
    download("r3", false, true, &err, 3);
    // The pair is received, then sent. Connection 2 has 400 bytes already present from its resumed
    // download and 6 from the upload's seek position. Passing 0 sums over all connections: 400 +
    // 50 received and 6 sent.
    EXPECT_EQ(mgr->sumTransferStats(2, err), std::make_pair(uint64_t(400), uint64_t(6)));
    EXPECT_EQ(mgr->sumTransferStats(0, err), std::make_pair(uint64_t(450), uint64_t(6)));
    // Finished transfers keep counting in the totals, once.
    mgr->stopTransfer(down, false, 0x812);
    mgr->stopTransfer(up, false, 0x812);
    EXPECT_EQ(mgr->removeTransfer(down, ""), 0x805u);
    EXPECT_EQ(mgr->sumTransferStats(2, err), std::make_pair(uint64_t(400), uint64_t(6)));
    // These figures stay at zero because no transfer was started: the resumed length and the seek
    // position count in the sums above, but not as connection traffic.
    EXPECT_EQ(mgr->getConnectionTransferStats(2, err), std::make_pair(uint64_t(0), uint64_t(0)));
}

TEST_F(FileManagerTest, DestroyingTheManagerCancelsSilently) {
    fttest::writeFile(dir.file("f"), "abc");
    uint16_t a = upload("f");
    uint16_t b = download("g");
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    // Runs the destructor while both transfers are still active. It must clean up the partial file
    // yet call nobody back, and mgr is null from here on.
    mgr.reset();
    EXPECT_TRUE(rec.events().empty());
    EXPECT_FALSE(fttest::fileExists(dir.file("g.vmxpart")));
}

}  // namespace
