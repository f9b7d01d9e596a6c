#pragma once
#include <cstdint>
#include <vector>

struct SpeexResamplerState_;

// Hands each processed period to the captured-voice hook at 48000 Hz and,
// once the hook has edited one, takes the periods back from the hook's buffer.
class RecordEditor {
public:
    // handler id, samples at 48000 Hz, samples per channel, channels, flags (bit 0 edited, bit 1 send).
    using Hook = void (*)(uint64_t, short*, int, int, int*);

    RecordEditor(uint64_t handlerId, Hook hook, uint32_t rate, uint32_t periodSamples, uint32_t channels);
    ~RecordEditor();
    RecordEditor(const RecordEditor&) = delete;
    RecordEditor& operator=(const RecordEditor&) = delete;

    void setup(uint32_t rate, uint32_t periodSamples, uint32_t channels);
    void edit(int16_t* period, bool& send);

    bool edited() const { return m_Edited; }
    uint32_t capacity() const { return m_Capacity; }

private:
    SpeexResamplerState_* m_Up = nullptr;
    SpeexResamplerState_* m_Down = nullptr;
    uint32_t m_Channels = 0;
    std::vector<int16_t> m_Buffer;
    uint32_t m_Capacity = 0;
    uint32_t m_Filled = 0;
    uint32_t m_PeriodSizeInSamples = 0;
    Hook m_Hook;
    uint64_t m_HandlerId;
    bool m_Edited = false;
};
