/*
 * Declares the state that the speakers, waves and mixers of one connection share. Senders keep a
 * plain pointer back to this record, so it has to outlive them, and it deletes those still listed
 * when it is destroyed.
 */
#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "client/clientlib/sound/playback/genericsoundchannelmixer.h"
#include "client/clientlib/sound/playback/soundrender3dinfo.h"

class PlaybackConnection;
class GenericPlayback;
class SenderData;
class WavePlayData;

// The playback record of one connection: its mixing tree, speakers, waves and listener.
class SenderContext {
public:
    SenderContext(const std::shared_ptr<PlaybackConnection>& handler, GenericPlayback* playback, uint32_t sampleRate);
    ~SenderContext();
    SenderContext(const SenderContext&) = delete;
    SenderContext& operator=(const SenderContext&) = delete;

    int32_t m_NumberSendingPrioritySpeakers = 0;
    // At the initial 1.0 a priority speaker does not dim the others.
    float m_PriorityDimFactor = 1.0f;
    GenericSoundChannelMixer m_OrdinaryVoiceMixer;
    GenericSoundChannelMixer m_PriorityVoiceMixer;
    GenericSoundChannelMixer m_VoiceMixer;
    GenericSoundChannelMixer m_WaveMixer;
    GenericSoundChannelMixer m_RootMixer;
    std::set<SenderData*> m_SenderList;  // owned
    // Senders add themselves here from their own fill once they run out of voice. The pointers do
    // not own; m_SenderList does.
    std::list<SenderData*> m_FinishedSenders;
    std::map<uint64_t, std::shared_ptr<WavePlayData>> m_WaveMap;
    uint64_t m_LastWaveHandle = 0;
    std::recursive_mutex m_Lock;
    SoundRender3DInfo m_Listener;
    PlaybackConnection* m_Handler;
    // Does not keep the connection alive; lock it to learn whether m_Handler still points to a
    // living object.
    std::weak_ptr<PlaybackConnection> m_HandlerRef;
    uint64_t m_HandlerId;
    GenericPlayback* m_Playback;
    bool m_Deactivated = false;
};

void addPrioritySpeaker(SenderContext& record, GenericSoundChannel* channel);
void removePrioritySpeaker(SenderContext& record, GenericSoundChannel* channel);
