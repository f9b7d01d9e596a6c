// Concurrent pulls, registration and teardown while clients talk and waves load.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include <unistd.h>

#include "client/clientlib/sound/playback/decode.h"
#include "client/clientlib/sound/playback/decodemanager.h"
#include "client/clientlib/sound/playback/genericplayback.h"
#include "client/clientlib/sound/playback/playbackmanager.h"
#include "client/clientlib/sound/playback/speakerchannelinfo.h"
#include "common/time/customtime.h"
#include "playbacktesthelpers.h"

namespace {
using namespace pbtest;

std::atomic<int> g_MixedHookCalls{0};
void mixedHook(uint64_t, short*, int, int, const unsigned int*, unsigned int*) { ++g_MixedHookCalls; }

std::vector<std::vector<uint8_t>> tone(double hz, int count) {
    TestEncoder enc(4);
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < count; ++i) {
        auto pcm = sine(960, 48000, hz, 4000, 1, i * 960);
        frames.push_back(enc.encode(pcm.data()));
    }
    return frames;
}

int starts(FakeHandler& h) {
    int n = 0;
    for (auto& t : h.talk()) n += t.started ? 1 : -1;
    return n;
}

TEST(PlaybackConcurrency, PullsRegistrationWavesAndTeardownWhileTalking) {
    LogCapture log;
    PlaybackHooks hooks;
    hooks.onEditMixedPlaybackVoiceDataEvent = &mixedHook;
    auto manager = std::make_unique<PlaybackManager>(hooks, true);
    auto waveShared = std::make_shared<FakeWaveReader::Shared>();
    waveShared->deferred = true;
    manager->setWaveReaderFactory([waveShared](const std::string&) {
        return std::make_unique<FakeWaveReader>(waveShared, std::vector<int16_t>(48000, 900), 1, 44100, 0);
    });
    const auto waveFile =
        std::filesystem::temp_directory_path() / ("pbtest_concurrency_" + std::to_string(::getpid()) + ".wav");
    std::ofstream(waveFile) << "x";

    auto a = std::make_shared<FakeHandler>(1), b = std::make_shared<FakeHandler>(2), c = std::make_shared<FakeHandler>(3);
    for (auto& h : {a, b, c}) {
        h->setDeviation(0, 2.0);
        h->addClient(10);
        h->addClient(11);
    }
    PlaybackBase* playback = nullptr;
    DecodeManager* decodes = nullptr;
    ASSERT_EQ(manager->registerDevice(&playback, &decodes, a, "pulse", "dev", true), 0u);
    ASSERT_EQ(manager->registerDevice(&playback, &decodes, b, "pulse", "dev", true), 0u);
    const auto frames = tone(400, 50);

    std::atomic<bool> stopPulls{false}, stopOthers{false};
    const SpeakerChannelInfo stereo(0x3);
    std::vector<std::thread> threads;
    for (int p = 0; p < 2; ++p) {
        threads.emplace_back([&, p] {
            std::vector<int16_t> buffer(2 * 480);
            while (!stopPulls) {
                uint32_t mask = 0;
                manager->acquirePlaybackData("pulse", "dev", stereo, buffer.data(), 480, &mask);
                if (p == 1) std::this_thread::yield();
            }
        });
    }
    threads.emplace_back([&] {  // registration churn of a third connection
        for (int i = 0; i < 60 && !stopOthers; ++i) {
            PlaybackBase* pb = nullptr;
            DecodeManager* dm = nullptr;
            manager->registerDevice(&pb, &dm, c, "pulse", i % 2 ? "dev" : "dev2", true);
            sleepMs(1);
            std::string mode, id;
            manager->unregisterDevice(c.get(), &mode, &id);
        }
    });
    threads.emplace_back([&] {  // the file reader's thread
        while (!stopOthers) {
            waveShared->run();
            std::this_thread::yield();
        }
        waveShared->run();
    });
    threads.emplace_back([&] {  // waves started and closed while their reads are in flight
        for (int i = 0; i < 40 && !stopOthers; ++i) {
            uint64_t handle = 0;
            if (playback->playWaveFileHandle(a.get(), waveFile.string(), i % 3 == 0, &handle, 1) == 0 && i % 2)
                playback->closeWaveFileHandle(a.get(), handle);
            playback->playWaveFile(b.get(), waveFile.string());
            sleepMs(1);
        }
    });
    // The network thread: bursts from two clients per connection, with end marks.
    for (int burst = 0; burst < 4; ++burst) {
        for (int i = 0; i <= 20; ++i) {
            for (auto& h : {a, b, c}) {
                for (uint16_t client : {10, 11}) {
                    const uint16_t id = static_cast<uint16_t>(burst * 30 + i);
                    const bool end = i == 20;
                    decodes->addVoicePacket(h->m_Id, *h,
                                            std::make_unique<VoicePacket>(
                                                client == 11 ? 1 : 0, id, client, 4, 1,
                                                end ? nullptr : frames[i].data(), end ? 0 : frames[i].size(), 6));
                }
            }
            sleepMs(1);
        }
    }
    // Teardown while the devices are still being pulled.
    std::string mode, id;
    manager->unregisterDevice(a.get(), &mode, &id);
    stopOthers = true;
    for (size_t t = 2; t < threads.size(); ++t) threads[t].join();
    manager->unregisterDevice(b.get(), &mode, &id);
    manager->unregisterDevice(c.get(), &mode, &id);
    stopPulls = true;
    threads[0].join();
    threads[1].join();
    manager.reset();
    std::filesystem::remove(waveFile);

    for (auto& h : {a, b, c}) {
        EXPECT_FALSE(h->countBroken()) << h->m_Id;
        EXPECT_EQ(starts(*h), 0) << h->m_Id;  // every start has its stop
    }
    EXPECT_GT(a->talk().size(), 0u);
    EXPECT_GT(g_MixedHookCalls.load(), 0);
    EXPECT_EQ(waveShared->alive, 0);
}

// The network thread's stale report tells whether a burst was ever active,
// while the device's audio thread may be starting and ending bursts on the
// same decoder.
TEST(PlaybackConcurrency, StaleReportWhileTheReaderStartsAndEndsBursts) {
    LogCapture log;
    FakeTickClock clock(1000);
    const auto frames = tone(300, 4);
    for (int round = 0; round < 20; ++round) {
        Decode d(4, false, false, true);
        std::atomic<bool> stop{false};
        std::thread reader([&] {
            while (!stop) {
                bool concealed, empty, waiting, ended;
                uint32_t periods = 0;
                int32_t channels = 1;
                d.decodeNext(concealed, empty, waiting, ended, periods, channels);
            }
        });
        uint16_t id = 0;
        for (int burst = 0; burst < 8; ++burst) {
            for (const auto& f : frames) d.addPacket(std::make_unique<VoicePacket>(0, id++, 7, 4, 1, f.data(), f.size()));
            d.addPacket(std::make_unique<VoicePacket>(0, id++, 7, 4, 1, nullptr, 0));
        }
        clock.advance(5000);
        d.addPacket(std::make_unique<VoicePacket>(0, id++, 7, 4, 1, frames[0].data(), frames[0].size()));
        stop = true;
        reader.join();
    }
    EXPECT_LE(log.count("Stale Decoder detected, terminating it. Was ever active = "), 20);
}

const SpeakerChannelInfo& stereoLayout() {
    static const SpeakerChannelInfo layout(0x3);
    return layout;
}

// Waits, for at most 30 s, until the condition holds.
template <typename Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 30000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

TEST(PlaybackIdle, ThreadSleepsWhileNothingPlaysAndRetiresASpeakerThatComes) {
    LogCapture log;
    GenericPlayback playback{PlaybackHooks{}, true};
    auto handler = std::make_shared<FakeHandler>(5);
    // No device at all, then a device with nothing on it: the thread sleeps.
    ASSERT_TRUE(eventually([&] { return playback.sleepingUntilWork(); }));
    ASSERT_EQ(playback.registerDevice(handler), 0u);
    ASSERT_TRUE(eventually([&] { return playback.sleepingUntilWork(); }));
    const int32_t asleep = playback.passCount();

    // A speaker wakes it; it passes while the speaker plays.
    auto decoder = std::make_shared<FakeDecoder>();
    FakeDecoder::Batch last;
    last.talkEnded = true;
    decoder->m_Script = {FakeDecoder::Batch{}, last};
    decoder->m_RepeatLast = false;
    ASSERT_TRUE(playback.addSender(handler.get(), 5, 7, 0.0f, false, decoder, false, 20));
    ASSERT_TRUE(eventually([&] { return playback.passCount() > asleep + 2; }));
    EXPECT_FALSE(playback.sleepingUntilWork());

    // The talk ends at the device's pulls; the thread retires the speaker
    // (its stop reaches the connection) and sleeps again.
    std::vector<int16_t> out(960 * 2, 0);
    uint32_t mask = 0;
    ASSERT_TRUE(eventually([&] {
        playback.fillConnectionBuffer(handler.get(), out.data(), 960, 2, nullptr, &mask, stereoLayout());
        const auto talk = handler->talk();
        return talk.size() == 2 && !talk.back().started;
    }));
    ASSERT_TRUE(eventually([&] { return playback.sleepingUntilWork(); }));
    EXPECT_EQ(handler->talk().size(), 2u);
    EXPECT_EQ(playback.unregisterDevice(handler.get()), 0u);
}

// A tab being closed while a wave plays or a client talks, with the playback
// thread running: speech closes the last wave (its new text is refused) or the
// device is lost. Nothing plays any more, and the thread used to fall asleep
// with the shutdown unreported, so the tab waited for ever. The completion
// comes from the drain check (the tick never moves, so no forced end can
// stand in for it), and once it is reported the thread sleeps again.
TEST(PlaybackIdle, ShutdownCompletesWhenItsLastItemGoesOutsideAPass) {
    enum class Removal { CloseWave, DeviceLost, DeviceLostWhileTalking };
    struct Way {
        const char* name;
        Removal removal;
    };
    const Way ways[] = {{"speech closes the last wave", Removal::CloseWave},
                        {"device lost while a wave plays", Removal::DeviceLost},
                        {"device lost while a client talks", Removal::DeviceLostWhileTalking}};
    LogCapture log;
    FakeTickClock clock(70000);
    GenericPlayback playback{PlaybackHooks{}, true};
    auto waveShared = std::make_shared<FakeWaveReader::Shared>();
    playback.setWaveReaderFactory([waveShared](const std::string&) {  // 10 s, played once
        return std::make_unique<FakeWaveReader>(waveShared, std::vector<int16_t>(10 * 48000, 1), 1, 48000, 0);
    });
    const auto waveFile =
        std::filesystem::temp_directory_path() / ("pbtest_closingtab_" + std::to_string(::getpid()) + ".wav");
    std::ofstream(waveFile) << "x";
    uint64_t id = 30;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        auto closing = std::make_shared<FakeHandler>(++id);
        ASSERT_EQ(playback.registerDevice(closing), 0u);
        uint64_t wave = 0;
        if (way.removal == Removal::DeviceLostWhileTalking) {
            ASSERT_TRUE(playback.addSender(closing.get(), id, 3, 0.0f, false, std::make_shared<FakeDecoder>(),
                                           false, 0));
        } else {
            ASSERT_EQ(playback.playWaveFileHandle(closing.get(), waveFile.string(), false, &wave, id), 0u);
        }
        closing->m_ShutdownStart = clock.value();
        ASSERT_FALSE(playback.isPlaybackDrained(closing.get()));
        // The thread sees the shutdown and keeps passing while it waits.
        const int32_t seen = playback.passCount();
        ASSERT_TRUE(eventually([&] { return playback.passCount() > seen + 2; }));
        EXPECT_EQ(closing->m_ShutdownReports, 0);
        if (way.removal == Removal::CloseWave) {
            ASSERT_EQ(playback.closeWaveFileHandle(closing.get(), wave), 0u);
        } else {
            ASSERT_EQ(playback.deactivatePlayback(closing.get()), 0u);
        }
        EXPECT_TRUE(eventually([&] { return closing->m_ShutdownReports == 1; }));
        EXPECT_TRUE(eventually([&] { return playback.sleepingUntilWork(); }));
        EXPECT_EQ(closing->m_ShutdownReports, 1);
        EXPECT_EQ(playback.unregisterDevice(closing.get()), 0u);
    }
    std::filesystem::remove(waveFile);
    EXPECT_EQ(log.count("Stale gracefull playback detected, terminating forcefully"), 0);
}

}  // namespace
