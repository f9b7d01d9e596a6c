#pragma once
// The receiver interface through which a packet handler reaches its server
// connection handler. Every entry takes ownership of the packet it is given.
// Entries run on socket worker threads (voice, commands) and on the timer
// thread (pseudo-commands of the tick) with no transport lock held.

#include <cstdint>
#include <memory>

class IncomingPacket;
class PacketHandler;

class SCBody {
public:
    virtual ~SCBody() = default;
    // A received VOICE_WHISPER packet.
    virtual void processVoiceWhisperData(std::unique_ptr<IncomingPacket> packet, PacketHandler* handler,
                                         uint64_t handlerId, bool flag) = 0;
    // A received VOICE packet.
    virtual void processVoiceData(std::unique_ptr<IncomingPacket> packet, PacketHandler* handler, uint64_t handlerId,
                                  bool flag) = 0;
    // Kept in its place of the receiver's interface; no transport calls it.
    virtual void reservedEntry3() = 0;
    // Every complete command in order, and every pseudo-command
    // ("dummy_connectfailed status=<code>", "dummy_connectionlost",
    // "dummy_newip", "dummy_timerevent").
    virtual void processCommandData(std::unique_ptr<IncomingPacket> packet, PacketHandler* handler,
                                    uint64_t handlerId, bool flag) = 0;
    // Kept in their places of the receiver's interface; no transport calls them.
    virtual bool reservedEntry5() = 0;
    virtual void reservedEntry6() = 0;
    // A transport that removes one of its connections may say so here; the
    // client's packet handler does not.
    virtual void onConnectionClosed() = 0;
};
