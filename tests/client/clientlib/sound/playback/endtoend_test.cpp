// Encoded voice from three senders on two connections, out of one device mixer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/clientlib/sound/playback/decode.h"
#include "client/clientlib/sound/playback/decodemanager.h"
#include "client/clientlib/sound/playback/genericplayback.h"
#include "client/clientlib/sound/playback/playbackmanager.h"
#include "client/clientlib/sound/playback/speakerchannelinfo.h"
#include "playbacktesthelpers.h"

namespace {
using namespace pbtest;

struct Stream {
    std::shared_ptr<FakeHandler> handler;
    uint16_t client;
    double hz;
    std::vector<std::vector<uint8_t>> frames;
};

std::vector<std::vector<uint8_t>> encodeTone(double hz, int count, double amplitude) {
    TestEncoder enc(4);
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < count; ++i) {
        auto pcm = sine(960, 48000, hz, amplitude, 1, i * 960);
        frames.push_back(enc.encode(pcm.data()));
    }
    return frames;
}

TEST(PlaybackEndToEnd, ThreeSendersOnTwoConnectionsAreSummedOnOneDevice) {
    LogCapture log;
    PlaybackManager manager(PlaybackHooks{}, false);
    auto a = std::make_shared<FakeHandler>(1), b = std::make_shared<FakeHandler>(2);
    for (auto& h : {a, b}) h->setDeviation(0, 0.0);
    a->addClient(11);
    a->addClient(12);
    b->addClient(21);
    PlaybackBase* playback = nullptr;
    DecodeManager* decodes = nullptr;
    ASSERT_EQ(manager.registerDevice(&playback, &decodes, a, "pulse", "dev", true), 0u);
    ASSERT_EQ(manager.registerDevice(&playback, &decodes, b, "pulse", "dev", true), 0u);
    PlaybackBase* refusedPlayback = playback;
    DecodeManager* refusedDecodes = decodes;
    EXPECT_EQ(manager.registerDevice(&refusedPlayback, &refusedDecodes, b, "pulse", "dev", true), 0x908u);
    EXPECT_EQ(refusedPlayback, nullptr);
    EXPECT_EQ(refusedDecodes, nullptr);
    // The refusal is reported as the broken expectation it is, but at ERROR:
    // a second open must not end the process.
    EXPECT_EQ(log.countAt("Assertion \"false\"", 1, "PlaybackMgr"), 1);
    EXPECT_EQ(log.countLevel(0), 0);
    EXPECT_EQ(manager.deviceMixerCount(), 1u);

    constexpr int kFrames = 40;
    std::vector<Stream> streams = {{a, 11, 220.0, encodeTone(220.0, kFrames, 5000)},
                                   {a, 12, 330.0, encodeTone(330.0, kFrames, 5000)},
                                   {b, 21, 550.0, encodeTone(550.0, kFrames, 5000)}};
    // Reference: each stream through a decoder of its own.
    std::vector<int32_t> reference;
    for (auto& s : streams) {
        Decode d(4, false, false, true);
        for (int i = 0; i < kFrames; ++i)
            d.addPacket(std::make_unique<VoicePacket>(0, i, s.client, 4, 1, s.frames[i].data(), s.frames[i].size(), 0));
        if (reference.empty()) reference.assign(kFrames * 960, 0);
        for (int i = 0; i < kFrames; ++i) {
            bool c, e, w, t;
            uint32_t n;
            int32_t ch = 1;
            auto pcm = d.decodeNext(c, e, w, t, n, ch);
            for (int k = 0; k < 960; ++k) reference[i * 960 + k] += pcm[k];
        }
    }

    const SpeakerChannelInfo stereo(0x3);
    std::vector<int16_t> output;
    std::vector<int16_t> buffer(2 * 960);
    int silentPulls = 0;
    bool voiceStarted = false;
    for (int pull = 0; pull < kFrames + 2; ++pull) {
        if (pull < kFrames) {
            for (auto& s : streams)
                decodes->addVoicePacket(s.handler->m_Id, *s.handler,
                                        std::make_unique<VoicePacket>(0, pull, s.client, 4, 1, s.frames[pull].data(),
                                                                      s.frames[pull].size(), 0));
        }
        uint32_t mask = 0;
        const uint32_t result = manager.acquirePlaybackData("pulse", "dev", stereo, buffer.data(), 960, &mask);
        ASSERT_TRUE(result == 0 || result == 0x917) << result;
        bool silent = true;
        for (int16_t v : buffer) silent &= v == 0;
        if (!voiceStarted && silent) {
            ++silentPulls;
            continue;
        }
        voiceStarted = true;
        EXPECT_EQ(mask, 0x3u);
        output.insert(output.end(), buffer.begin(), buffer.end());
        manager.getPlayback()->runPass();
    }
    // 30 ms of pre-buffer at 20 ms per buffer: two silent buffers before the voice.
    EXPECT_EQ(silentPulls, 2);
    ASSERT_GE(output.size(), static_cast<size_t>(2 * 960 * 30));
    const size_t frames = output.size() / 2;
    std::vector<int16_t> expect(frames);
    for (size_t k = 0; k < frames; ++k)
        expect[k] = static_cast<int16_t>(std::max(-32768, std::min(32767, reference[k])));
    for (size_t k = 0; k < frames; ++k) ASSERT_EQ(output[2 * k], output[2 * k + 1]) << k;  // mono on both speakers
    EXPECT_GT(correlation(output.data(), expect.data(), frames, 2, 1), 0.999);
    // Each source is present in the mix.
    for (auto& s : streams) {
        auto src = sine(static_cast<int>(frames), 48000, s.hz, 5000, 1, 0);
        double best = 0;
        for (int lag = 0; lag < 960; lag += 4)
            best = std::max(best, correlation(output.data() + 2 * lag, src.data(), frames - 960, 2, 1));
        EXPECT_GT(best, 0.3) << s.hz;
    }
    EXPECT_EQ(a->talk().size(), 2u);
    EXPECT_EQ(b->talk().size(), 1u);

    // Unknown device, then both connections leaving.
    uint32_t mask = 0;
    EXPECT_EQ(manager.acquirePlaybackData("pulse", "other", stereo, buffer.data(), 960, &mask), 0x905u);
    std::string mode, id;
    manager.unregisterDevice(a.get(), &mode, &id);
    EXPECT_EQ(mode, "pulse");
    EXPECT_EQ(id, "dev");
    EXPECT_EQ(manager.deviceMixerCount(), 1u);
    manager.unregisterDevice(b.get(), &mode, &id);
    EXPECT_EQ(manager.deviceMixerCount(), 0u);
    EXPECT_EQ(a->talk().size(), 4u);  // unregistering stops who still talked
    EXPECT_FALSE(a->countBroken());
    EXPECT_FALSE(b->countBroken());
}

std::atomic<int> g_SpeakerRenders{0};
void countSpeakerRender(uint64_t, uint16_t, short*, int, int, const unsigned int*, unsigned int*) { ++g_SpeakerRenders; }

// A device on which nothing plays is answered 0x917 with an empty fill mask
// and silence, without rendering any speaker: before the first voice and once
// the last talk is over and retired. The talk in between is rendered.
TEST(PlaybackEndToEnd, PullsWhileNothingPlaysAnswerNoDataWithoutRenderingASpeaker) {
    LogCapture log;
    PlaybackHooks hooks;
    hooks.onEditPostProcessVoiceDataEvent = countSpeakerRender;
    PlaybackManager manager(hooks, false);
    auto a = std::make_shared<FakeHandler>(1);
    a->setDeviation(0, 0.0);
    a->addClient(11);
    PlaybackBase* playback = nullptr;
    DecodeManager* decodes = nullptr;
    ASSERT_EQ(manager.registerDevice(&playback, &decodes, a, "pulse", "dev", true), 0u);
    const SpeakerChannelInfo stereo(0x3);
    std::vector<int16_t> buffer(2 * 960);
    // Idle pulls: the answer, the mask and the buffer the caller gets.
    auto expectIdle = [&](const char* when) {
        for (int pull = 0; pull < 20; ++pull) {
            std::fill(buffer.begin(), buffer.end(), int16_t(0x1234));
            uint32_t mask = 7;
            ASSERT_EQ(manager.acquirePlaybackData("pulse", "dev", stereo, buffer.data(), 960, &mask), 0x917u) << when;
            EXPECT_EQ(mask, 0u) << when;
            EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](int16_t v) { return v == 0; })) << when;
            manager.getPlayback()->runPass();
        }
    };
    g_SpeakerRenders = 0;
    expectIdle("before any voice");
    EXPECT_EQ(g_SpeakerRenders.load(), 0);

    const auto frames = encodeTone(440.0, 10, 5000);
    int voiced = 0, idleInARow = 0;
    for (int pull = 0; pull < 400 && idleInARow < 10; ++pull) {
        if (pull < static_cast<int>(frames.size()))
            decodes->addVoicePacket(a->m_Id, *a,
                                    std::make_unique<VoicePacket>(0, pull, 11, 4, 1, frames[pull].data(),
                                                                  frames[pull].size(), 0));
        uint32_t mask = 0;
        const uint32_t result = manager.acquirePlaybackData("pulse", "dev", stereo, buffer.data(), 960, &mask);
        ASSERT_TRUE(result == 0 || result == 0x917) << result;
        voiced += result == 0 ? 1 : 0;
        idleInARow = voiced > 0 && result == 0x917 && mask == 0 ? idleInARow + 1 : 0;
        manager.getPlayback()->runPass();
    }
    EXPECT_GE(voiced, 10);
    ASSERT_EQ(idleInARow, 10) << "the talk never ended";
    EXPECT_GT(g_SpeakerRenders.load(), 0);

    g_SpeakerRenders = 0;
    expectIdle("after the talk");
    EXPECT_EQ(g_SpeakerRenders.load(), 0) << "a finished speaker is still rendered";
    manager.unregisterDevice(a.get(), nullptr, nullptr);
}

TEST(PlaybackManagerRegistry, QueriesDefaultDeviceAndLoss) {
    LogCapture log;
    PlaybackManager manager(PlaybackHooks{}, false);
    auto a = std::make_shared<FakeHandler>(1), b = std::make_shared<FakeHandler>(2);
    PlaybackBase* p;
    DecodeManager* d;
    ASSERT_EQ(manager.registerDevice(&p, &d, a, "pulse", "def", true), 0u);
    ASSERT_EQ(manager.registerDevice(&p, &d, b, "pulse", "explicit", false), 0u);
    EXPECT_EQ(manager.isDeviceInUse("pulse", "def"), a.get());
    EXPECT_EQ(manager.isDeviceInUseExplicitly("pulse", "def"), nullptr);
    EXPECT_EQ(manager.isDeviceInUseExplicitly("pulse", "explicit"), b.get());
    std::string id = "untouched";
    EXPECT_EQ(manager.findDefaultDeviceUser("alsa", id), nullptr);
    EXPECT_EQ(id, "untouched");
    EXPECT_EQ(manager.findDefaultDeviceUser("pulse", id), a.get());
    EXPECT_EQ(id, "def");
    uint32_t isDefault = 7;
    EXPECT_EQ(manager.getCurrentDeviceName(b.get(), id, &isDefault), 0u);
    EXPECT_EQ(id, "explicit");
    EXPECT_EQ(isDefault, 0u);
    FakeHandler stranger(9);
    std::string mode;
    EXPECT_EQ(manager.getCurrentMode(&stranger, mode), 0x905u);
    mode = "x", id = "y";
    manager.getCurrentDevice(&stranger, mode, id);
    EXPECT_TRUE(mode.empty() && id.empty());
    std::string old;
    manager.changeDefaultDevice("pulse", "newdef", old);
    EXPECT_EQ(old, "def");
    manager.getCurrentDevice(a.get(), mode, id);
    EXPECT_EQ(id, "newdef");
    manager.getCurrentDevice(b.get(), mode, id);
    EXPECT_EQ(id, "explicit");
    EXPECT_EQ(manager.deviceMixerCount(), 2u);
    std::vector<std::shared_ptr<PlaybackConnection>> lost;
    manager.deviceLost("pulse", "newdef", lost);
    manager.deviceLost("pulse", "newdef", lost);
    EXPECT_EQ(lost.size(), 1u);
    std::vector<std::shared_ptr<PlaybackConnection>> back;
    manager.deviceRestored("pulse", "explicit", back);
    EXPECT_TRUE(back.empty());
    manager.deviceRestored("pulse", "newdef", back);
    EXPECT_EQ(back.size(), 1u);
    std::set<PlaybackConnection*> users;
    manager.getDeviceConnections("pulse", "explicit", users);
    EXPECT_EQ(users.size(), 1u);
    const SpeakerChannelInfo stereo(0x3);
    std::vector<int16_t> buffer(2 * 480);
    uint32_t mask = 5;
    EXPECT_EQ(manager.acquirePlaybackData("pulse", "explicit", stereo, buffer.data(), 480, &mask), 0x917u);
    EXPECT_EQ(mask, 0u);
    manager.unregisterDevice(a.get(), nullptr, nullptr);
    manager.unregisterDevice(b.get(), nullptr, nullptr);
    EXPECT_EQ(manager.deviceMixerCount(), 0u);
}

// A handler that, from inside its talk callbacks, has another thread ask the
// playback manager about itself; the answer comes only while the thread that
// makes the callback holds none of the manager's locks.
class ManagerProbingHandler : public FakeHandler {
public:
    explicit ManagerProbingHandler(PlaybackManager& manager) : FakeHandler(8), m_Manager(manager) {}
    ~ManagerProbingHandler() override { joinProbes(); }
    void clientStartedTalking(uint16_t clientId, bool whisper) override {
        FakeHandler::clientStartedTalking(clientId, whisper);
        probe();
    }
    void clientStoppedTalking(uint16_t clientId, bool whisper) override {
        FakeHandler::clientStoppedTalking(clientId, whisper);
        probe();
    }
    void joinProbes() {
        for (auto& t : m_Probes) t.join();
        m_Probes.clear();
    }
    int m_Answered = 0;
    int m_Blocked = 0;

private:
    struct Answer {
        std::mutex lock;
        std::condition_variable done;
        bool answered = false;
    };
    void probe() {
        auto answer = std::make_shared<Answer>();
        m_Probes.emplace_back([this, answer] {
            std::string mode;
            m_Manager.getCurrentMode(this, mode);
            std::lock_guard<std::mutex> g(answer->lock);
            answer->answered = true;
            answer->done.notify_all();
        });
        std::unique_lock<std::mutex> g(answer->lock);
        // A blocked probe is only answered once the callback has returned.
        if (answer->done.wait_for(g, std::chrono::seconds(10), [&] { return answer->answered; }))
            ++m_Answered;
        else
            ++m_Blocked;
    }
    PlaybackManager& m_Manager;
    std::vector<std::thread> m_Probes;
};

TEST(PlaybackManagerRegistry, HandlerIsCalledWithoutManagerLocksHeld) {
    LogCapture log;
    PlaybackManager manager(PlaybackHooks{}, false);
    auto handler = std::make_shared<ManagerProbingHandler>(manager);
    PlaybackBase* playback = nullptr;
    DecodeManager* decodes = nullptr;
    ASSERT_EQ(manager.registerDevice(&playback, &decodes, handler, "pulse", "dev", true), 0u);
    ASSERT_TRUE(playback->addSender(handler.get(), 8, 5, 0.0f, false, std::make_shared<FakeDecoder>(), false, 0));
    ASSERT_TRUE(playback->addSender(handler.get(), 8, -5, 0.0f, false, std::make_shared<FakeDecoder>(), false, 0));
    manager.unregisterDevice(handler.get(), nullptr, nullptr);  // stops both senders
    handler->joinProbes();
    EXPECT_EQ(handler->talk().size(), 4u);
    EXPECT_EQ(handler->m_Answered, 4);
    EXPECT_EQ(handler->m_Blocked, 0);
}

}  // namespace

namespace {

// A decoder whose first read holds the device's mix in the middle until the
// test opens it; the test learns when the mix has got there.
class GateDecoder : public FakeDecoder {
public:
    std::vector<int16_t> decodeNext(bool& concealed, bool& bufferEmpty, bool& waiting, bool& talkEnded,
                                    uint32_t& frames, int32_t& channels) override {
        {
            std::unique_lock<std::mutex> g(m_Lock);
            if (!m_Entered) {
                m_Entered = true;
                m_Changed.notify_all();
                m_Changed.wait(g, [this] { return m_Open; });
            }
        }
        return FakeDecoder::decodeNext(concealed, bufferEmpty, waiting, talkEnded, frames, channels);
    }
    bool waitEntered() {
        std::unique_lock<std::mutex> g(m_Lock);
        return m_Changed.wait_for(g, std::chrono::seconds(60), [this] { return m_Entered; });
    }
    void open() {
        std::lock_guard<std::mutex> g(m_Lock);
        m_Open = true;
        m_Changed.notify_all();
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_Entered = false;
    bool m_Open = false;
};

struct CloseAfterMoveRow {
    const char* name;
    bool newDeviceInUse;  // another connection already plays on the new default device
    bool secondChange;    // the default changes once more before the mix ends
    size_t mixersLeft;
};

class DefaultChangeThenCloseDuringAMix : public ::testing::TestWithParam<CloseAfterMoveRow> {};

// A connection on the default device follows a default change while the old
// device (kept open by a connection that named it) is mixing, and closes
// before that mix ends. Its content is still in the running mix and its move
// still waits on the old mixer: it may be destroyed only after both, and the
// move must not be taken for done.
TEST_P(DefaultChangeThenCloseDuringAMix, DestroysTheConnectionOnlyAfterTheMix) {
    const CloseAfterMoveRow& row = GetParam();
    LogCapture log;
    PlaybackManager manager(PlaybackHooks{}, false);
    auto keeper = std::make_shared<FakeHandler>(1), follower = std::make_shared<FakeHandler>(2),
         other = std::make_shared<FakeHandler>(3);
    PlaybackBase* playback = nullptr;
    DecodeManager* decodes = nullptr;
    ASSERT_EQ(manager.registerDevice(&playback, &decodes, keeper, "pulse", "old", false), 0u);
    ASSERT_EQ(manager.registerDevice(&playback, &decodes, follower, "pulse", "old", true), 0u);
    if (row.newDeviceInUse) {
        ASSERT_EQ(manager.registerDevice(&playback, &decodes, other, "pulse", "new", false), 0u);
    }
    auto gate = std::make_shared<GateDecoder>();
    gate->m_Script = {{1000}};
    ASSERT_TRUE(playback->addSender(keeper.get(), 1, 5, 0.0f, false, gate, false, 0));
    // The follower's playback record goes first: closing it then does not
    // wait for the records' read lock that the held mix keeps, so the close
    // lands inside that one mix every time.
    EXPECT_EQ(manager.getPlayback()->unregisterDevice(follower.get()), 0u);

    const SpeakerChannelInfo stereo(0x3);
    uint32_t heldResult = 1;
    std::thread audio([&] {
        std::vector<int16_t> buffer(2 * 480);
        uint32_t mask = 0;
        heldResult = manager.acquirePlaybackData("pulse", "old", stereo, buffer.data(), 480, &mask);
    });
    const bool entered = gate->waitEntered();
    std::string closedId;
    if (entered) {
        std::string previous;
        manager.changeDefaultDevice("pulse", "new", previous);
        EXPECT_EQ(previous, "old");
        if (row.secondChange) {
            previous.clear();
            manager.changeDefaultDevice("pulse", "newer", previous);
            EXPECT_EQ(previous, "new");
        }
        std::string mode;
        manager.unregisterDevice(follower.get(), &mode, &closedId);
    }
    gate->open();
    audio.join();
    ASSERT_TRUE(entered);
    EXPECT_EQ(closedId, row.secondChange ? "newer" : "new");
    EXPECT_EQ(heldResult, 0u);  // the keeper's voice
    EXPECT_EQ(log.countLevel(0), 0);
    EXPECT_EQ(manager.deviceMixerCount(), row.mixersLeft);

    // Later mixes of every device touched see only who is still there.
    std::vector<int16_t> buffer(2 * 480);
    uint32_t mask = 0;
    EXPECT_EQ(manager.acquirePlaybackData("pulse", "old", stereo, buffer.data(), 480, &mask), 0u);
    EXPECT_EQ(manager.acquirePlaybackData("pulse", "new", stereo, buffer.data(), 480, &mask),
              row.newDeviceInUse ? 0x917u : 0x905u);
    EXPECT_EQ(manager.acquirePlaybackData("pulse", "newer", stereo, buffer.data(), 480, &mask), 0x905u);
    EXPECT_EQ(log.countLevel(0), 0);
    manager.unregisterDevice(keeper.get(), nullptr, nullptr);
    manager.unregisterDevice(other.get(), nullptr, nullptr);
    EXPECT_EQ(manager.deviceMixerCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    PlaybackManagerRegistry, DefaultChangeThenCloseDuringAMix,
    ::testing::Values(CloseAfterMoveRow{"NewDeviceWithoutMixer", false, false, 1},
                      CloseAfterMoveRow{"NewDeviceWithMixer", true, false, 2},
                      CloseAfterMoveRow{"TwoChangesInOneMix", false, true, 1}),
    [](const ::testing::TestParamInfo<CloseAfterMoveRow>& info) { return std::string(info.param.name); });

}  // namespace

// Two connections that opened their mode's default device on either side of a
// default change the backend had not announced yet: the announcement finds
// them on different devices. Both follow it, and the mismatch is reported at
// ERROR: a CRITICAL line would end the process on an ordinary device event.
TEST(PlaybackManagerRegistry, DefaultChangeFindingUsersOnDifferentDevicesMovesBoth) {
    LogCapture log;
    PlaybackManager manager(PlaybackHooks{}, false);
    auto a = std::make_shared<FakeHandler>(1), b = std::make_shared<FakeHandler>(2);
    PlaybackBase* p;
    DecodeManager* d;
    ASSERT_EQ(manager.registerDevice(&p, &d, a, "pulse", "old", true), 0u);
    ASSERT_EQ(manager.registerDevice(&p, &d, b, "pulse", "new", true), 0u);
    std::string previous;
    manager.changeDefaultDevice("pulse", "newer", previous);
    std::string mode, id;
    manager.getCurrentDevice(a.get(), mode, id);
    EXPECT_EQ(id, "newer");
    manager.getCurrentDevice(b.get(), mode, id);
    EXPECT_EQ(id, "newer");
    EXPECT_EQ(manager.deviceMixerCount(), 1u);
    EXPECT_EQ(log.countAt("oldDeviceName == it->second->m_DeviceModeAndName.m_DeviceName", 1, "PlaybackMgr"), 1);
    EXPECT_EQ(log.countLevel(0), 0);
    manager.unregisterDevice(a.get(), nullptr, nullptr);
    manager.unregisterDevice(b.get(), nullptr, nullptr);
}
