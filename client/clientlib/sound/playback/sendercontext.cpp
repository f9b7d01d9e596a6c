/*
 * Builds and tears down the mixing tree of one connection and handles the dimming of ordinary
 * voices under priority speakers. The root mixer combines a voice mixer and a wave mixer, and the
 * voice mixer combines ordinary and priority voices. Keeping the two kinds of voice apart lets one
 * volume change dim the ordinary voices without touching the priority ones. addPrioritySpeaker and
 * removePrioritySpeaker must be called in pairs, because a counter decides when the dimming starts
 * and ends.
 */
#include "client/clientlib/sound/playback/sendercontext.h"

#include "client/clientlib/sound/playback/genericplayback.h"
#include "client/clientlib/sound/playback/playbackconnection.h"
#include "client/clientlib/sound/playback/playbackconstants.h"
#include "client/clientlib/sound/playback/playbackservices.h"
#include "client/clientlib/sound/playback/senderdata.h"
#include "client/clientlib/sound/playback/waveplaydata.h"

namespace {
const char* const kWord = "GenericPlayback";
}

SenderContext::SenderContext(const std::shared_ptr<PlaybackConnection>& handler, GenericPlayback* playback,
                             uint32_t sampleRate)
    : m_OrdinaryVoiceMixer(sampleRate, playback_constants::kFadeTimeMs, true),
      m_PriorityVoiceMixer(sampleRate, playback_constants::kFadeTimeMs, true),
      m_VoiceMixer(sampleRate, playback_constants::kFadeTimeMs, true),
      m_WaveMixer(sampleRate, playback_constants::kFadeTimeMs, true),
      m_RootMixer(sampleRate, playback_constants::kFadeTimeMs, false),
      m_Handler(handler.get()),
      m_HandlerRef(handler),
      m_HandlerId(handler ? handler->getServerConnectionHandlerID() : 0),
      m_Playback(playback) {
    m_VoiceMixer.addChannel(&m_OrdinaryVoiceMixer);
    m_VoiceMixer.addChannel(&m_PriorityVoiceMixer);
    m_RootMixer.addChannel(&m_VoiceMixer);
    m_RootMixer.addChannel(&m_WaveMixer);
    if (playback && playback->hooks().onEditMixedPlaybackVoiceDataEvent) {
        // The hook and the id are copied into the callback, so it needs neither this record nor
        // the playback object when it runs. A hook that is absent at construction is not picked up
        // later.
        auto hook = playback->hooks().onEditMixedPlaybackVoiceDataEvent;
        const uint64_t id = m_HandlerId;
        m_RootMixer.setPrePlacementCallback([hook, id](int16_t* buffer, int32_t frames, int32_t channels,
                                                       const uint32_t* speakers, uint32_t, uint32_t* fillMask) {
            hook(id, buffer, frames, channels, speakers, fillMask);
        });
    }
}

// The body runs before the members are destroyed, so the mixers still exist while the senders and
// their channels are deleted.
SenderContext::~SenderContext() {
    for (SenderData* s : m_FinishedSenders) {
        // A finished sender is also in the owning set. Deleting it only when the erase succeeds
        // prevents a second delete if a pointer is listed twice.
        if (m_SenderList.erase(s)) delete s;
    }
    m_FinishedSenders.clear();
    if (!m_SenderList.empty()) {
        PB_ASSERT(m_SenderList.empty(), kWord);
        // Nothing can reach these senders any more; release them rather than leak.
        for (SenderData* s : m_SenderList) delete s;
    }
    m_SenderList.clear();
    m_WaveMap.clear();
}

void addPrioritySpeaker(SenderContext& record, GenericSoundChannel* channel) {
    record.m_NumberSendingPrioritySpeakers += 1;
    // Dimming is applied on the step from 0 to 1. Further priority speakers leave the volume
    // alone, and a dim factor changed meanwhile is not picked up here.
    if (record.m_NumberSendingPrioritySpeakers == 1)
        record.m_OrdinaryVoiceMixer.setVolume(record.m_PriorityDimFactor, false);
    record.m_PriorityVoiceMixer.addChannel(channel);
}

void removePrioritySpeaker(SenderContext& record, GenericSoundChannel* channel) {
    PB_ASSERT_TEXT(record.m_NumberSendingPrioritySpeakers > 0, "m_NumberSendingPrioritySpeakers > 0", kWord);
    record.m_NumberSendingPrioritySpeakers -= 1;
    // With two priority speakers, the first removal leaves the count at 1 and the voices dimmed;
    // the second brings it to 0 and restores full volume.
    if (record.m_NumberSendingPrioritySpeakers == 0) record.m_OrdinaryVoiceMixer.setVolume(1.0f, false);
    record.m_PriorityVoiceMixer.removeChannel(channel);
}
