#pragma once
// What the sound device manager needs of its neighbours: the playback
// manager, the capture manager, the connections and the library object.
// The real objects implement (or are adapted to) these interfaces; tests use
// fakes. A connection is the opaque pointer of its server connection handler.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class ServerConnectionHandler;
class SoundDeviceManagerInfo;

using SoundConnection = ServerConnectionHandler*;
using SoundDeviceManagerInfoPtr = std::shared_ptr<SoundDeviceManagerInfo>;

// Speaker layout of an open playback stream, built once when the stream opens
// and handed to every mix request. The device layer is built without the
// playback library, so it keeps the mask and its channel count; the wiring
// hands the playback manager the matching SpeakerChannelInfo, made once per
// mask, for every request.
struct DeviceSpeakerLayout {
    uint32_t speakerMask = 0;  // 0x40000000 mono, 0x3 front left and right, ...
    uint32_t channels = 0;     // set bits of the mask
};

// One captured block on its way to the capture thread (16-bit interleaved,
// 1 or 2 channels at the device rate, plus the echo reference if any).
struct CaptureBlock {
    std::string modeName;
    std::string deviceId;
    std::vector<int16_t> samples;
    uint32_t frameCount = 0;
    std::vector<int16_t> echoSamples;  // empty when there is no echo
    bool hasEcho = false;
    uint32_t echoFrameCount = 0;
    uint32_t echoSampleRate = 0;
    uint32_t echoChannels = 0;
};

class PlaybackManagerInterface {
public:
    virtual ~PlaybackManagerInterface() = default;
    // Mixes `frames` frames of 48 kHz 16-bit audio in the layout given; sets
    // bit i of `filledChannels` for each channel i it filled. Returns 0,
    // 0x917 when nothing was filled, 0x905 when the device has no mixer.
    virtual uint32_t acquirePlaybackData(const std::string& modeName, const std::string& deviceId,
                                         const DeviceSpeakerLayout& layout, int16_t* buffer, int32_t frames,
                                         uint32_t& filledChannels) = 0;
    virtual bool isDeviceInUse(const std::string& modeName, const std::string& deviceId) = 0;
    // The playback object and its slot are the connection's and pass through unchanged.
    virtual uint32_t addConnectionDevice(void* playbackObject, void* playbackSlot, SoundConnection connection,
                                         const SoundDeviceManagerInfoPtr& record, const std::string& modeName,
                                         const std::string& deviceId, bool followsDefault) = 0;
    virtual void removeConnectionDevice(SoundConnection connection, std::string& modeName, std::string& deviceId) = 0;
    virtual void getCurrentDevice(SoundConnection connection, std::string& modeName, std::string& deviceId) = 0;
    virtual void getConnectionsOfDevice(const std::string& modeName, const std::string& deviceId,
                                        std::list<SoundConnection>& connections) = 0;
    virtual void getConnectionsUsingDevice(const std::string& modeName, const std::string& deviceId,
                                           std::list<SoundConnection>& connections) = 0;
    virtual int getFollowedDefaultDevice(const std::string& modeName, std::string& deviceId) = 0;
    virtual int isDeviceFixedInUse(const std::string& modeName, const std::string& deviceId) = 0;
    virtual void switchDefaultDevice(const std::string& modeName, const std::string& newDeviceId,
                                     const std::string& oldDeviceId) = 0;
};

class CaptureManagerInterface {
public:
    virtual ~CaptureManagerInterface() = default;
    virtual void queueCaptureBlock(std::unique_ptr<CaptureBlock> block) = 0;
    virtual bool isDeviceInUse(const std::string& modeName, const std::string& deviceId) = 0;
    // The two capture objects and two settings are the connection's and pass through unchanged.
    virtual uint32_t addConnectionDevice(void* captureObject, void* captureObject2, SoundConnection connection,
                                         int captureSetting, int captureSetting2,
                                         const SoundDeviceManagerInfoPtr& record, const std::string& modeName,
                                         const std::string& deviceId, uint32_t sampleRate, uint32_t channels,
                                         bool followsDefault) = 0;
    virtual void removeConnectionDevice(SoundConnection connection, std::string& modeName, std::string& deviceId) = 0;
    virtual bool findDeviceEntry(SoundConnection connection) = 0;
    virtual void getCurrentDevice(SoundConnection connection, std::string& modeName, std::string& deviceId,
                                  bool& active) = 0;
    virtual SoundConnection findConnectionOfDevice(const std::string& modeName, const std::string& deviceId) = 0;
    // A capture device has gone: the connection that captured from it loses
    // its capture stage (which ends a running transmission) and cannot be
    // activated on it until it is back; that connection is reported, or none.
    virtual void deviceLost(const std::string& modeName, const std::string& deviceId,
                            SoundConnection& connection) = 0;
    // The device is back: the connection that captured from it when it went
    // is reported for re-activation, or none.
    virtual void deviceRestored(const std::string& modeName, const std::string& deviceId,
                                SoundConnection& connection) = 0;
    virtual void getConnections(std::list<SoundConnection>& connections) = 0;
    virtual void setDeviceFormat(const std::string& modeName, const std::string& deviceId, uint32_t sampleRate,
                                 uint32_t channels) = 0;
    virtual int getFollowedDefaultDevice(const std::string& modeName, std::string& deviceId) = 0;
    virtual int isDeviceFixedInUse(const std::string& modeName, const std::string& deviceId) = 0;
    virtual void switchDefaultDevice(const std::string& modeName, const std::string& newDeviceId,
                                     const std::string& oldDeviceId, SoundConnection& lostConnection,
                                     uint32_t sampleRate, uint32_t channels) = 0;
};

// The library object and the connections, as far as device changes reach them.
class SoundDeviceClientInterface {
public:
    virtual ~SoundDeviceClientInterface() = default;
    // True when the application set its device-list-changed callback.
    virtual bool hasSoundDeviceListChangedEvent() = 0;
    virtual void onSoundDeviceListChangedEvent(const std::string& modeName, int modeIndex) = 0;
    virtual void setClientSelfVariableAsInt(SoundConnection connection, int variable, int value) = 0;
    virtual void flushClientSelfUpdates(SoundConnection connection) = 0;
    virtual void doActivateCaptureDevice(SoundConnection connection) = 0;
    virtual void onPlaybackDeviceLost(SoundConnection connection) = 0;
    virtual void onPlaybackDeviceRestored(SoundConnection connection) = 0;
};

// Speaker-layout down-mix of a capture stream with more than two channels.
class CaptureChannelConverter {
public:
    virtual ~CaptureChannelConverter() = default;
    virtual void convert(const int16_t* input, int16_t* output, int32_t frames) = 0;
};
