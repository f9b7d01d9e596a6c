/*
 * Declares the voice decoder of a single sender, which takes packets in through addPacket and
 * gives batches of 16-bit samples out through decodeNext. The methods share the jitter buffer and
 * the codec state, with m_Lock beside them. Four members are atomic instead, so another thread can
 * read them without taking that lock.
 */
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "client/clientlib/sound/playback/decodebase.h"

// Forward declarations are enough because the class holds just pointers to these types, so
// includers do not need the codec headers.
struct JitterBuffer_;
struct SpeexBits;
struct OpusDecoder;
struct VmxCeltMode;
struct VmxCeltDecoder;

// Decoder of one sender: jitter buffer, codec, concealment, fades, end marks.
class Decode : public DecodeBase {
public:
    Decode(int32_t codec, bool prebuffer, bool lowRate, bool speexEnhancer);
    ~Decode() override;
    // The object holds raw pointers to codec and buffer state; a copy would point at the same
    // state as the original.
    Decode(const Decode&) = delete;
    Decode& operator=(const Decode&) = delete;

    bool addPacket(std::unique_ptr<VoicePacket> packet) override;
    std::vector<int16_t> decodeNext(bool& concealed, bool& bufferEmpty, bool& waiting, bool& talkEnded,
                                    uint32_t& frames, int32_t& channels) override;
    uint32_t getRemainingSpan(uint32_t span) override;
    uint32_t getBufferedSpan() override;
    uint32_t getPrebufferSpan() override { return 300; }
    uint32_t getFrameSpan() override { return 60; }
    uint32_t getMaxBufferSpan() override { return 3000; }
    void terminate() override;

    int32_t currentCodec() const { return m_Codec; }
    // Q15 gains of the 10 ms fade, 480 entries.
    static const uint32_t* fadeTable();

private:
    void basicSetup(int32_t codec, uint32_t channels);
    void changeCodec(int32_t codec, uint32_t channels);
    void fadeIn(int16_t* buffer, uint32_t channels);
    void fadeOut(int16_t* buffer, uint32_t channels, uint32_t frames);
    uint32_t fadeStep();
    void setMargin(int32_t margin);
    void tick();
    std::vector<int16_t> silence(int32_t& channels);
    bool concealInto(int16_t* out);

    int32_t m_Codec;
    JitterBuffer_* m_JitterBuffer = nullptr;
    // Recursive, so a method that holds it can call another one that locks it again on the same
    // thread.
    std::recursive_mutex m_Lock;
    // The Speex API hands out its decoder state as void*, hence no type here.
    void* m_SpeexDecoder = nullptr;
    SpeexBits* m_SpeexBits = nullptr;
    VmxCeltMode* m_CeltMode = nullptr;
    VmxCeltDecoder* m_CeltDecoder = nullptr;
    OpusDecoder* m_OpusDecoder = nullptr;
    std::atomic<bool> m_Terminated{false};
    std::vector<uint32_t> m_EndMarks;
    // Written by the reader; the network thread reads it for the stale report.
    std::atomic<bool> m_BurstActive;
    uint32_t m_PrebufferCount;
    uint32_t m_SequenceWraps;
    uint16_t m_LastSequence;
    std::atomic<uint64_t> m_LastRead;
    uint64_t m_PeriodsDelivered;
    bool m_Prebuffer;
    bool m_LowRate;
    bool m_SpeexEnhancer;
    std::atomic<bool> m_StaleReported{false};
};
