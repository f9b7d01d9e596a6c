#pragma once
// A connection playback that does nothing, for tests and fuzz targets that
// need a decode manager behind a handler but no sound.

#include <cstdint>
#include <memory>
#include <string>

#include "client/clientlib/sound/playback/playbackbase.h"

namespace voicetest {

// A connection playback that takes nothing: decoders handed to it are
// dropped again, so a decode manager can sit behind a handler in tests.
class NullPlayback : public PlaybackBase {
public:
    bool addSender(PlaybackConnection*, uint64_t, int32_t, float, bool, std::shared_ptr<DecodeBase>, bool,
                   int32_t) override {
        return false;
    }
    uint32_t getPlaybackConfigValueAsFloat(PlaybackConnection*, const std::string&, float*) override { return 0; }
    uint32_t setPlaybackConfigValue(PlaybackConnection*, const std::string&, const std::string&) override { return 0; }
    uint32_t setClientPrioritySpeaker(PlaybackConnection*, uint16_t, bool) override { return 0; }
    uint32_t setClientVolumeModifier(PlaybackConnection*, uint16_t, float) override { return 0; }
    uint32_t setPrioritySpeakerDimmModificator(PlaybackConnection*, float) override { return 0; }
    uint32_t playWaveFile(PlaybackConnection*, const std::string&) override { return 0; }
    uint32_t playWaveFileHandle(PlaybackConnection*, const std::string&, bool, uint64_t*, uint64_t) override {
        return 0;
    }
    uint32_t pauseWaveFileHandle(PlaybackConnection*, uint64_t, bool) override { return 0; }
    uint32_t closeWaveFileHandle(PlaybackConnection*, uint64_t) override { return 0; }
    uint32_t registerDevice(const std::shared_ptr<PlaybackConnection>&) override { return 0; }
    uint32_t unregisterDevice(PlaybackConnection*) override { return 0; }
    uint32_t deactivatePlayback(PlaybackConnection*) override { return 0; }
    uint32_t activatePlayback(PlaybackConnection*) override { return 0; }
    uint32_t fillConnectionBuffer(PlaybackConnection*, int16_t*, int32_t, int32_t, const uint32_t*, uint32_t*,
                                  const SpeakerChannelInfo&) override {
        return 0;
    }
    bool isPlaybackDrained(PlaybackConnection*) override { return true; }
    uint32_t set3DClientAttributes(PlaybackConnection*, uint16_t) override { return 0; }
    uint32_t set3DWaveAttributes(PlaybackConnection*, uint64_t, const float*) override { return 0; }
    uint32_t set3DListenerAttributes(PlaybackConnection*, const float*, const float*, const float*) override {
        return 0;
    }
    uint32_t set3DSettings(PlaybackConnection*, float, float) override { return 0; }
};

}  // namespace voicetest
