/*
 * Drives the sound device manager from both ends and checks what comes out in between. A test puts
 * backend libraries into a temporary program folder, preloads them to get at their shared state,
 * fills in devices, formats and error codes, and then starts the manager, which loads the same
 * libraries. From there it opens and closes devices as a client would and fires the stored
 * callbacks as a backend would. Results are read from return codes, the manager's records, the
 * backend's call counters, the fakes and the recorded log. Replaced global allocation functions
 * let two tests count allocations on the callback path.
 */
#include "client/clientlib/sound/devices/sounddevicemanager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <thread>

#include "client/clientlib/sound/devices/soundbackendinterface.h"
#include "sounddevicefakes.h"
#include "testfolder.h"

// Counts the allocations of the calling thread while it is asked to.
namespace {
// Both are per thread, so allocations of other threads running at the same time do not disturb a
// count.
thread_local bool t_countAllocations = false;
thread_local size_t t_allocations = 0;
}  // namespace

// Replaces the global allocation function. The library's default array form calls this one, so
// vectors, strings and plain arrays are counted as well. A size of 0 is raised to 1, because
// malloc(0) may return null, which would be taken for lack of memory.
__attribute__((noinline)) void* operator new(std::size_t size) {
    if (t_countAllocations) ++t_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
// Out of line, so that the compiler does not pair the free below with the
// new-expression it is inlined into.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
// The sized form has to be replaced together with the plain one, so that memory from malloc goes
// back through free on either path.
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Appends to the list the backend reports. Setting deviceCount to 0 first starts a new list, which
// is how tests take a device away. In modes, bit 1 stands for playback and bit 2 for capture, so 3
// is a device for both. Texts too long for their field are cut and stay terminated. There must be
// a free slot left.
void addDevice(TestBackendState* s, const char* id, const char* name, uint32_t modes) {
    auto& d = s->devices[s->deviceCount++];
    std::snprintf(d.id, sizeof(d.id), "%s", id);
    std::snprintf(d.name, sizeof(d.name), "%s", name);
    d.modes = modes;
}
// Index 0 is the playback default and 1 the capture default. The ID need not belong to a listed
// device.
void setDefault(TestBackendState* s, int index, const char* id) {
    std::snprintf(s->defaultId[index], sizeof(s->defaultId[index]), "%s", id);
}
std::vector<std::string> idsOf(const std::list<SoundDeviceEntry>& list) {
    std::vector<std::string> ids;
    for (const auto& e : list) ids.push_back(e.deviceId);
    return ids;
}
// Entries from callCount on are left out, as they hold no call.
std::vector<std::string> callsOf(TestBackendState* s) {
    std::vector<std::string> calls;
    for (int i = 0; i < s->callCount; ++i) calls.push_back(s->calls[i]);
    return calls;
}

// The manager gets pointers to the fakes, so it is declared after them and is destroyed before
// them. It is built by start() and not by the constructor, which gives a test time to fill the
// folder and the backend state.
struct Fixture : ::testing::Test {
    LogRecorder log;
    FakePlaybackManager playback;
    FakeCaptureManager capture;
    FakeLibrary library;
    TestProgramFolder folder;
    std::unique_ptr<SoundDeviceManager> manager;
    void start() { manager = std::make_unique<SoundDeviceManager>(&capture, &playback, &library, folder.base()); }
    // Ends the manager while the fakes, the recorder and the folder are all still there, since its
    // destruction finalizes the loaded backends.
    void TearDown() override { manager.reset(); }
};

// ---------------------------------------------------------------- loading

TEST_F(Fixture, FolderScanLoadsOnlyProperlyNamedWorkingBackends) {
    // One usable backend among files that each fail in another way. A leading underscore, an empty
    // name, other letter case and an extra suffix keep a file from becoming a mode; the remaining
    // files have a proper name but are turned down while loading.
    folder.addTestBackend("testbackend_alpha", "alpha_linux_amd64.so");
    folder.addTestBackend("testbackend_alpha_twin", "twin_linux_amd64.so");
    folder.addTestBackend("testbackend_beta", "_old_beta_linux_amd64.so");
    folder.addTestBackend("testbackend_beta", "_linux_amd64.so");
    folder.addTestBackend("testbackend_beta", "beta_LINUX_AMD64.so");
    folder.addTestBackend("testbackend_beta", "beta_linux_amd64.so.txt");
    folder.addTestBackend("testbackend_nowait", "nowait_linux_amd64.so");
    folder.addTestBackend("testbackend_v2", "version2_linux_amd64.so");
    folder.addTestBackend("testbackend_custom", "custom_linux_amd64.so");
    folder.addText("junk_linux_amd64.so", "not a shared object");
    // The state must be filled before start(), because the manager loads the backends while it is
    // being constructed.
    auto* alpha = folder.preload("alpha_linux_amd64.so");
    auto* twin = folder.preload("twin_linux_amd64.so");
    auto* v2 = folder.preload("version2_linux_amd64.so");
    ASSERT_TRUE(alpha && twin && v2);
    addDevice(alpha, "a1", "Alpha One", 3);
    addDevice(twin, "t1", "Twin One", 3);
    addDevice(v2, "v1", "V One", 3);
    alpha->isSupportedResult = 1;  // still used
    start();

    EXPECT_EQ(manager->getModeList(0), std::list<std::string>{"alpha"});
    EXPECT_EQ(alpha->initializeCalls, 1);
    // Turned down before initialize, so a refused backend has nothing to finalize.
    EXPECT_EQ(twin->initializeCalls, 0);
    EXPECT_EQ(v2->initializeCalls, 0);
    EXPECT_EQ(log.count("Load Library failed with errorno ", soundlog::INFO), 1);
    EXPECT_EQ(log.count("Could not load \"vmxsoundbackend_waitForClosedDevices\" from backend dynamic library",
                        soundlog::ERROR),
              1);
    EXPECT_EQ(log.count("custom is an protected backend name. Library not loaded.", soundlog::WARNING), 1);
    EXPECT_EQ(log.count("sound backend alpha is already loaded", soundlog::WARNING), 1);
    EXPECT_EQ(log.count(folder.path("alpha_linux_amd64.so") + " reports no support", soundlog::DEBUG), 1);
    // Only one line comes from the file that is no library, and it is no error.
    int errors = 0;
    // Lower numbers are more severe, so this counts ERROR and CRITICAL. The one expected error is
    // the missing function of the nowait backend.
    for (const auto& l : log.lines())
        if (l.level <= soundlog::ERROR) ++errors;
    EXPECT_EQ(errors, 1);
    // Finalizing belongs to the manager's destruction, so the count is read after the reset. The
    // later reset in TearDown finds an empty pointer and does nothing.
    manager.reset();
    EXPECT_EQ(alpha->finalizeCalls, 1);
}

TEST_F(Fixture, MissingOrEmptyFolderLeavesTheManagerWithoutModes) {
    {
        // The block ends this manager before start() builds the next one on the same fakes.
        SoundDeviceManager none(&capture, &playback, &library, folder.base() + "nowhere/");
        EXPECT_TRUE(none.getModeList(0).empty());
        // An empty mode name asks for the default mode. Without any backend there is none, and the
        // answer is an empty list.
        EXPECT_TRUE(none.getDeviceList(0, "").empty());
        EXPECT_TRUE(none.getDefaultDevice(1, "").empty());
    }
    EXPECT_EQ(log.count("Could not find soundbackends folder. No sound backends loaded", soundlog::WARNING), 1);
    // This folder had no backend added to it, which gives another warning than the missing folder
    // above.
    start();
    EXPECT_EQ(log.count("Did not load any sound backends. No (usable) dynamic libraries found.", soundlog::WARNING), 1);
}

// The folder handed on as the backends' base: beside the executable in a
// build folder, <prefix>/lib/vmxclient/ for an installed <prefix>/bin/.
TEST(BackendBaseFolder, BesideFirstThenTheInstalledLayout) {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char made[] = "/tmp/vmx_basefolder_XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::filesystem::path root(made);
    const std::string bin = (root / "bin").string();
    const std::string lib = (root / "lib/vmxclient/").string();
    // The tree grows by one folder per step, and the same question is asked after each. The order
    // matters: the installed layout can win only until bin gets a soundbackends folder of its own.
    std::filesystem::create_directories(bin);
    EXPECT_EQ(SoundDeviceManager::backendBaseFolder(bin), bin + "/") << "neither: the folder itself";
    std::filesystem::create_directories(root / "lib/vmxclient");
    // The input may end in a slash or not; the result has exactly one at its end in both cases.
    EXPECT_EQ(SoundDeviceManager::backendBaseFolder(bin + "/"), bin + "/") << "an installed folder without backends";
    std::filesystem::create_directories(root / "lib/vmxclient/soundbackends");
    EXPECT_EQ(SoundDeviceManager::backendBaseFolder(bin), lib);
    std::filesystem::create_directories(root / "bin/soundbackends");
    EXPECT_EQ(SoundDeviceManager::backendBaseFolder(bin + "/"), bin + "/") << "beside the executable wins";
    std::filesystem::remove_all(root);
}

TEST_F(Fixture, DeviceTablesDefaultsAndModes) {
    folder.addTestBackend("testbackend_alpha", "alpha_linux_amd64.so");
    folder.addTestBackend("testbackend_beta", "beta_linux_amd64.so");
    auto* alpha = folder.preload("alpha_linux_amd64.so");
    auto* beta = folder.preload("beta_linux_amd64.so");
    // With modes 3, 1 and 2 the first device belongs in both direction lists, and the others in
    // one each.
    addDevice(alpha, "both", "Both", 3);
    addDevice(alpha, "out", "Out", 1);
    addDevice(alpha, "in", "In", 2);
    setDefault(alpha, 0, "out");
    setDefault(alpha, 1, "both");
    addDevice(beta, "b", "B", 1);
    setDefault(beta, 0, "hidden-default");  // not listed; beta keeps a default entry
    start();

    EXPECT_EQ(idsOf(manager->getDeviceList(0, "alpha")), (std::vector<std::string>{"both", "out"}));
    EXPECT_EQ(idsOf(manager->getDeviceList(1, "alpha")), (std::vector<std::string>{"both", "in"}));
    EXPECT_EQ(manager->getDefaultDevice(0, "alpha").deviceId, "out");
    EXPECT_EQ(manager->getDefaultDevice(1, "alpha").deviceId, "both");
    EXPECT_EQ(idsOf(manager->getDeviceList(0, "beta")), std::vector<std::string>{"b"});
    // The backend names a default that it does not list, so the entry is made up from the ID:
    // "Default " followed by "hidden-default" serves as its name.
    EXPECT_EQ(manager->getDefaultDevice(0, "beta"), (SoundDeviceEntry{"Default hidden-default", "hidden-default"}));
    // Equal priorities: the name first in order is the default mode.
    EXPECT_EQ(manager->getDefaultModeLocked(0), "alpha");
    // The empty name resolves to alpha here, the default mode for playback at this point.
    EXPECT_EQ(manager->getDeviceList(0, ""), manager->getDeviceList(0, "alpha"));
    // A custom device makes "custom" the default mode (priority -1).
    ASSERT_EQ(manager->registerCustomDevice("c", "C", 48000, 0x40000000, 48000, 0x3), 0u);
    EXPECT_EQ(manager->getDefaultModeLocked(1), "custom");
    // The mode list stays in name order although custom is now the default; priority matters for
    // the choice of the default alone.
    EXPECT_EQ(manager->getModeList(1), (std::list<std::string>{"alpha", "beta", "custom"}));
    // A bad direction is reported (never at a level that ends the process) and answered empty.
    log.clear();
    // Directions are 0 and 1, so 2 is the first value out of range.
    EXPECT_TRUE(manager->getDeviceList(2, "alpha").empty());
    EXPECT_EQ(log.count("playOrCap == SoundDeviceManager::MODE_PLAYBACK", soundlog::ERROR), 1);
}

TEST_F(Fixture, LowPriorityBackendStaysDefaultOverCustom) {
    folder.addTestBackend("testbackend_lowprio", "zeta_linux_amd64.so");
    auto* zeta = folder.preload("zeta_linux_amd64.so");
    addDevice(zeta, "z", "Z", 3);
    start();
    // Unlike in the test above, registering a custom device does not take over the default here,
    // as this backend's own priority wins against that of the custom mode.
    ASSERT_EQ(manager->registerCustomDevice("c", "C", 48000, 0x40000000, 0, 0), 0u);
    EXPECT_EQ(manager->getDefaultModeLocked(0), "zeta");
}

TEST_F(Fixture, EventFromABackendThreadWhileLoadingWaitsForTheLoadToFinish) {
    // "evented" sends a default change from a thread of its own while the
    // manager still registers it; "zbeta" is loaded after it. The DSP locks the
    // event takes walk the backend list, which is only whole once loading ends.
    folder.addTestBackend("testbackend_evented", "evented_linux_amd64.so");
    folder.addTestBackend("testbackend_beta", "zbeta_linux_amd64.so");
    auto* evented = folder.preload("evented_linux_amd64.so");
    auto* beta = folder.preload("zbeta_linux_amd64.so");
    ASSERT_TRUE(evented && beta);
    addDevice(evented, "first", "First", 1);
    addDevice(evented, "late", "Late", 1);
    setDefault(evented, 0, "first");
    // Event 1 is a default change and value 1 means playback. The fields are set before start()
    // because the backend sends the event during its own registration.
    evented->threadEvent = 1;
    std::snprintf(evented->threadEventId, sizeof(evented->threadEventId), "late");
    evented->threadEventValue = 1;
    addDevice(beta, "b", "B", 1);
    start();

    bool handled = false;
    // At most 2000 rounds of 5 ms, so about 10 seconds until the test gives up.
    for (int i = 0; i < 2000 && !handled; ++i) {  // a bound against a hang, not a speed check
        for (const auto& change : library.changes()) handled = handled || change.first == "evented";
        if (!handled) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(handled);
    EXPECT_EQ(manager->getDefaultDevice(0, "evented").deviceId, "late");
    ASSERT_GT(evented->firstLockAtNs, 0);
    // Both times are recorded by the backends. The first lock on evented coming no earlier than
    // the initialization of zbeta shows that the event was held back.
    EXPECT_GE(evented->firstLockAtNs, beta->initializedAtNs) << "the event ran before every backend was loaded";
    // Equal counts on both backends mean that each lock was released again, also on the backend
    // the event did not concern.
    EXPECT_EQ(beta->lockCalls, beta->unlockCalls);
    EXPECT_EQ(evented->lockCalls, evented->unlockCalls);
}

// ---------------------------------------------------------------- opening

struct OpenFixture : Fixture {
    TestBackendState* alpha = nullptr;
    // One device per kind: spk plays, mic records and duo does both. Defaults and devices are set
    // ahead of start(), so the manager sees them from the beginning.
    void SetUp() override {
        folder.addTestBackend("testbackend_alpha", "alpha_linux_amd64.so");
        alpha = folder.preload("alpha_linux_amd64.so");
        addDevice(alpha, "spk", "Speaker", 1);
        addDevice(alpha, "mic", "Mic", 2);
        addDevice(alpha, "duo", "Duo", 3);
        setDefault(alpha, 0, "spk");
        setDefault(alpha, 1, "mic");
        start();
    }
    // The open runs under the backends' DSP lock, which the local object holds until the function
    // returns. An empty id asks for the default device and makes the connection follow it.
    uint32_t openPlayback(uintptr_t connection, const std::string& id) {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        return manager->openPlaybackDevice(nullptr, nullptr, fakeConnection(connection), "alpha", id);
    }
    // The wait follows the close under the same lock, so a test that reads the backend's calls
    // afterwards does so after both steps.
    uint32_t closePlayback(uintptr_t connection) {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        uint32_t r = manager->closePlaybackDevice(fakeConnection(connection));
        manager->waitForClosedDevices();
        return r;
    }
};

TEST_F(OpenFixture, FormatChecksOfTheOpen) {
    // The first four fields are what the backend reports for the opened stream, the rest is what
    // must follow. storedChannels is compared for accepted streams only.
    struct Case {
        uint32_t channels, mask, bits, rate;
        uint32_t result;
        const char* logged;  // fragment, or null
        uint32_t storedChannels;
    };
    // The number of mask bits has to equal the channel count. Mask 0x4 has one bit for two
    // channels and is replaced by the default for two, so the open succeeds. Mask 0x3 has two bits
    // for three channels and is refused instead. Zero channels, 12 bits and rates of 10 or 0 are
    // refused as well, while 24 bits at 44100 pass.
    const Case cases[] = {
        {2, 0x4, 16, 48000, 0, "channel mask and channel count mismatch.  4 vs 2. Fixed by setting default for 2 channel(s)", 2},
        {3, 0x7, 16, 48000, 0, nullptr, 3},
        {3, 0x3, 16, 48000, 0x918, "channel mask and channel count mismatch. 3 vs 3", 0},
        {0, 0x0, 16, 48000, 0x913, ". channels == 0", 0},
        {2, 0x3, 12, 48000, 0x907, "unsupported bits per sample 12", 0},
        {2, 0x3, 24, 44100, 0, nullptr, 2},
        {2, 0x3, 16, 10, 0x907, "unsupported sample rate 10", 0},
        {2, 0x3, 16, 0, 0x907, "unsupported sample rate 0", 0},
    };
    for (const Case& c : cases) {
        // Lines of the previous case would spoil the count of exactly one below.
        log.clear();
        alpha->openChannels = c.channels;
        alpha->openMask = c.mask;
        alpha->openBits = c.bits;
        alpha->openRate = c.rate;
        // The counter runs on through all cases, as accepted ones close their stream too, so each
        // case compares with its own starting value.
        const int closesBefore = alpha->closeCalls;
        EXPECT_EQ(openPlayback(1, "spk"), c.result) << c.channels << "/" << c.mask << "/" << c.bits;
        if (c.logged) {
            EXPECT_EQ(log.count(c.logged), 1) << c.logged;
        }
        auto record = manager->findRecord("alpha", "spk");
        ASSERT_TRUE(record);
        if (c.result == 0) {
            ASSERT_TRUE(record->m_Info[0].m_Open);
            EXPECT_EQ(record->m_Info[0].m_Instance->m_Channels, c.storedChannels);
            // The next case needs a closed device. With the stream still open, the next request
            // would share it and the new format would not be looked at.
            EXPECT_EQ(closePlayback(1), 0u);
        } else {
            EXPECT_FALSE(record->m_Info[0].m_Open);
            EXPECT_EQ(alpha->closeCalls, closesBefore + 1) << "refused stream is closed in the backend";
            // The format is known only after the backend opened the stream, so a refusal has to
            // undo that open and must leave no connection registered.
            EXPECT_TRUE(playback.connections.empty());
        }
    }
}

TEST_F(OpenFixture, ContextsAreUniqueAndReusedOnlyAfterRelease) {
    EXPECT_EQ(openPlayback(1, "spk"), 0u);
    // Contexts are counted up from 1 over both directions. Closing the first stream does not bring
    // 1 back at once: the next open gets 3, so a late callback that still carries 1 cannot match
    // the new stream.
    EXPECT_EQ(alpha->lastContext, 1u);
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        EXPECT_EQ(manager->openCaptureDevice(nullptr, nullptr, fakeConnection(2), 0, 0, "alpha", "mic"), 0u);
    }
    EXPECT_EQ(alpha->lastContext, 2u);
    EXPECT_EQ(closePlayback(1), 0u);
    EXPECT_EQ(openPlayback(1, "spk"), 0u);
    EXPECT_EQ(alpha->lastContext, 3u);
    // Busy: the context goes back.
    alpha->busyOpens = 1;
    EXPECT_EQ(openPlayback(3, "duo"), 0x916u);
    // At this point mic holds 2 and spk holds 3, 1 was released, and 4 came back from the busy
    // open. From the top of the range the counter gives 0xFFFFFFFF, passes over 0 to 1, then finds
    // 2 and 3 taken and gives 4.
    manager->setNextContextForTest(0xFFFFFFFFu);
    EXPECT_EQ(manager->getUniqueContext(), 0xFFFFFFFFu);
    EXPECT_EQ(manager->getUniqueContext(), 1u) << "wraps to 1, which was released";
    EXPECT_EQ(manager->getUniqueContext(), 4u) << "skips the contexts in use";
}

TEST_F(OpenFixture, SharedDeviceOpensOnceAndClosesWithItsLastUser) {
    EXPECT_EQ(openPlayback(1, ""), 0u);  // follows the default
    EXPECT_EQ(openPlayback(2, "spk"), 0u);
    // Two connections on one device share a single stream, so the backend sees one open and one
    // start.
    EXPECT_EQ(alpha->openCalls, 1);
    EXPECT_EQ(alpha->startCalls, 1);
    // Both connections are on spk, but the one that gave no ID follows the default and moves with
    // it, while the one that named spk stays.
    EXPECT_TRUE(playback.connections[fakeConnection(1)].followsDefault);
    EXPECT_FALSE(playback.connections[fakeConnection(2)].followsDefault);
    EXPECT_EQ(closePlayback(1), 0u);
    EXPECT_EQ(alpha->closeCalls, 0);
    EXPECT_EQ(closePlayback(2), 0u);
    // The complete list of calls: the second open and the first close left no trace in the
    // backend, and stop comes before close.
    EXPECT_EQ(callsOf(alpha), (std::vector<std::string>{"open 1 spk 1", "start 1 spk 1", "stop 1 spk 1", "close 1 spk 1"}));
    EXPECT_FALSE(manager->findRecord("alpha", "spk")->m_Info[0].m_Open);
}

TEST_F(OpenFixture, RequestsThatNameNothingUsable) {
    EXPECT_EQ(openPlayback(1, "nope"), 0x911u);  // alpha lists no such device and accepts none
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        // An unknown mode gives the same code as an unknown device in a known mode.
        EXPECT_EQ(manager->openPlaybackDevice(nullptr, nullptr, fakeConnection(1), "other", ""), 0x911u);
        // The device exists but lacks the wanted direction. The code depends on the direction
        // asked for, 0x907 for playback and 0x906 for capture.
        EXPECT_EQ(manager->openPlaybackDevice(nullptr, nullptr, fakeConnection(1), "alpha", "mic"), 0x907u);
        EXPECT_EQ(manager->openCaptureDevice(nullptr, nullptr, fakeConnection(1), 0, 0, "alpha", "spk"), 0x906u);
    }
    // The playback manager refuses the connection after the stream was opened, and its code is
    // what the caller gets.
    playback.addResult = 0x908;
    EXPECT_EQ(openPlayback(1, "spk"), 0x908u);
    // A total of one close also shows that the requests above failed before any stream was opened.
    EXPECT_EQ(alpha->closeCalls, 1) << "opened for the refused connection, closed again";
    alpha->openResult = 5;
    playback.addResult = 0;
    EXPECT_EQ(openPlayback(1, "spk"), 0x907u);
    // The logged line joins the library's file name with the backend's own text for code 5.
    EXPECT_EQ(log.count("alpha_linux_amd64.so error: test error 5", soundlog::ERROR), 1);
}

TEST_F(OpenFixture, CaptureGetsAtMostTwoChannelsAndEchoPairsWithPlayback) {
    // Six channels with six mask bits are a valid format, so the reduction to two does not come
    // from the mismatch handling.
    alpha->openChannels = 6;
    alpha->openMask = 0x3f;
    // The format and context the backend reports for the echo stream. They have to be in place
    // before the playback open below, which makes the pairing.
    alpha->aecChannels = 2;
    alpha->aecBits = 16;
    alpha->aecRate = 48000;
    alpha->aecContext = 99;
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        ASSERT_EQ(manager->openCaptureDevice(nullptr, nullptr, fakeConnection(1), 0, 0, "alpha", "duo"), 0u);
    }
    EXPECT_EQ(capture.connections[fakeConnection(1)].channels, 2u);
    alpha->openChannels = 2;
    alpha->openMask = 3;
    ASSERT_EQ(openPlayback(1, "duo"), 0u);
    auto record = manager->findRecord("alpha", "duo");
    // Nothing asked for the pairing by name: opening the playback side of duo while its capture
    // side is open was enough.
    ASSERT_TRUE(record->m_EchoState);
    EXPECT_EQ(record->m_EchoState->m_Context, 99u);
    EXPECT_STREQ(alpha->lastAecPlayback, "duo");
    // Closing playback ends the pairing first.
    EXPECT_EQ(closePlayback(1), 0u);
    EXPECT_FALSE(record->m_EchoState);
    // The empty ID is how the backend is told that the pairing has ended.
    EXPECT_STREQ(alpha->lastAecPlayback, "");
    // An echo format no converter reads is refused, without a converter assertion.
    log.clear();
    // The capture side of duo is still open here, so the echo format is the reason for the
    // refusal. The failed attempt must leave no echo state behind.
    alpha->aecBits = 12;
    EXPECT_EQ(manager->setEchoDevice("alpha", "duo", "duo"), 1u);
    EXPECT_FALSE(record->m_EchoState);
    EXPECT_EQ(log.count("Assertion"), 0);
    // Echo for the custom mode never reaches a backend.
    const int aec = alpha->aecCalls;
    // Returns success without a backend call, which the unchanged counter proves.
    EXPECT_EQ(manager->associateEchoDevice("custom", "x", "y", record), 0u);
    EXPECT_EQ(alpha->aecCalls, aec);
}

TEST_F(OpenFixture, PlaybackCallbackForAClosedDirectionDeliversNothing) {
    std::vector<int16_t> buffer(960);
    // 480 stereo frames need the 960 samples of the buffer. Context 1 is what the first open will
    // hand out, so the same block is turned down before the open and served after it.
    SoundDataBlock block{1, 0, buffer.data(), 480};
    EXPECT_EQ(alpha->callbacks.onPlaybackData(alpha->callbacks.context, "spk", &block), 0u);
    // The mixer was not asked either, so a callback without a stream does not use up any audio.
    EXPECT_TRUE(playback.requests.empty());
    ASSERT_EQ(openPlayback(1, "spk"), 0u);
    EXPECT_EQ(alpha->callbacks.onPlaybackData(alpha->callbacks.context, "spk", &block), 480u);
    EXPECT_EQ(playback.requests.size(), 1u);
    // The device is open, but the context belongs to no stream of it. Returning 0 frames keeps
    // callbacks of an earlier stream away from the current one.
    block.m_Context = 2;
    EXPECT_EQ(alpha->callbacks.onPlaybackData(alpha->callbacks.context, "spk", &block), 0u);
}

// The audio thread asks for every period: handing a data callback on to the
// manager must not cost an allocation each time, whatever the ID's length.
TEST_F(OpenFixture, ForwardingADataCallbackAllocatesNothing) {
    // With 42 characters the ID exceeds the 15 that libstdc++ stores inside a std::string, so a
    // temporary string per callback would show up as an allocation. No listed device has this ID,
    // so the calls end without reaching a stream.
    const char* const longId = "alsa_output.pci-0000_00_1f.3.analog-stereo";
    std::vector<int16_t> buffer(960);
    SoundDataBlock block{1, 0, buffer.data(), 480};
    // the first callback of a thread may make room for its texts
    alpha->callbacks.onPlaybackData(alpha->callbacks.context, longId, &block);
    alpha->callbacks.onCaptureData(alpha->callbacks.context, longId, &block, nullptr);
    // Reset after the first calls, so the room made for the texts is not part of the count.
    t_allocations = 0;
    t_countAllocations = true;
    for (int i = 0; i < 10; ++i) {
        alpha->callbacks.onPlaybackData(alpha->callbacks.context, longId, &block);
        alpha->callbacks.onCaptureData(alpha->callbacks.context, longId, &block, nullptr);
    }
    // Counting stops before the check, because the test framework may allocate on its own.
    t_countAllocations = false;
    EXPECT_EQ(t_allocations, 0u);
}

namespace {
// Checks the texts each forwarded callback brings, without allocating.
struct ForwardedTextsOwner : SoundBackendNotifyInterface {
    // Runs while allocations are counted, so it gathers its verdict in a flag instead of using a
    // test macro. Once seen is false it stays false, so one wrong callback among many is still
    // noticed. Comparing with a character pointer creates no temporary string.
    void onDeviceEvent(const std::string& backendName, uint32_t event, const std::string& deviceId,
                       int32_t value) override {
        seen = seen && backendName == "alpha" && event == 4 && deviceId == kLongId && value == 2;
        ++events;
    }
    uint32_t onPlaybackData(const std::string&, const std::string&, SoundDataBlock*) override { return 0; }
    void onCaptureData(const std::string&, const std::string&, const SoundDataBlock*,
                       const SoundDataBlock*) override {}
    void onBackendLogMessage(const std::string& backendName, const std::string& text, const std::string& message,
                             int32_t level) override {
        // With nullText set, the backend passed a null pointer as text, which must arrive as an
        // empty string.
        seen = seen && backendName == "alpha" && text == (nullText ? "" : kLongText) && message == kLongMessage &&
               level == 3;
        ++logLines;
    }
    static constexpr const char* kLongId = "alsa_output.pci-0000_00_1f.3.analog-stereo";
    static constexpr const char* kLongText = "a backend's text longer than a short string";
    static constexpr const char* kLongMessage = "and its message, longer than a short string too";
    bool seen = true;
    bool nullText = false;
    int events = 0;
    int logLines = 0;
};
}  // namespace

// The device-event and log callbacks come from the backend's threads too:
// their forwarding allocates nothing either, whatever the texts' length.
// (The manager's own handling of them may log; that is not the forwarding.)
TEST(SoundBackendInterfaceForwarding, DeviceEventsAndLogLinesAllocateNothing) {
    // Declared before the backend object, which gets its address, so it is destroyed after that
    // object. No manager takes part here, so the count covers the forwarding alone.
    ForwardedTextsOwner owner;
    TestProgramFolder folder;
    folder.addTestBackend("testbackend_alpha", "alpha_linux_amd64.so");
    TestBackendState* state = folder.preload("alpha_linux_amd64.so");
    ASSERT_TRUE(state);
    SoundBackendInterface backend(folder.path("alpha_linux_amd64.so"), &owner);
    ASSERT_TRUE(backend.initialize());
    // A copy of the function table the backend was given, together with the context value that
    // each call has to pass back.
    const SoundBackendCallbacks cb = state->callbacks;
    // the first callback of a thread may make room for its texts
    cb.onDeviceEvent(cb.context, 4, ForwardedTextsOwner::kLongId, 2);
    cb.onLogMessage(cb.context, ForwardedTextsOwner::kLongText, ForwardedTextsOwner::kLongMessage, 3);
    t_allocations = 0;
    t_countAllocations = true;
    for (int i = 0; i < 10; ++i) {
        cb.onDeviceEvent(cb.context, 4, ForwardedTextsOwner::kLongId, 2);
        cb.onLogMessage(cb.context, ForwardedTextsOwner::kLongText, ForwardedTextsOwner::kLongMessage, 3);
    }
    t_countAllocations = false;
    EXPECT_EQ(t_allocations, 0u);
    // Changed after counting has ended and ahead of the call with a null text, because the owner
    // compares against this flag.
    owner.nullText = true;
    cb.onLogMessage(cb.context, nullptr, ForwardedTextsOwner::kLongMessage, 3);
    EXPECT_TRUE(owner.seen);
    // One first call and ten counted ones make 11 events. The log callback adds the call with the
    // null text and gets to 12.
    EXPECT_EQ(owner.events, 11);
    EXPECT_EQ(owner.logLines, 12);
    backend.finalize();
}

TEST_F(OpenFixture, CallbacksRunningWhileTheirDeviceClosesAndReopens) {
    // The test backend's DSP lock shuts nobody out, so its "audio threads"
    // below really run while the device closes: each callback must finish on
    // the stream state it copied, never on state that a close released.
    alpha->openRate = 44100;  // playback through the resampler and the 24-bit converter
    alpha->openBits = 24;
    alpha->aecChannels = 2;
    alpha->aecBits = 16;
    alpha->aecRate = 48000;
    alpha->aecContext = 99;
    // Both start at 0, a value the manager does not hand out, so callbacks before the first open
    // match no stream.
    std::atomic<uint32_t> playContext{0}, captureContext{0};
    std::atomic<uint64_t> pulls{0}, pushes{0}, served{0};
    std::atomic<bool> done{false};
    std::thread player([&] {
        // 441 frames of two channels at three bytes each, 2646 bytes. At 44100 Hz that is 10 ms.
        std::vector<uint8_t> out(441 * 2 * 3);
        while (!done) {
            SoundDataBlock block{playContext.load(), 0, out.data(), 441};
            // The context is read afresh in each round and may be out of date by the time the call
            // looks at it. The manager then has to answer 0; a full 441 counts as served.
            if (alpha->callbacks.onPlaybackData(alpha->callbacks.context, "spk", &block) == 441) ++served;
            ++pulls;
        }
    });
    std::thread recorder([&] {
        std::vector<uint8_t> in(441 * 2 * 3, 0x11);
        // Echo data is 16-bit stereo at 48000 Hz, so the same 10 ms take 480 frames. The block
        // below carries 99, the context set for the echo stream above.
        std::vector<int16_t> echo(480 * 2, 5);
        while (!done) {
            SoundDataBlock block{captureContext.load(), 0, in.data(), 441};
            SoundDataBlock echoBlock{99, 0, echo.data(), 480};
            alpha->callbacks.onCaptureData(alpha->callbacks.context, "mic", &block, &echoBlock);
            ++pushes;
        }
    });
    // Until each callback thread has made two more calls (so one of them saw
    // the context just published); the bound only stops a hang.
    auto overlap = [&] {
        // A call may already be under way with the old context when these values are read, and it
        // accounts for the first step up. The second step then belongs to a call that started
        // later and read the new context.
        const uint64_t p = pulls, q = pushes;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((pulls < p + 2 || pushes < q + 2) && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    };
    const int cycles = 40;
    size_t queued = 0;
    for (int i = 0; i < cycles; ++i) {
        ASSERT_EQ(openPlayback(1, "spk"), 0u);
        // Published after the open returned, and until then the player goes on with the context of
        // the closed stream. The overlap that follows gives it time for a call with the new one.
        playContext = alpha->lastContext;
        {
            SoundDeviceManager::BackendDSPLock dsp(manager.get());
            ASSERT_EQ(manager->openCaptureDevice(nullptr, nullptr, fakeConnection(1), 0, 0, "alpha", "mic"), 0u);
        }
        captureContext = alpha->lastContext;
        overlap();
        // Takes the echo pairing away and puts it back while the recorder keeps sending echo
        // blocks, so the echo state is replaced under running callbacks.
        EXPECT_EQ(manager->setEchoDevice("alpha", "mic", ""), 0u);
        overlap();
        EXPECT_EQ(manager->setEchoDevice("alpha", "mic", "spk"), 0u);
        overlap();
        {
            SoundDeviceManager::BackendDSPLock dsp(manager.get());
            // Capture closes first and playback is still running, so the callbacks of one
            // direction go on through the close of the other.
            EXPECT_EQ(manager->closeCaptureDevice(fakeConnection(1)), 0u);
        }
        overlap();
        EXPECT_EQ(closePlayback(1), 0u);
        std::lock_guard<std::mutex> guard(capture.lock);  // keeps the queue short
        queued += capture.blocks.size();
        capture.blocks.clear();
    }
    // The threads leave their loops on this flag, so it has to be set before the joins. The totals
    // are read after the joins, when they no longer change.
    done = true;
    player.join();
    recorder.join();
    // Each cycle waits for a playback call with a fresh context, so at least one full delivery per
    // cycle is due. The same reasoning gives at least one queued capture block per cycle.
    EXPECT_GE(served.load(), uint64_t(cycles));
    EXPECT_GE(queued, size_t(cycles));
    EXPECT_FALSE(manager->findRecord("alpha", "spk")->m_Info[0].m_Open);
    EXPECT_FALSE(manager->findRecord("alpha", "mic")->m_Info[1].m_Open);
}

TEST_F(OpenFixture, BackendLogLinesKeepTheirLevelButNeverEndTheProcess) {
    // A null text is allowed, and the line still goes to the channel named after the backend.
    alpha->callbacks.onLogMessage(alpha->callbacks.context, nullptr, "hello", 3);
    alpha->callbacks.onLogMessage(alpha->callbacks.context, "x", "too high", 9);
    alpha->callbacks.onLogMessage(alpha->callbacks.context, "x", "critical", 0);
    alpha->callbacks.onLogMessage(alpha->callbacks.context, "x", "too low", -1);
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].channel, "alpha");
    EXPECT_EQ(lines[0].level, 3);
    // Level 3 came through unchanged, while 9 and -1 lie outside the known levels and both turn
    // into CRITICAL, the level that 0 already has.
    EXPECT_EQ(lines[1].level, soundlog::CRITICAL);
    EXPECT_EQ(lines[2].level, soundlog::CRITICAL);
    EXPECT_EQ(lines[3].level, soundlog::CRITICAL);
}

// ---------------------------------------------------------------- device changes

TEST_F(OpenFixture, UnplugAndReplugAnOpenPlaybackDevice) {
    ASSERT_EQ(openPlayback(1, "spk"), 0u);
    // The notification comes after every lock is released: asking for the
    // device list from inside it would otherwise never return.
    library.onListChanged = [this] { manager->getDeviceList(0, "alpha"); };
    // The backend's list is rewritten before the event is sent, so that list and event agree when
    // the manager handles it. For event 4, value 2 reports a removal and value 1 an arrival.
    alpha->deviceCount = 0;
    addDevice(alpha, "mic", "Mic", 2);
    addDevice(alpha, "duo", "Duo", 3);
    alpha->callbacks.onDeviceEvent(alpha->callbacks.context, 4, "spk", 2);
    // The device record is gone, but the connection stays registered with the playback fake. That
    // entry is what allows the reopen further down.
    EXPECT_FALSE(manager->findRecord("alpha", "spk"));
    EXPECT_EQ(library.callList(), std::vector<std::string>{"lost"});
    // A single notification with index 0, as spk has no capture side.
    EXPECT_EQ(library.changes(), (std::vector<std::pair<std::string, int>>{{"alpha", 0}}));
    EXPECT_EQ(log.count("Device removed", soundlog::INFO), 1);

    addDevice(alpha, "spk", "Speaker", 1);
    alpha->callbacks.onDeviceEvent(alpha->callbacks.context, 4, "spk", 1);
    auto record = manager->findRecord("alpha", "spk");
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->m_Info[0].m_Open) << "reopened for the connection that still uses it";
    EXPECT_EQ(library.callList(), (std::vector<std::string>{"lost", "restored"}));
    EXPECT_EQ(library.changes().size(), 2u);
    // One start from the first open and one from the reopen.
    EXPECT_EQ(alpha->startCalls, 2);
}

TEST_F(OpenFixture, RemovingADeviceOfBothDirectionsNotifiesPlaybackFirst) {
    // One event, but two notifications, because duo is in the lists of both directions.
    alpha->callbacks.onDeviceEvent(alpha->callbacks.context, 4, "duo", 4);
    EXPECT_EQ(library.changes(), (std::vector<std::pair<std::string, int>>{{"alpha", 0}, {"alpha", 1}}));
    library.hasCallback = false;
    alpha->callbacks.onDeviceEvent(alpha->callbacks.context, 4, "mic", 2);
    EXPECT_EQ(library.changes().size(), 2u) << "no callback set: nothing collected";
}

TEST_F(OpenFixture, EventsThatChangeNothing) {
    const int opens = alpha->openCalls;
    // This and the next three events each lack something: an open stream, a known device, a known
    // event code and a valid direction.
    alpha->callbacks.onDeviceEvent(alpha->callbacks.context, 4, "spk", 8);  // reopen, not open
    alpha->callbacks.onDeviceEvent(alpha->callbacks.context, 4, "ghost", 2);
    alpha->callbacks.onDeviceEvent(alpha->callbacks.context, 7, "spk", 1);
    alpha->callbacks.onDeviceEvent(alpha->callbacks.context, 1, "spk", 3);
    EXPECT_EQ(alpha->openCalls, opens);
    // Comes from the last event: a default change takes 1 for playback or 2 for capture, and 3
    // names neither.
    EXPECT_EQ(log.count("playOrCap == SoundDeviceManager::MODE_PLAYBACK", soundlog::ERROR), 1);
    EXPECT_TRUE(library.changes().empty());
    EXPECT_EQ(manager->getDefaultDevice(0, "alpha").deviceId, "spk");
}

TEST_F(OpenFixture, ReopenRequestReopensAnOpenDevice) {
    ASSERT_EQ(openPlayback(1, "spk"), 0u);
    alpha->callbacks.onDeviceEvent(alpha->callbacks.context, 4, "spk", 8);
    // The first open and the reopen make two, with one close in between. The connection gets no
    // notice of a reopen that works.
    EXPECT_EQ(alpha->openCalls, 2);
    EXPECT_EQ(alpha->closeCalls, 1);
    EXPECT_TRUE(manager->findRecord("alpha", "spk")->m_Info[0].m_Open);
    // The old stream is closed before the new open fails, so the device ends up closed and the
    // connection has to be told. The single "lost" also confirms that the earlier reopen was
    // silent.
    alpha->openResult = 3;
    alpha->callbacks.onDeviceEvent(alpha->callbacks.context, 4, "spk", 8);
    EXPECT_FALSE(manager->findRecord("alpha", "spk")->m_Info[0].m_Open);
    EXPECT_EQ(library.callList(), std::vector<std::string>{"lost"});
}

TEST_F(OpenFixture, DefaultChangeMovesFollowersAndGivesUpOnABusyDevice) {
    // Opened without an ID, so the connection follows the default; one that named spk would stay
    // there.
    ASSERT_EQ(openPlayback(1, ""), 0u);
    alpha->callbacks.onDeviceEvent(alpha->callbacks.context, 1, "duo", 1);
    EXPECT_EQ(manager->getDefaultDevice(0, "alpha").deviceId, "duo");
    EXPECT_EQ(playback.connections[fakeConnection(1)].id, "duo");
    EXPECT_FALSE(manager->findRecord("alpha", "spk")->m_Info[0].m_Open);
    EXPECT_TRUE(manager->findRecord("alpha", "duo")->m_Info[0].m_Open);
    // A follower that was moved successfully is told "restored", although nothing was reported as
    // lost before.
    EXPECT_EQ(library.callList(), std::vector<std::string>{"restored"});

    // Far more busy answers than the manager is willing to wait for, so it gives up with one
    // logged error. The old stream is closed by then, which leaves the follower without a device
    // and brings the "lost".
    alpha->busyOpens = 100;
    alpha->callbacks.onDeviceEvent(alpha->callbacks.context, 1, "spk", 1);
    EXPECT_EQ(log.count("Could not open busy device", soundlog::ERROR), 1);
    EXPECT_FALSE(manager->findRecord("alpha", "spk")->m_Info[0].m_Open);
    EXPECT_EQ(library.callList(), (std::vector<std::string>{"restored", "lost"}));
}

TEST_F(OpenFixture, LostAndRestoredCaptureDeviceTellsItsConnection) {
    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        ASSERT_EQ(manager->openCaptureDevice(nullptr, nullptr, fakeConnection(1), 0, 0, "alpha", "mic"), 0u);
    }
    alpha->deviceCount = 0;
    addDevice(alpha, "spk", "Speaker", 1);
    alpha->callbacks.onDeviceEvent(alpha->callbacks.context, 4, "mic", 2);
    // Capture connections are told in another way than playback ones: a client variable is set to
    // 0 and the update is sent at once, in this order.
    EXPECT_EQ(library.callList(), (std::vector<std::string>{"var8=0", "flush"}));
    EXPECT_EQ(library.changes(), (std::vector<std::pair<std::string, int>>{{"alpha", 1}}));
    addDevice(alpha, "mic", "Mic", 2);
    // The returning device has a new format, set before the arrival event because the reopen reads
    // it. Mask 0x40000000 has a single bit and so fits one channel.
    alpha->openChannels = 1;
    alpha->openMask = 0x40000000;
    alpha->openRate = 16000;
    alpha->callbacks.onDeviceEvent(alpha->callbacks.context, 4, "mic", 1);
    // After a successful reopen the connection is activated again. The variable is not set a
    // second time from here.
    EXPECT_EQ(library.callList(), (std::vector<std::string>{"var8=0", "flush", "activate"}));
    EXPECT_EQ(capture.connections[fakeConnection(1)].rate, 16000u) << "the capture manager learns the new format";
    EXPECT_EQ(capture.connections[fakeConnection(1)].channels, 1u);
}

// ---------------------------------------------------------------- custom devices

TEST_F(Fixture, CustomDeviceRegistrationFeedingAndTaking) {
    start();
    // The first rate and mask belong to capture, the second pair to playback. A rate of 11025 is
    // refused even though the playback half is valid.
    EXPECT_EQ(manager->registerCustomDevice("x", "X", 11025, 0x40000000, 48000, 0x3), 0x912u);
    // Zeros leave a direction out, so x has playback alone. Feeding capture data to it further
    // down is refused for that reason.
    EXPECT_EQ(manager->registerCustomDevice("x", "X", 0, 0, 48000, 0x40000000), 0u);
    // An ID can be registered once; the repeat gets a code of its own and the first registration
    // stays usable.
    EXPECT_EQ(manager->registerCustomDevice("x", "X", 0, 0, 48000, 0x40000000), 0x910u);
    int16_t samples[960] = {};
    EXPECT_EQ(manager->processCustomCaptureData("x", samples, 480), 0x909u);
    EXPECT_EQ(manager->processCustomCaptureData("nobody", samples, 480), 0x911u);

    // No connection plays on it: the mixer has no mixer for it and the buffer stays.
    playback.result = 0x905;
    std::vector<int16_t> out(960, 321);
    // Playback of x has a single mask bit, so 960 frames need 960 samples. The value 321 in each
    // of them shows whether anything was written.
    EXPECT_EQ(manager->acquireCustomPlaybackData("x", out.data(), 960), 0x905u);
    EXPECT_EQ(out, std::vector<int16_t>(960, 321));
    // Nobody talks: silence and "no data".
    playback.result = 0x917;
    EXPECT_EQ(manager->acquireCustomPlaybackData("x", out.data(), 960), 0x917u);
    // The fake fills its buffer with 12345 when it reports silence, so zeros here prove that this
    // content was thrown away.
    EXPECT_EQ(out, std::vector<int16_t>(960, 0));

    ASSERT_EQ(manager->registerCustomDevice("y", "Y", 16000, 0x3, 16000, 0x3), 0u);
    // 160 stereo frames at 16000 Hz, 10 ms, make the 320 samples that the queued block must hold.
    int16_t stereo[320] = {1, 2};
    EXPECT_EQ(manager->processCustomCaptureData("y", stereo, 160), 0u);
    ASSERT_EQ(capture.blocks.size(), 1u);
    EXPECT_EQ(capture.blocks[0]->modeName, "custom");
    EXPECT_EQ(capture.blocks[0]->samples.size(), 320u);
    playback.result = 0;
    std::vector<int16_t> resampled(320);
    // The mixer fake works at 48 kHz and this device at 16 kHz, so the 160 frames stand for 480
    // mixed ones.
    EXPECT_EQ(manager->acquireCustomPlaybackData("y", resampled.data(), 160), 0u);

    {
        SoundDeviceManager::BackendDSPLock dsp(manager.get());
        ASSERT_EQ(manager->openPlaybackDevice(nullptr, nullptr, fakeConnection(1), "custom", "x"), 0u);
    }
    // A device with an open stream cannot be unregistered. After the close the same call succeeds,
    // and a further one no longer finds the device.
    EXPECT_EQ(manager->unregisterCustomDevice("x"), 0x90fu);
    manager->closePlaybackDevice(fakeConnection(1));
    EXPECT_EQ(manager->unregisterCustomDevice("x"), 0u);
    EXPECT_EQ(manager->unregisterCustomDevice("x"), 0x911u);
    // The custom mode exists as long as it has a device: y still keeps it in the list here, and it
    // vanishes with y, which leaves no default mode.
    EXPECT_EQ(manager->getModeList(0), std::list<std::string>{"custom"});
    EXPECT_EQ(manager->unregisterCustomDevice("y"), 0u);
    EXPECT_TRUE(manager->getModeList(0).empty());
    EXPECT_EQ(manager->getDefaultModeLocked(0), "");
}

}  // namespace
