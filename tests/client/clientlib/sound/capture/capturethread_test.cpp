// The capture thread against concurrent producers, chain changes, settings
// and start/stop of the manager itself. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "capturetesthelpers.h"
#include "client/clientlib/sound/capture/capturemanager.h"
#include "client/clientlib/sound/capture/encodebase.h"
#include "client/clientlib/sound/capture/preprocessbase.h"

using captest::FakeConnection;

namespace {
std::unique_ptr<CapturedBlock> block(const std::string& device, uint32_t frames, uint32_t seed) {
    auto b = std::make_unique<CapturedBlock>();
    b->m_Mode = "file";
    b->m_DeviceName = device;
    b->m_CaptureSamples = captest::noise(frames, 3000.0, seed);
    b->m_CaptureFrames = frames;
    // Only odd seeds carry echo, so the seed decides which path a block takes. The echo uses the
    // next seed to differ from the speech.
    if (seed % 2) {
        b->m_EchoSamples = captest::noise(frames, 1000.0, seed + 1);
        b->m_EchoFrames = frames;
        b->m_EchoSampleRate = 48000;
        b->m_EchoChannels = 1;
    }
    return b;
}
}  // namespace

TEST(CaptureThread, SurvivesConcurrentProducersChainChangesAndStartStop) {
    for (int round = 0; round < 6; ++round) {
        // Declared before the manager, so the connections outlive it and its capture thread.
        FakeConnection stable(1), a(2), b(3);
        auto mgr = std::make_unique<CaptureManager>(nullptr, true);
        PreProcessBase* stablePP = nullptr;
        EncodeBase* enc = nullptr;
        ASSERT_EQ(mgr->registerDevice(&stablePP, &enc, &stable, 4, 5, "file", "steady", 48000, 1, false), 0u);
        std::vector<std::thread> producers;
        for (int p = 0; p < 2; ++p) {
            producers.emplace_back([&, p] {
                for (uint32_t i = 0; i < 120; ++i) {
                    // Every third block, 40 of the 120 from each producer, goes to the device
                    // whose chain stays in place; the rest hit the one being rebuilt. The seeds of
                    // producer 0 are all even and those of producer 1 all odd, so only the second
                    // one sends echo.
                    mgr->queueCapturedData(block(i % 3 ? "mic" : "steady", 480, i * 2 + p));
                    if (i % 16 == 0) std::this_thread::yield();
                }
            });
        }
        // Touches only the steady connection's preprocessor, which stays registered until this
        // thread is joined. The preprocessors of the other two come and go in the loop below.
        std::thread settings([&] {
            for (int i = 0; i < 60; ++i) {
                stablePP->setConfigValue("echo_canceling", i % 2 ? "true" : "false");
                stablePP->setConfigValue("vad", i % 3 ? "true" : "false");
                std::string v;
                stablePP->getConfigValue("agc_level", v);
                float level = 0;
                stablePP->getInfoValueFloat("decibel_last_period", level);
            }
        });
        // Each pass takes one connection through its whole life on "mic": register, change codec
        // and format, lose and restore the device, unregister. Return codes are ignored, as the
        // point is the overlap with the capture thread.
        for (int i = 0; i < 12; ++i) {
            PreProcessBase* pp = nullptr;
            EncodeBase* e = nullptr;
            FakeConnection& c = i % 2 ? a : b;
            mgr->registerDevice(&pp, &e, &c, i % 3 == 0 ? 1 : 4, 5, "file", "mic", 48000, 1, true);
            {
                // Keeps other holders of this mutex out while the encoder is exchanged. It is
                // recursive, so the same thread may lock it again further down.
                std::lock_guard<std::recursive_mutex> lock(mgr->processMutex());
                mgr->setCodec(&c, i % 2 ? 5 : 3, 7, &e);
            }
            mgr->changeDeviceFormat("file", "mic", i % 2 ? 44100 : 48000, 1);
            CaptureConnection* out = nullptr;
            mgr->deviceLost("file", "mic", out);
            mgr->deviceRestored("file", "mic", out);
            if (out) mgr->activateDevice(out);
            std::string m, d;
            // Leaves "mic" without a connection, so the next pass can register afresh.
            mgr->unregisterDevice(&c, m, d);
        }
        // The producers use the manager and the settings thread uses stablePP, so all of them have
        // to finish before anything is unregistered or destroyed.
        for (auto& t : producers) t.join();
        settings.join();
        std::string m, d;
        mgr->unregisterDevice(&stable, m, d);
        mgr->unregisterDevice(&a, m, d);
        mgr->unregisterDevice(&b, m, d);
        // Destroyed with blocks possibly still queued.
        mgr.reset();
        // Read without a lock, which is fine only because the manager has already been destroyed.
        EXPECT_GT(stable.allowedCalls, 0) << "the steady device's blocks were processed";
        for (auto& f : stable.frames) EXPECT_LE(f.bytes.size(), 483u);
    }
}

// Odd passes stop the thread with up to ten blocks queued for a device nobody registered, even
// ones before it had any work. There is nothing to compare: a crash or a hang is the failure.
TEST(CaptureThread, StartsAndStopsRepeatedlyWithAndWithoutWork) {
    for (int i = 0; i < 20; ++i) {
        CaptureManager mgr(nullptr, true);
        if (i % 2) {
            for (uint32_t k = 0; k < 10; ++k) mgr.queueCapturedData(block("nobody", 480, k));
        }
    }
    SUCCEED();
}

TEST(CaptureThread, QualityChangesWhileEncodingStayUnderTheEncodersLock) {
    // The quality setter resets the coder; the capture thread may be in the
    // middle of a frame or of an end-of-transmission reset at that moment.
    for (uint32_t codec : {1u, 3u, 4u, 5u}) {
        FakeConnection c;
        auto e = captest::encoderFor(c, codec, 5);
        ASSERT_NE(e, nullptr) << codec;
        // Four periods of speech, which the loop below reuses in turn through i % 4.
        const auto pcm = captest::voiceSignal(e->getPeriodSamples() * 4, e->getSampleRate(), e->getChannels());
        std::atomic<bool> done{false};
        std::thread quality([&] {
            // Runs through the qualities 0 to 10 again and again until the encoding loop is
            // finished.
            for (uint32_t q = 0; !done; ++q) {
                e->setQuality(q % 11);
                std::this_thread::yield();
            }
        });
        const size_t frame = static_cast<size_t>(e->getPeriodSamples()) * e->getChannels();
        for (int i = 0; i < 120; ++i) {
            // True for i = 29, 59, 89 and 119, so exactly four transmissions are ended. The count
            // of end frames below relies on this, and also shows that a quality change sends no
            // end of its own.
            if (i % 30 == 29) {
                e->encode(nullptr);
                continue;
            }
            std::vector<int16_t> f(pcm.begin() + static_cast<long>((i % 4) * frame),
                                   pcm.begin() + static_cast<long>((i % 4 + 1) * frame));
            e->encode(f.data());
        }
        // Must be set before the join, or the quality thread would never leave its loop.
        done = true;
        quality.join();
        EXPECT_EQ(c.endFrames(), 4u) << codec;
        for (auto& f : c.frames) EXPECT_LE(f.bytes.size(), 483u) << codec;
    }
}
