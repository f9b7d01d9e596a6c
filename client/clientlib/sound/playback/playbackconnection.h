#pragma once
#include <cstdint>
#include <string>

// What the voice playback needs of one server connection. The server
// connection handler implements it; playback records are keyed by the object's
// address, and registration hands over a shared pointer so that the playback
// can keep the connection alive while it calls into it from its own thread.
class PlaybackConnection {
public:
    virtual ~PlaybackConnection() = default;

    virtual uint64_t getServerConnectionHandlerID() const = 0;
    virtual uint16_t getClientID() = 0;
    virtual bool isLocalTestMode() = 0;
    // Client and connection variables by property number; 0 or an error code.
    virtual uint32_t getClientVariableAsInt(uint16_t clientId, uint64_t flag, int* result) = 0;
    virtual uint32_t getClientVariableAsString(uint16_t clientId, uint64_t flag, std::string* result) = 0;
    virtual uint32_t getConnectionVariableAsDouble(uint16_t clientId, uint64_t flag, double* result) = 0;
    // The client's stored 3D position; (0,0,0) when unknown.
    virtual void getInfos3D(float position[3], uint16_t clientId) = 0;

    virtual void clientStartedTalking(uint16_t clientId, bool whisper) = 0;
    virtual void clientStoppedTalking(uint16_t clientId, bool whisper) = 0;

    // Tick (CustomTime::now) at which the graceful playback shutdown started, 0 when none.
    virtual uint64_t getPlaybackShutdownStartTime() = 0;
    virtual void reportPlaybackShutdownComplete() = 0;
};
