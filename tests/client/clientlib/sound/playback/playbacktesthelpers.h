#pragma once
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/clientlib/sound/playback/decodebase.h"
#include "client/clientlib/sound/playback/playbackconnection.h"
#include "client/clientlib/sound/playback/wavereaderbase.h"
#include "common/log/logbase.h"
#include "common/properties.h"

namespace pbtest {

// Collects every log line; assertion lines are kept instead of ending the process.
class LogCapture : public LogBase {
public:
    LogCapture();
    ~LogCapture() override;
    void setOptionString(const std::string&) override {}
    void onCritical() override {}
    void reserved() override {}
    void write(const std::string& msg, int level, const std::string& channel, uint64_t, const std::string&,
               const std::string&) override {
        std::lock_guard<std::mutex> g(m_Lock);
        m_Lines.push_back({msg, level, channel});
    }
    int count(const std::string& part) {
        std::lock_guard<std::mutex> g(m_Lock);
        int n = 0;
        for (auto& l : m_Lines)
            if (l.msg.find(part) != std::string::npos) ++n;
        return n;
    }
    // Lines holding the text at exactly this level and channel word.
    int countAt(const std::string& part, int level, const std::string& channel) {
        std::lock_guard<std::mutex> g(m_Lock);
        int n = 0;
        for (auto& l : m_Lines)
            if (l.level == level && l.channel == channel && l.msg.find(part) != std::string::npos) ++n;
        return n;
    }
    int countLevel(int level) {
        std::lock_guard<std::mutex> g(m_Lock);
        int n = 0;
        for (auto& l : m_Lines)
            if (l.level == level) ++n;
        return n;
    }
    void clear() {
        std::lock_guard<std::mutex> g(m_Lock);
        m_Lines.clear();
    }
    struct Line {
        std::string msg;
        int level;
        std::string channel;
    };

private:
    std::mutex m_Lock;
    std::vector<Line> m_Lines;
};

struct TalkEvent {
    bool started;
    uint16_t clientId;
    bool whisper;
    bool operator==(const TalkEvent& o) const {
        return started == o.started && clientId == o.clientId && whisper == o.whisper;
    }
};

class FakeHandler : public PlaybackConnection {
public:
    explicit FakeHandler(uint64_t id = 1) : m_Id(id) {}
    uint64_t getServerConnectionHandlerID() const override { return m_Id; }
    uint16_t getClientID() override { return m_OwnClientId; }
    bool isLocalTestMode() override { return m_LocalTest; }
    uint32_t getClientVariableAsInt(uint16_t clientId, uint64_t flag, int* result) override {
        std::lock_guard<std::mutex> g(m_Lock);
        auto it = m_Clients.find(clientId);
        if (it == m_Clients.end()) return 0x200;
        if (flag == client_is_priority_speaker) *result = it->second.priority ? 1 : 0;
        return 0;
    }
    uint32_t getClientVariableAsString(uint16_t clientId, uint64_t flag, std::string* result) override {
        std::lock_guard<std::mutex> g(m_Lock);
        auto it = m_Clients.find(clientId);
        if (it == m_Clients.end()) return 0x200;
        if (flag == client_volume_modificator) *result = it->second.volumeModifier;
        return 0;
    }
    uint32_t getConnectionVariableAsDouble(uint16_t clientId, uint64_t, double* result) override {
        std::lock_guard<std::mutex> g(m_Lock);
        auto it = m_Deviation.find(clientId);
        if (it == m_Deviation.end()) return 0x703;
        *result = it->second;
        return 0;
    }
    void getInfos3D(float position[3], uint16_t clientId) override {
        std::lock_guard<std::mutex> g(m_Lock);
        auto it = m_Positions.find(clientId);
        for (int i = 0; i < 3; ++i) position[i] = it == m_Positions.end() ? 0.0f : it->second[i];
    }
    void clientStartedTalking(uint16_t clientId, bool whisper) override {
        std::lock_guard<std::mutex> g(m_Lock);
        m_Talk.push_back({true, clientId, whisper});
        // Counts of active sources may exceed 1 (a new burst can start before
        // the previous one is retired); they must never go below 0.
        ++m_Active[{clientId, whisper}];
    }
    void clientStoppedTalking(uint16_t clientId, bool whisper) override {
        std::lock_guard<std::mutex> g(m_Lock);
        m_Talk.push_back({false, clientId, whisper});
        if (--m_Active[{clientId, whisper}] < 0) m_CountBroken = true;
    }
    uint64_t getPlaybackShutdownStartTime() override { return m_ShutdownStart.load(); }
    void reportPlaybackShutdownComplete() override { ++m_ShutdownReports; }

    void addClient(uint16_t id, bool priority = false, const std::string& modifier = "0") {
        std::lock_guard<std::mutex> g(m_Lock);
        m_Clients[id] = {priority, modifier};
    }
    void setDeviation(uint16_t id, double ms) {
        std::lock_guard<std::mutex> g(m_Lock);
        m_Deviation[id] = ms;
    }
    void setPosition(uint16_t id, float x, float y, float z) {
        std::lock_guard<std::mutex> g(m_Lock);
        m_Positions[id] = {x, y, z};
    }
    std::vector<TalkEvent> talk() {
        std::lock_guard<std::mutex> g(m_Lock);
        return m_Talk;
    }
    bool countBroken() {
        std::lock_guard<std::mutex> g(m_Lock);
        return m_CountBroken;
    }

    struct ClientInfo {
        bool priority;
        std::string volumeModifier;
    };
    uint64_t m_Id;
    uint16_t m_OwnClientId = 99;
    bool m_LocalTest = false;
    std::atomic<uint64_t> m_ShutdownStart{0};
    std::atomic<int> m_ShutdownReports{0};

private:
    std::mutex m_Lock;
    std::map<uint16_t, ClientInfo> m_Clients;
    std::map<uint16_t, double> m_Deviation;
    std::map<uint16_t, std::vector<float>> m_Positions;
    std::vector<TalkEvent> m_Talk;
    std::map<std::pair<uint16_t, bool>, int> m_Active;
    bool m_CountBroken = false;
};

// A decoder whose every answer is scripted by the test.
class FakeDecoder : public DecodeBase {
public:
    struct Batch {
        int16_t value = 1000;
        bool concealed = false;
        bool bufferEmpty = false;
        bool talkEnded = false;
        int32_t channels = 1;
    };
    FakeDecoder(uint32_t rate = 48000, uint32_t period = 960) {
        m_SampleRate = rate;
        m_PeriodSizeInSamples = period;
        m_Channels = 1;
        m_PeriodSizeInBytes = period * 2;
    }
    bool addPacket(std::unique_ptr<VoicePacket>) override { return true; }
    std::vector<int16_t> decodeNext(bool& concealed, bool& bufferEmpty, bool& waiting, bool& talkEnded,
                                    uint32_t& frames, int32_t& channels) override {
        Batch b;
        if (!m_Script.empty()) {
            b = m_Script.front();
            if (m_Script.size() > 1 || !m_RepeatLast) m_Script.pop_front();
        } else {
            b.concealed = true;
            b.bufferEmpty = true;
            b.value = 0;
        }
        ++m_Reads;
        concealed = b.concealed;
        bufferEmpty = b.bufferEmpty;
        waiting = false;
        talkEnded = b.talkEnded;
        frames = 1;
        channels = std::min(channels, b.channels);
        return std::vector<int16_t>(static_cast<size_t>(m_PeriodSizeInSamples) * channels, b.value);
    }
    uint32_t getRemainingSpan(uint32_t) override { return 0; }
    uint32_t getBufferedSpan() override { return m_Buffered; }
    uint32_t getPrebufferSpan() override { return 300; }
    uint32_t getFrameSpan() override { return 60; }
    uint32_t getMaxBufferSpan() override { return 3000; }
    void terminate() override {}

    std::deque<Batch> m_Script;
    bool m_RepeatLast = true;
    uint32_t m_Buffered = 3000;
    int m_Reads = 0;
};

// Wave reader over samples held in memory; completions run at once or when the test releases them.
class FakeWaveReader : public WaveReaderBase {
public:
    struct Shared {
        std::mutex lock;
        std::vector<std::function<void()>> pending;
        std::vector<std::pair<uint32_t, uint32_t>> reads;
        bool deferred = false;
        int alive = 0;
        void run() {
            std::vector<std::function<void()>> calls;
            {
                std::lock_guard<std::mutex> g(lock);
                calls.swap(pending);
            }
            for (auto& c : calls) c();
        }
    };
    FakeWaveReader(std::shared_ptr<Shared> shared, std::vector<int16_t> samples, uint32_t channels, uint32_t rate,
                   uint32_t mask, uint32_t initError = 0)
        : m_Shared(std::move(shared)), m_Samples(std::make_shared<std::vector<int16_t>>(std::move(samples))),
          m_Channels(channels), m_Rate(rate), m_Mask(mask), m_InitError(initError) {
        std::lock_guard<std::mutex> g(m_Shared->lock);
        ++m_Shared->alive;
    }
    ~FakeWaveReader() override {
        std::lock_guard<std::mutex> g(m_Shared->lock);
        --m_Shared->alive;
    }
    uint32_t init(InitCallback done) override {
        const uint32_t e = m_InitError;
        dispatch([done, e] { done(e); });
        return 0;
    }
    uint32_t readSamples(uint32_t first, uint32_t frames, ReadCallback done) override {
        {
            std::lock_guard<std::mutex> g(m_Shared->lock);
            m_Shared->reads.push_back({first, frames});
        }
        auto samples = m_Samples;
        const uint32_t channels = m_Channels;
        dispatch([samples, first, frames, channels, done] {
            struct Buffer : IAsyncBuffer {
                std::vector<uint8_t> bytes;
                const uint8_t* data() const override { return bytes.data(); }
                size_t size() const override { return bytes.size(); }
            };
            auto b = std::make_shared<Buffer>();
            const size_t total = samples->size() / channels;
            const size_t end = std::min<size_t>(total, static_cast<size_t>(first) + frames);
            const size_t n = end > first ? end - first : 0;
            b->bytes.resize(n * channels * 2);
            if (n) std::memcpy(b->bytes.data(), samples->data() + static_cast<size_t>(first) * channels, b->bytes.size());
            done(0, b, static_cast<int32_t>(n));
        });
        return 0;
    }
    uint32_t getChannels() const override { return m_Channels; }
    uint32_t getFrames() const override { return m_Channels ? static_cast<uint32_t>(m_Samples->size() / m_Channels) : 0; }
    uint32_t getSampleRate() const override { return m_Rate; }
    uint32_t getSpeakerMask() const override { return m_Mask; }

private:
    void dispatch(std::function<void()> call) {
        bool deferred;
        {
            std::lock_guard<std::mutex> g(m_Shared->lock);
            deferred = m_Shared->deferred;
            if (deferred) m_Shared->pending.push_back(call);
        }
        if (!deferred) call();
    }
    std::shared_ptr<Shared> m_Shared;
    std::shared_ptr<std::vector<int16_t>> m_Samples;
    uint32_t m_Channels, m_Rate, m_Mask, m_InitError;
};

// Encodes 20 ms frames of mono (or stereo for codec 5) PCM with the codec's library.
class TestEncoder {
public:
    explicit TestEncoder(int codec);
    ~TestEncoder();
    int rate() const { return m_Rate; }
    int frameSize() const { return m_Frame; }
    int channels() const { return m_Channels; }
    std::vector<uint8_t> encode(const int16_t* pcm);

private:
    int m_Codec;
    int m_Rate = 0, m_Frame = 0, m_Channels = 1;
    void* m_Speex = nullptr;
    void* m_Bits = nullptr;
    void* m_Opus = nullptr;
    void* m_CeltMode = nullptr;
    void* m_Celt = nullptr;
};

std::vector<int16_t> sine(int frames, int rate, double hz, double amplitude, int channels = 1, int offset = 0);
double correlation(const int16_t* a, const int16_t* b, size_t n, size_t strideA = 1, size_t strideB = 1);
double rms(const int16_t* a, size_t n, size_t stride = 1);

}  // namespace pbtest
