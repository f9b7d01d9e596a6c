/*
 * Abstract interface for controlling and rendering the voice, waves and 3D placement of each
 * connection. A connection enters with registerDevice and leaves with unregisterDevice; in
 * between, its pointer identifies its record. PlaybackManager hands this interface out on a
 * successful registration and keeps the ownership.
 */
#pragma once
#include <cstdint>
#include <memory>
#include <string>

class PlaybackConnection;
class DecodeBase;
class SpeakerChannelInfo;

// The connection playback as the decode manager, the playback manager and the
// connection handler see it. Every operation names the connection first.
class PlaybackBase {
public:
    virtual ~PlaybackBase() = default;

    virtual bool addSender(PlaybackConnection* handler, uint64_t handlerId, int32_t senderKey, float volumeModifierDb,
                           bool prioritySpeaker, std::shared_ptr<DecodeBase> decoder, bool unused,
                           int32_t bufferTimeMs) = 0;
    virtual uint32_t getPlaybackConfigValueAsFloat(PlaybackConnection* handler, const std::string& name,
                                                   float* result) = 0;
    virtual uint32_t setPlaybackConfigValue(PlaybackConnection* handler, const std::string& name,
                                            const std::string& value) = 0;
    virtual uint32_t setClientPrioritySpeaker(PlaybackConnection* handler, uint16_t clientId, bool on) = 0;
    // Modifiers above 30 dB are clamped to 30, since the dB conversion refuses larger values.
    virtual uint32_t setClientVolumeModifier(PlaybackConnection* handler, uint16_t clientId, float dB) = 0;
    virtual uint32_t setPrioritySpeakerDimmModificator(PlaybackConnection* handler, float dB) = 0;
    // Gives back no handle, so the pause, close and 3D calls that take one cannot address this
    // wave.
    virtual uint32_t playWaveFile(PlaybackConnection* handler, const std::string& fileNameUtf8) = 0;
    virtual uint32_t playWaveFileHandle(PlaybackConnection* handler, const std::string& fileNameUtf8, bool loop,
                                        uint64_t* waveHandle, uint64_t handlerId) = 0;
    virtual uint32_t pauseWaveFileHandle(PlaybackConnection* handler, uint64_t waveHandle, bool pause) = 0;
    virtual uint32_t closeWaveFileHandle(PlaybackConnection* handler, uint64_t waveHandle) = 0;
    // PlaybackManager calls this before it adds the connection's content to a device mixer, so the
    // record exists by the first fill.
    virtual uint32_t registerDevice(const std::shared_ptr<PlaybackConnection>& handler) = 0;
    virtual uint32_t unregisterDevice(PlaybackConnection* handler) = 0;
    virtual uint32_t deactivatePlayback(PlaybackConnection* handler) = 0;
    virtual uint32_t activatePlayback(PlaybackConnection* handler) = 0;
    // Called while a device mix runs. PlaybackManager unregisters a connection before it retires
    // its content, so a running mix can still ask for one whose record is gone; on any result but
    // ok the manager sets the fill mask to 0.
    virtual uint32_t fillConnectionBuffer(PlaybackConnection* handler, int16_t* buffer, int32_t frames,
                                          int32_t channels, const uint32_t* speakers, uint32_t* fillMask,
                                          const SpeakerChannelInfo& layout) = 0;
    virtual bool isPlaybackDrained(PlaybackConnection* handler) = 0;
    // Takes no position, unlike the wave call below; PlaybackConnection offers the client's stored
    // one through getInfos3D.
    virtual uint32_t set3DClientAttributes(PlaybackConnection* handler, uint16_t clientId) = 0;
    virtual uint32_t set3DWaveAttributes(PlaybackConnection* handler, uint64_t waveHandle, const float* position) = 0;
    virtual uint32_t set3DListenerAttributes(PlaybackConnection* handler, const float* position, const float* forward,
                                             const float* up) = 0;
    virtual uint32_t set3DSettings(PlaybackConnection* handler, float distanceFactor, float rolloffScale) = 0;
};
