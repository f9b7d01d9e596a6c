#pragma once
// What the capture path needs of a server connection. The server connection
// handler implements it (directly or through an adapter); tests implement it
// to collect the encoded frames without a server.
#include <cstdint>

class CaptureConnection {
public:
    virtual ~CaptureConnection() = default;

    // Tags every log line of the connection's capture chain.
    virtual uint64_t getServerConnectionHandlerID() const = 0;

    // Encoded-frame sink: one call per encoded frame (at most 483 bytes), and
    // one call with data null and size 0 when a transmission ends. Called on
    // the capture thread with only the capture processing lock held; the
    // result is ignored.
    virtual uint32_t sendVoiceData(const uint8_t* data, uint32_t size, uint8_t codec) = 0;

    // True when the own client may send voice now. stopRequested: a pending
    // request to end the current transmission (cleared by this call);
    // mutedTalk: sending is refused only because the microphone is muted.
    virtual bool isVoiceSendAllowed(bool transmitting, bool& stopRequested, bool& mutedTalk) = 0;

    // 0 not talking, 1 talking, 2 talking while the microphone is muted.
    virtual void setOwnTalkStatus(uint32_t status) = 0;

    // Another connection took over this connection's capture device. Called
    // with no capture-manager lock held.
    virtual void captureDeviceDeactivated() = 0;
};

inline uint64_t captureHandlerId(const CaptureConnection* c) { return c ? c->getServerConnectionHandlerID() : 0; }
