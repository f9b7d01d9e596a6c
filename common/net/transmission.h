#pragma once
// The two seams between the packet engine and the datagram transport: the
// packet handler sends through a Transmission, the transport delivers into a
// TransmissionReceiveBase. Tests replace either side with a fake.

#include <sys/socket.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/packet/incomingpacket.h"
#include "common/packet/outgoingpacket.h"

// One open socket as the transport knows it; opaque to the packet engine.
struct SocketRecord {
    virtual ~SocketRecord() = default;
};

// The slots are in the order the transport's receivers are built on (0 the
// destructor ... 9 sendPacket); 3 to 8 belong to the server's side of the
// transport and are never called on the client.
class TransmissionReceiveBase {
public:
    virtual ~TransmissionReceiveBase() = default;
    // Every datagram received for this receiver; ownership passes.
    virtual void receivePacket(std::unique_ptr<IncomingPacket> packet) = 0;
    // Forgets the connection under the key (nothing here: a plain receiver holds none).
    virtual void removeConnection(uint16_t key);
    // Server-side operations. The first fails the assertion "false"; the
    // others log "not implemented" at CRITICAL. Either ends the process.
    virtual void serverOperation3();
    virtual void serverOperation4();
    virtual void serverOperation5();
    virtual uint64_t serverOperation6();
    virtual uint16_t serverOperation7();
    virtual uint64_t serverOperation8();
    // Sends a packet of this receiver's connection; ownership passes (a plain
    // receiver sends nothing and frees it).
    virtual void sendPacket(std::unique_ptr<OutgoingPacket> packet);

protected:
    // The handler id the server-side operations log with (0: none).
    uint64_t m_receiverHandlerId = 0;

private:
    void reportServerOperation() const;
};

class Transmission {
public:
    virtual ~Transmission() = default;
    // Sends the packet to the destination through the socket and frees it.
    virtual void send(std::unique_ptr<OutgoingPacket> packet, SocketRecord* socket,
                      const sockaddr_storage& destination) = 0;
    // Socket id (> 0), or -1 when the address does not parse or bind fails.
    virtual int32_t openSocket(TransmissionReceiveBase* receiver, const std::string& localAddress, uint16_t port,
                               bool probe) = 0;
    // Closes every socket of the receiver. When it returns, no worker is
    // inside (or will enter) the receiver's receivePacket.
    virtual void closeSockets(TransmissionReceiveBase* receiver) = 0;
    virtual void noOperation() {}
    // Bytes the transport adds to every datagram in the traffic counts.
    virtual uint32_t getPacketOverhead() const = 0;
    // Record of an open socket id, or null.
    virtual SocketRecord* getSocketRecord(int32_t socketId) = 0;
};
