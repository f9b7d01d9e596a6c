/*
 * Runs the client side of the transport: sending, resending until acknowledged, receiving and the
 * init handshake. Outgoing packets pass through sendPacketOn(), where new commands go by way of
 * the connection's queue and ResendQueue and the rest go straight to handToTransmission().
 * Arrivals enter at receivePacket(), and onTimerEvent() drives pings, timeouts and resends.
 * Separate locks guard the connections, the init packet and the resend records. The connections
 * lock is taken while either of the other two is held, so code that holds it must not take them.
 */
#include "common/packethandler.h"

#include <arpa/inet.h>

#include <cstring>

#include "common/packet/transportlog.h"
#include "common/parameter/commandbuilder.h"
#include "common/scbody.h"
#include "common/time/periodictimedtimer.h"
#include "common/transportconstants.h"

#if __has_include("encryption/rsa_puzzle.h")
#include "common/encryption/rsa_puzzle.h"
// Without the solver header solvePuzzle() still compiles, but ends each puzzle with the result -1.
#define TRANSPORT_HAVE_PUZZLE 1
#endif

namespace {
constexpr const char* CHANNEL = "PktHandler";
constexpr uint32_t ERROR_CONNECTION_LOST = 0x0701;
constexpr uint32_t ERROR_CONNECT_INIT_FAILED = 0x0705;
constexpr uint32_t INIT_GIVE_UP_MS = 5000;
constexpr uint32_t INIT_RESEND_MS = 500;
constexpr uint32_t MAX_UNANSWERED_PINGS = 18;
constexpr uint32_t MAX_RESEND_TRIES = 255;
constexpr uint64_t FAR_FUTURE_MS = 20000;

inline uint64_t now() { return transportclock::now(); }

// Compares field by field, so the padding in sockaddr_in can't make equal endpoints differ.
bool sameEndpoint(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_family == b.sin_family && a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}
}  // namespace

// ====================================================================== ResendQueue

void ResendQueue::schedule(const std::shared_ptr<Connection>& connection,
                           std::unique_ptr<OutgoingResendingPacket> stored, bool handshakeMark, bool closingMark) {
    // The lock covers both the map entry and the acknowledgement wait, so ackReceived() can't see
    // one without the other.
    std::lock_guard<std::recursive_mutex> g(m_lock);
    auto record = std::make_shared<ResendRecord>();
    const uint8_t type = stored->getType();
    const uint16_t id = stored->getPacketID();
    record->packet = std::move(stored);
    record->handshakeMark = handshakeMark;
    record->closingMark = closingMark;
    record->firstSent = now();
    record->due = record->firstSent + uint64_t(connection->getResendTimeout(0));
    record->queued = true;
    // The map is ordered by due time, so its first entry is the next to resend. Several records
    // may share one time.
    m_records.emplace(record->due, record);
    connection->addAckWait(type, id, record);
}

// Sends queued commands until the connection yields none. It runs after a command is queued and
// after each acknowledgement that is handled, so whatever the connection held back gets another
// chance.
void ResendQueue::flushSendQueue(const std::shared_ptr<Connection>& connection) {
    while (auto packet = connection->nextQueuedToSend()) {
        const bool isCommand = packet->getType() == COMMAND;
        TRANSPORT_ASSERT_TEXT(isCommand || packet->getType() == COMMAND_LOW, "packetType == COMMAND_LOW", CHANNEL);
        // Scheduled before it is sent, since an acknowledgement may come back at once and must
        // find its record. resendCopy() drops the marks, so they are passed separately and kept in
        // the record.
        schedule(connection, packet->resendCopy(), isCommand && packet->hasHandshakeMark(),
                 isCommand && packet->hasClosingMark());
        m_owner.handToTransmission(std::move(packet), connection);
    }
}

void ResendQueue::ackReceived(const std::shared_ptr<Connection>& connection, uint8_t packetType, uint16_t packetId) {
    {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        ResendPosition position;
        if (connection->ackReceived(packetType, packetId, position) && position && position->queued) {
            // Records with the same due time share a key, so the range is searched for this very
            // record. Erasing by key would drop the others too.
            auto range = m_records.equal_range(position->due);
            for (auto it = range.first; it != range.second; ++it) {
                if (it->second == position) {
                    m_records.erase(it);
                    break;
                }
            }
            position->queued = false;
        }
    }
    // Called after the lock above is released, so this method doesn't hold it while packets go to
    // the transmission.
    flushSendQueue(connection);
}

// Counts the try and tells whether the record may go out again at time t. Marked packets have 5
// seconds from the first sending, others 18: with firstSent 1000 an unmarked one is kept at 18999
// and given up at 19000.
bool ResendQueue::keepResending(ResendRecord& record, uint64_t t) {
    ++record.tries;
    // A clock that went back, or that stands over 36 seconds past the first sending, makes the
    // elapsed time useless. Timing starts afresh at t, and for this call the tries decide: the
    // ninth is kept, the tenth is not.
    if (t < record.firstSent) {
        transportlog::log("detected incorrectly running system clock (<)", transportlog::WARNING, CHANNEL, 0);
        record.firstSent = t;
        return record.tries < 10;
    }
    if (t > record.firstSent + 36000) {
        transportlog::log("detected incorrectly running system clock (>)", transportlog::WARNING, CHANNEL, 0);
        record.firstSent = t;
        return record.tries < 10;
    }
    if (record.handshakeMark || record.closingMark) return t < record.firstSent + 5000;
    return t < record.firstSent + 18000;
}

// Returns a copy of the next due command and moves its record to a later time. Null means either
// that nothing is due or that the connection was given up; lost tells the two apart.
std::unique_ptr<OutgoingResendingPacket> ResendQueue::nextResend(uint64_t t, bool& lost) {
    std::unique_lock<std::recursive_mutex> g(m_lock);
    for (;;) {
        lost = false;
        if (m_records.empty()) return nullptr;
        auto it = m_records.begin();
        // A due time more than 20 seconds ahead counts as due, because it can stem from before the
        // clock was set back. At t = 50000 a record due at 60000 waits, while one due at 80000 is
        // handled now.
        if (it->first > t && it->first <= t + FAR_FUTURE_MS) return nullptr;
        ResendPosition record = it->second;
        auto connection = m_owner.getConnection();
        // Records left behind by a removed connection are cleared out here, one on each round.
        if (!connection) {
            record->queued = false;
            m_records.erase(it);
            continue;
        }
        const uint8_t type = record->packet->getType();
        const uint16_t id = record->packet->getPacketID();
        bool giveUp = false;
        if (!keepResending(*record, t)) {
            // The time is up, but if the connection no longer waits for this id, nothing was lost:
            // the record goes and the connection stays.
            if (!connection->isAckWaiting(type, id)) {
                record->queued = false;
                m_records.erase(it);
                continue;
            }
            giveUp = true;
        } else if (record->tries > MAX_RESEND_TRIES) {
            giveUp = true;
        }
        if (giveUp) {
            // The owner's calls below reach the receiver and take other locks, so this one is
            // released first. The record stays in the map until a later call finds no connection
            // and erases it.
            g.unlock();
            // Without a client id the connect never finished, so this is reported as a failed
            // connect and not as a lost connection.
            if (!connection->hasClientID())
                m_owner.reportConnectFailed(ERROR_CONNECT_INIT_FAILED);
            else
                m_owner.deliverPseudoCommand("dummy_connectionlost");
            m_owner.removeConnection(PacketHandler::SERVER_CONNECTION_KEY);
            lost = true;
            return nullptr;
        }
        // The due time is the map's key, so the record must be taken out and inserted again to
        // change it. The number of tries lets the connection choose the next wait.
        m_records.erase(it);
        record->due = t + uint64_t(connection->getResendTimeout(int32_t(record->tries)));
        auto moved = m_records.emplace(record->due, record);
        // False means the connection has no wait for this id any more, so the new entry is taken
        // out again and the loop goes on to the next record.
        if (connection->replaceAckWait(type, id, record)) {
            TRANSPORT_ASSERT_TEXT(type == COMMAND || type == COMMAND_LOW, "packetType == COMMAND_LOW", CHANNEL);
            return record->packet->resendCopy();
        }
        record->queued = false;
        m_records.erase(moved);
    }
}

size_t ResendQueue::size() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_records.size();
}

// An empty queue gives 0.
uint64_t ResendQueue::firstDueTime() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_records.empty() ? 0 : m_records.begin()->first;
}

// ====================================================================== PacketHandler

PacketHandler::PacketHandler(Transmission* transmission, SCBody* receiver, uint64_t handlerId, uint32_t slotFactor,
                             bool registerTimer)
    : PeriodicTimedTimer(TIMER_INTERVAL_MS, "PacketHandler: " + std::to_string(handlerId)),
      m_transmission(transmission),
      m_receiver(receiver),
      m_handlerId(handlerId),
      m_resendQueue(*this) {
    m_receiverHandlerId = handlerId;
    // The product is formed in 64 bits, so a large factor can't wrap before the cap, and 65536
    // slots cover each uint16_t key. A factor of 4 gives 32 slots; a factor of 0 gives none, and
    // the connection then lives in m_overflow.
    const uint64_t slots = std::min<uint64_t>(uint64_t(8) * slotFactor, 65536);
    m_slots.resize(size_t(slots));
    // Comes last because the tick uses the members set above.
    if (registerTimer) startTimer();
}

PacketHandler::~PacketHandler() {
    // First of all: once this returns, the tick neither runs nor will run
    // on the half-destroyed handler.
    stopTimer();
    {
        std::lock_guard<std::mutex> g(m_initLock);
        m_initPacket.reset();
    }
}

// The argument is ignored, since the client keeps its one connection under SERVER_CONNECTION_KEY.
// The shared pointer keeps the connection alive for the caller even if it is removed meanwhile.
std::shared_ptr<Connection> PacketHandler::getConnection(uint16_t) const {
    std::lock_guard<std::recursive_mutex> g(m_connectionsLock);
    if (m_slots.size() > SERVER_CONNECTION_KEY) return m_slots[SERVER_CONNECTION_KEY].second;
    auto it = m_overflow.find(SERVER_CONNECTION_KEY);
    return it == m_overflow.end() ? nullptr : it->second;
}

// Hands out a copy, so the tick can remove connections while it walks the list and needn't hold
// the lock.
std::vector<std::pair<uint16_t, std::shared_ptr<Connection>>> PacketHandler::connectionList() const {
    std::lock_guard<std::recursive_mutex> g(m_connectionsLock);
    std::vector<std::pair<uint16_t, std::shared_ptr<Connection>>> list;
    for (int32_t i = 0; i <= m_highestSlot && i < int32_t(m_slots.size()); ++i)
        if (m_slots[i].second) list.push_back(m_slots[i]);
    for (const auto& e : m_overflow) list.push_back(e);
    return list;
}

bool PacketHandler::connect(const sockaddr_in& peerAddress, int32_t socketId) {
    // Held over both the check and the insertion, so two connects can't both find the place empty.
    // getConnection() takes the mutex again, which works because it is recursive.
    std::lock_guard<std::recursive_mutex> g(m_connectionsLock);
    // Both depend on the order of the caller's connects and disconnects: a
    // mistake there is reported and refused, never ended on.
    if (getConnection()) {
        TRANSPORT_CHECK_FAILED("m_AcceptedConnection.empty()", CHANNEL, m_handlerId);
        return false;
    }
    SocketRecord* socketData = m_transmission ? m_transmission->getSocketRecord(socketId) : nullptr;
    if (!socketData) {
        TRANSPORT_CHECK_FAILED("socketData != 0", CHANNEL, m_handlerId);
        return false;
    }
    // Both address forms start from zero and take over just the port and the address, so the
    // family is AF_INET whatever the caller set.
    sockaddr_storage storage{};
    auto* s4 = reinterpret_cast<sockaddr_in*>(&storage);
    s4->sin_family = AF_INET;
    s4->sin_port = peerAddress.sin_port;
    s4->sin_addr = peerAddress.sin_addr;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = peerAddress.sin_port;
    peer.sin_addr = peerAddress.sin_addr;
    auto connection = std::make_shared<Connection>(peer, socketId, socketData, storage);
    if (m_slots.size() > SERVER_CONNECTION_KEY) {
        m_slots[SERVER_CONNECTION_KEY] = {SERVER_CONNECTION_KEY, connection};
        if (m_highestSlot < int32_t(SERVER_CONNECTION_KEY)) m_highestSlot = SERVER_CONNECTION_KEY;
    } else {
        m_overflow[SERVER_CONNECTION_KEY] = connection;
    }
    return true;
}

// Others may still hold the connection after its removal, so its acknowledgement waits are cleared
// here and not left to its destruction. An unknown key is ignored.
void PacketHandler::removeConnection(uint16_t key) {
    std::lock_guard<std::recursive_mutex> g(m_connectionsLock);
    if (key < m_slots.size()) {
        if (m_slots[key].second) {
            m_slots[key].second->clearAckWaits();
            m_slots[key] = {0, nullptr};
        }
        return;
    }
    auto it = m_overflow.find(key);
    if (it == m_overflow.end()) return;
    it->second->clearAckWaits();
    m_overflow.erase(it);
}

// ---------------------------------------------------------------------- sending

void PacketHandler::sendPacket(std::unique_ptr<OutgoingPacket> packet) {
    if (!packet) return;
    // Read before the move: the order in which arguments are evaluated isn't fixed, so reading it
    // inside the call could meet an empty pointer.
    const uint8_t type = packet->getType();
    sendPacket(std::move(packet), type, false, true);
}

void PacketHandler::handToTransmission(std::unique_ptr<OutgoingPacket> packet,
                                       const std::shared_ptr<Connection>& connection) {
    const uint32_t overhead = m_transmission->getPacketOverhead();
    sockaddr_storage destination;
    {
        // Traffic is counted and the address copied under one hold, which ends before the sending.
        // The packet's type and size must be read before it is moved away.
        auto held = connection->hold();
        connection->addSentTraffic(packet->getType(), packet->getPacketSize() + overhead, 1);
        destination = connection->getPeerSockAddr();
    }
    m_transmission->send(std::move(packet), connection->getSocketRecord(), destination);
}

void PacketHandler::sendPacket(std::unique_ptr<OutgoingPacket> packet, uint8_t packetType, bool skipPacketIDBranding,
                               bool newPacketId) {
    if (!packet) return;
    TRANSPORT_ASSERT_TEXT(!skipPacketIDBranding || packet->getType() == INIT1 || isResendingPacketType(packetType),
                          "!skipPacketIDBranding || packet->getType()==INIT1 || isResendingPacketType(packetType)",
                          CHANNEL);
    TRANSPORT_ASSERT_TEXT(packet->getType() == packetType, "packet->getType() == packetType", CHANNEL);
    auto connection = getConnection();
    // With no connection the packet is dropped without a report.
    if (!connection) return;
    sendPacketOn(connection, std::move(packet), packetType, skipPacketIDBranding, newPacketId);
}

void PacketHandler::sendPacketOn(const std::shared_ptr<Connection>& connection, std::unique_ptr<OutgoingPacket> packet,
                                 uint8_t packetType, bool skipPacketIDBranding, bool newPacketId) {
    // Just new commands are compressed and split. A resend comes with skipPacketIDBranding set and
    // has been through both already.
    if (isResendingPacketType(packetType) && !skipPacketIDBranding) {
        auto* command = dynamic_cast<OutgoingResendingPacket*>(packet.get());
        TRANSPORT_ASSERT_TEXT(command != nullptr, "dynamic_cast<OutgoingResendingPacket*>(packet) != 0", CHANNEL);
        // Compression comes before the size test, since it may make splitting needless.
        if (connection->isCompressionAllowed() && command->getPacketSize() > PACKET_MTU) command->compress();
        if (command->needsSplitting()) {
            auto fragments = command->split();
            packet.reset();
            PacketIdAndGeneration next =
                connection->reservePacketIds(packetType, uint32_t(fragments.size()));
            // The fragments take consecutive ids from the reserved block, which may cross the
            // wrap: after id 65535 in generation 4 comes id 0 in generation 5.
            for (auto& f : fragments) {
                f->setPacketID(next.id);
                f->setGenerationID(next.generation);
                next.id = uint16_t(next.id + 1);
                if (next.id == 0) ++next.generation;
                // Each fragment takes this path again with newPacketId false, so it keeps the id
                // set here but is still encrypted and queued. It fits PACKET_MTU, so it isn't
                // split a second time.
                sendPacket(std::move(f), packetType, false, false);
            }
            return;
        }
    }
    // The trailing byte must come off before the encryption below, while the payload is still
    // readable.
    if ((packetType == VOICE || packetType == VOICE_WHISPER) && !connection->isVoiceTrailingByteAllowed() &&
        packet->hasFlag(FLAG_COMPRESSED))
        packet->removeTrailingByte();

    packetprotection::KeyNonce kn;
    bool encrypt = false;
    {
        // One lock round trip for the packet's connection state.
        auto held = connection->hold();
        packet->setDestination(connection->getPeerAddress());
        packet->setSocketID(connection->getSocketID());
        TRANSPORT_ASSERT_TEXT(packet->getPacketSize() <= PACKET_MTU || packet->getType() == VOICE_WHISPER,
                              "packet->getPacketSize() <= PACKET_MTU || packet->getType() == VOICE_WHISPER", CHANNEL);
        if (!skipPacketIDBranding) {
            // The id and generation are set before the key is fetched, because getKeyNonce() is
            // asked for exactly this pair. Fragments arrive with theirs already set.
            if (newPacketId) {
                const PacketIdAndGeneration n = connection->nextPacketId(packetType);
                packet->setPacketID(n.id);
                packet->setGenerationID(n.generation);
            }
            if (!packet->isUnencrypted()) {
                // The first argument is 1 for sending, where receivePacket() passes 0. Without a
                // key the packet is dropped, not sent in the clear.
                if (!connection->getKeyNonce(1, packet->getPacketID(), packetType, packet->getGenerationID(), kn))
                    return;
                encrypt = true;
            } else {
                TRANSPORT_ASSERT_TEXT(!isResendingPacketType(packetType), "!isResendingPacketType(packetType)",
                                      CHANNEL);
                const auto tag = connection->getUnencryptedTag();
                packet->setTag(tag.data());
            }
        }
    }
    if (!skipPacketIDBranding) {
        // Runs after the hold has ended, on the copy in kn: the first 16 bytes are the key and the
        // rest the nonce.
        if (encrypt) packet->encrypt(kn.data(), kn.data() + SYMMETRIC_LENGTH);
        // Registered before the packet leaves, so that a quick pong finds its ping.
        if (packetType == PING) connection->addPing(packet->getPacketID());
        if (isResendingPacketType(packetType)) {
            std::unique_ptr<OutgoingResendingPacket> command(static_cast<OutgoingResendingPacket*>(packet.release()));
            // Read before the move into the queue, after which the packet is out of reach.
            const bool closing = packetType == COMMAND && command->hasClosingMark();
            connection->queueOutgoing(std::move(command));
            if (closing) connection->startClosing();
            m_resendQueue.flushSendQueue(connection);
            return;
        }
    }
    // A command gets this far only as a resend, whose record is already in ResendQueue. New ones
    // left through the flush above.
    handToTransmission(std::move(packet), connection);
}

// ---------------------------------------------------------------------- pseudo-commands

void PacketHandler::deliverPseudoCommand(const std::string& text) {
    // Events of the transport reach the receiver by the same call as commands from the server.
    // Callers that end a connection deliver first and remove it afterwards, so the packet still
    // carries the peer's address and socket. Without a connection both are zero.
    auto connection = getConnection();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    int32_t socketId = 0;
    if (connection) {
        address = connection->getPeerAddress();
        socketId = connection->getSocketID();
    }
    auto packet = std::make_unique<IncomingPacket>(text, socketId, address);
    if (m_receiver) m_receiver->processCommandData(std::move(packet), this, m_handlerId, false);
}

void PacketHandler::reportConnectFailed(uint32_t status) {
    deliverPseudoCommand("dummy_connectfailed status=" + std::to_string(status));
}

// ---------------------------------------------------------------------- receiving

uint32_t PacketHandler::getInvalidPacketCount() const { return m_invalidPackets.load(); }

void PacketHandler::receivePacket(std::unique_ptr<IncomingPacket> packet) {
    if (!packet) return;
    if (!packet->isValidPacket()) {
        ++m_invalidPackets;
        return;
    }
    const uint8_t type = packet->getType();
    const uint16_t pid = packet->getPacketID();
    // Init packets have their own checks and skip the generation and key handling below.
    if (type == INIT1) {
        processInitPacket(*packet);
        return;
    }
    auto connection = getConnection();
    if (!connection) return;

    uint32_t generation = 0;
    bool hasClientId = false;
    bool fixedKeyCommand = false;
    packetprotection::KeyNonce kn;
    const bool encrypted = !packet->isUnencrypted();
    {
        // The checks before the decryption in one round trip of the lock.
        auto held = connection->hold();
        // The generation is settled before the key, which depends on it. If none fits the id, the
        // packet is dropped here, before the cost of decrypting it.
        generation = connection->getIncomingGeneration(pid, type);
        if (generation == Connection::GENERATION_INVALID) return;
        packet->setGenerationID(generation);

        hasClientId = connection->hasClientID();
        // Before the crypto setup is complete only COMMAND passes. After it ACK passes too, and
        // the other types wait until the client id is known.
        if (type != COMMAND && !(connection->isCryptoInitComplete() && (type == ACK || hasClientId))) return;

        // Id 0 alone isn't enough: after the ids wrap it comes again in a later generation and is
        // then treated like other commands.
        fixedKeyCommand = type == COMMAND && pid == 0 && generation == 0;
        // Anyone knows the fixed key: its command is taken only from the server.
        if (fixedKeyCommand && !sameEndpoint(packet->getSenderAddress(), connection->getPeerAddress())) return;

        if (encrypted) {
            if (!connection->getKeyNonce(0, pid, type, generation, kn)) return;
        } else {
            // Commands are refused in the clear, whatever tag they carry.
            if (isResendingPacketType(type)) return;
            // The plain tag is no secret: every ping, pong and acknowledgement
            // carries it in the clear. Taken from any address, a packet with
            // it would let whoever saw one of them move the client's traffic
            // to an address of their choice (the arrival below follows a new
            // source), play voice into the channel and answer pings. Plain
            // packets are therefore taken only from the server's address;
            // a new server address is followed on encrypted packets alone,
            // and only on one newer than any before it of its type.
            if (!sameEndpoint(packet->getSenderAddress(), connection->getPeerAddress())) return;
            const auto tag = connection->getUnencryptedTag();
            // Voice without the expected tag is let through just until one plain packet with the
            // tag has been seen. From then on the tag is required, as it is for the other types
            // from the start.
            if (packet->hasTag(tag.data())) {
                connection->setPlainPacketSeen();
            } else if (connection->isPlainPacketSeen() || (type != VOICE && type != VOICE_WHISPER)) {
                return;
            }
        }
    }
    // A packet that fails here has changed neither the arrival records nor the peer address, since
    // recordIncoming() comes later.
    if (encrypted && !packet->decrypt(kn.data(), kn.data() + SYMMETRIC_LENGTH)) return;

    const uint32_t overhead = m_transmission ? m_transmission->getPacketOverhead() : 0;
    bool newAddress = false;
    uint16_t clientId = 0;
    sockaddr_in peerAddress{};
    {
        auto held = connection->hold();
        newAddress =
            connection->recordIncoming(type, pid, packet->getPacketSize() + overhead, packet->getSenderAddress());
        // Copied after recordIncoming(), so an answer uses the address as it stands after this
        // arrival.
        clientId = connection->getClientID();
        peerAddress = connection->getPeerAddress();
    }
    if (newAddress) deliverPseudoCommand("dummy_newip");

    switch (type) {
        case VOICE:
            if (m_receiver) m_receiver->processVoiceData(std::move(packet), this, m_handlerId, false);
            return;
        case VOICE_WHISPER:
            if (m_receiver) m_receiver->processVoiceWhisperData(std::move(packet), this, m_handlerId, false);
            return;
        case PING:
            // The pong carries the id of the ping it answers, and gets a packet id of its own in
            // sendPacketOn().
            sendPacketOn(connection,
                         OutgoingPacket::createAnswer(PONG, pid, clientId, connection->sendsPlainControlPackets()),
                         PONG, false, true);
            return;
        case PONG:
            connection->pongReceived(readBE16(packet->data() + SERVER_HEADER_SIZE));
            return;
        case ACK:
        case ACK_LOW: {
            const uint8_t commandType = type == ACK ? COMMAND : COMMAND_LOW;
            // The payload starts with the id of the acknowledged command. An acknowledgement that
            // nothing waits for, such as a repeated one, is ignored.
            const uint16_t acked = readBE16(packet->data() + SERVER_HEADER_SIZE);
            if (connection->isAckWaiting(commandType, acked)) m_resendQueue.ackReceived(connection, commandType, acked);
            return;
        }
        case COMMAND:
        case COMMAND_LOW:
            break;
        default:
            // The validity check admits types 0 to 8 only, and INIT1 went to the handshake.
            TRANSPORT_ASSERT_TEXT(false, "false", CHANNEL);
            return;
    }

    if (!hasClientId) {
        // Before the client id only COMMAND passes the acceptance rule.
        TRANSPORT_ASSERT_TEXT(type == COMMAND, "packetType == COMMAND", CHANNEL);
        packet->setConnection(connection.get());
        // The fixed-key command gets no acknowledgement here. Later commands that arrive before
        // the client id is known get one built from the peer address instead of the id.
        if (!fixedKeyCommand)
            sendPacketOn(connection, OutgoingPacket::createAnswer(ACK, pid, peerAddress), ACK, false, true);
    } else {
        TRANSPORT_ASSERT_TEXT(type == COMMAND || type == COMMAND_LOW, "packetType == COMMAND_LOW", CHANNEL);
        const PacketType answer = type == COMMAND ? ACK : ACK_LOW;
        sendPacketOn(connection,
                     OutgoingPacket::createAnswer(answer, pid, clientId, connection->sendsPlainControlPackets()),
                     answer, false, true);
    }
    // The acknowledgement above doesn't depend on this result, so a repeated command that gets
    // this far is answered again even if it isn't taken in.
    if (!connection->insertIncoming(packet, type, pid)) return;
    // One arrival can release several commands, so the loop runs until there are none.
    // commandDone() follows each of them, including the dummy ones that aren't delivered.
    while (auto command = connection->nextOrderedCommand(type)) {
        // Each command handled before the client id is known restarts the connect timer, so the
        // tick doesn't cut off a login that is making progress.
        if (!connection->hasClientID()) connection->restartConnectTimer();
        if (!command->isDummyCommand() && m_receiver)
            m_receiver->processCommandData(std::move(command), this, m_handlerId, false);
        connection->commandDone(type);
    }
}

// ---------------------------------------------------------------------- tick

void PacketHandler::onTimerEvent(uint64_t t) {
    // The second test catches a clock that was set back. Without it the once-a-second work would
    // stand still until the clock had caught up.
    if (t >= m_lastSecond + 1000 || t < m_lastSecond) {
        m_lastSecond = t;
        for (const auto& [key, connection] : connectionList()) {
            // Until the client id is known just the connect timer is watched, and no pings go out.
            if (!connection->hasClientID()) {
                if (connection->hasConnectTimerExpired()) {
                    reportConnectFailed(ERROR_CONNECT_INIT_FAILED);
                    removeConnection(key);
                }
                continue;
            }
            connection->updateBandwidth(t);
            connection->expirePings();
            sendPacket(OutgoingPacket::createPing(connection->getClientID(), true), PING, false, true);
            // The limit is crossed at 19 unanswered pings, counted after this second's ping has
            // been sent.
            if (connection->getUnansweredPings() > MAX_UNANSWERED_PINGS) {
                deliverPseudoCommand("dummy_connectionlost");
                removeConnection(key);
            }
            if (connection->hasClosingTimedOut()) {
                deliverPseudoCommand("dummy_connectionlost");
                removeConnection(key);
            }
            deliverPseudoCommand("dummy_timerevent");
        }
        // Counts runs of the once-a-second block, so the report goes out about once a minute.
        if (++m_secondsCounter >= 60) {
            m_secondsCounter = 0;
            if (auto connection = getConnection()) {
                // Preset to 0, which is what gets reported for a kind the call leaves untouched.
                // The indexes 0 to 3 follow TrafficKind.
                float loss[4] = {};
                for (int k = 0; k < 4; ++k) connection->getDirectionalPacketLoss(k, true, loss[k]);
                CommandBuilder builder("connectioninfoautoupdate");
                builder.addFloat("connection_server2client_packetloss_speech", loss[0]);
                builder.addFloat("connection_server2client_packetloss_keepalive", loss[1]);
                builder.addFloat("connection_server2client_packetloss_control", loss[2]);
                builder.addFloat("connection_server2client_packetloss_total", loss[3]);
                const std::string text = builder.toString();
                if (connection->isCryptoInitComplete())
                    sendPacket(std::make_unique<OutgoingResendingPacket>(text, connection->getClientID()));
            }
        }
    }

    {
        std::unique_lock<std::mutex> g(m_initLock);
        if (m_initPacket) {
            if (t > m_initFirstSent + INIT_GIVE_UP_MS) {
                if (getConnection()) {
                    // Passes false because m_initLock is held here already, and a std::mutex can't
                    // be taken twice by one thread.
                    clearInitPacket(false);
                    // Released before the report, because the receiver may call back into
                    // handshake methods that take this lock.
                    g.unlock();
                    reportConnectFailed(ERROR_CONNECT_INIT_FAILED);
                    removeConnection(SERVER_CONNECTION_KEY);
                }
            } else if (t > m_initLastSent + INIT_RESEND_MS + (m_initLastSent - m_initFirstSent) / 3) {
                // The wait grows with the time already spent: the first resend comes after more
                // than 500 ms, and if it went out 600 ms into the attempt, the next waits more
                // than 500 + 600 / 3 = 700 ms.
                m_initLastSent = t;
                auto copy = m_initPacket->clone();
                g.unlock();
                sendPacket(std::move(copy), INIT1, true, false);
            }
        }
    }

    for (;;) {
        bool lost = false;
        // Sends each command that is due in this tick. A lost connection doesn't end the loop, so
        // that the next calls can erase the records it left behind.
        auto packet = m_resendQueue.nextResend(t, lost);
        if (packet) {
            const uint8_t type = packet->getType();
            // The copy has its id and is encrypted already, so the branding is skipped.
            sendPacket(std::move(packet), type, true, true);
        } else if (!lost) {
            break;
        }
    }
}

// ---------------------------------------------------------------------- handshake

void PacketHandler::setInitCommand(const std::string& command) {
    std::lock_guard<std::mutex> g(m_initLock);
    m_initCommand = command;
    // Forgets the level of an earlier handshake, which would otherwise make processInitPacket()
    // refuse an equal or easier puzzle at step 5.
    m_puzzleLevel = 0;
}

void PacketHandler::sendInitPacket(std::unique_ptr<OutgoingPacket> initPacket) {
    if (!initPacket || !getConnection()) return;
    clearInitPacket(true);
    {
        std::lock_guard<std::mutex> g(m_initLock);
        // Stored before the sending, so that an answer arriving at once meets the packet it is
        // compared with. The clone stays here for the tick to resend.
        m_initPacket = initPacket->clone();
        m_initFirstSent = m_initLastSent = now();
    }
    const uint8_t type = initPacket->getType();
    sendPacket(std::move(initPacket), type, true, false);
}

// Pass false for takeLock if the caller holds m_initLock already. Without a connection nothing is
// cleared.
void PacketHandler::clearInitPacket(bool takeLock) {
    auto connection = getConnection();
    if (!connection) return;
    connection->clearAckWaits();
    if (takeLock) {
        std::lock_guard<std::mutex> g(m_initLock);
        m_initPacket.reset();
    } else {
        m_initPacket.reset();
    }
}

bool PacketHandler::hasInitPacket() const {
    std::lock_guard<std::mutex> g(m_initLock);
    return m_initPacket != nullptr;
}

uint8_t PacketHandler::getInitPacketStep() const {
    std::lock_guard<std::mutex> g(m_initLock);
    // 255 means that no init packet is waiting for an answer.
    return m_initPacket ? m_initPacket->getInitStep() : 255;
}

int32_t PacketHandler::getPuzzleLevel() const {
    std::lock_guard<std::mutex> g(m_initLock);
    return m_puzzleLevel;
}

void PacketHandler::processInitPacket(const IncomingPacket& packet) {
    auto connection = getConnection();
    // Init answers are taken only from the server's own address: a forged
    // error or step from elsewhere must not end or steer the handshake.
    if (!connection || !sameEndpoint(packet.getSenderAddress(), connection->getPeerAddress())) return;
    const int step = packet.getInitStep();
    const bool errorReport = packet.isCompressed();
    {
        std::lock_guard<std::mutex> g(m_initLock);
        // An answer must be exactly one step past the stored packet: with step 2 stored, just step
        // 3 is taken. An accepted answer clears the stored packet below, so its duplicate finds
        // none and is dropped.
        if (!m_initPacket || int(m_initPacket->getInitStep()) != step - 1) return;
        // An error report is 16 bytes: its flag is honoured before any puzzle field is read.
        if (step == 5 && !errorReport) {
            const int32_t level = int32_t(readBE32(packet.getInitPayload() + 128));
            // A further puzzle must be harder than the last one. If it isn't, the stored packet
            // stays in place and the tick goes on resending it.
            if (m_puzzleLevel >= level) return;
            m_puzzleLevel = level;
        }
        // Ends the resending of the answered packet. The lock is released right after, since the
        // next step takes it again in sendInitPacket().
        clearInitPacket(false);
    }
    if (errorReport) {
        // The report goes out before the removal, so that it still carries the connection's
        // address.
        if (getConnection()) {
            reportConnectFailed(packet.getInitStatus());
            removeConnection(SERVER_CONNECTION_KEY);
        }
        return;
    }
    if (step == 1)
        answerInitStep1(packet);
    else if (step == 3)
        solvePuzzle(packet, true);
    else if (step == 5)
        solvePuzzle(packet, false);
}

void PacketHandler::answerInitStep1(const IncomingPacket& packet) {
    // Step 2 sends the first 20 payload bytes of step 1 back.
    sendInitPacket(OutgoingPacket::createInit(0, 2, packet.getInitPayload(), 20));
}

// Takes x, n and the level from the payload and answers with step 4: the 232 bytes received, the
// 64 of the result and the init command. It solves without m_initLock, so the tick isn't blocked
// on that lock meanwhile. A failure is logged and nothing is sent; the previous init packet is
// already cleared, so nothing is resent either.
void PacketHandler::solvePuzzle(const IncomingPacket& packet, bool rememberLevel) {
    const uint64_t started = now();
    const uint8_t* data = packet.getInitPayload();
    const uint8_t* x = data;
    const uint8_t* n = data + 64;
    const int32_t level = int32_t(readBE32(data + 128));
    if (level > transportconstants::MAX_PUZZLE_LEVEL) {
        transportlog::log("Puzzle level too high, not solving: " + std::to_string(level), transportlog::ERROR_,
                          CHANNEL, m_handlerId);
        return;
    }
    // A zero or even modulus is refused by the solver itself (its result is
    // then logged below).
    uint8_t y[64] = {};
    unsigned long ylen = sizeof(y);
#ifdef TRANSPORT_HAVE_PUZZLE
    const int result = solveRsaPuzzle(x, 64, n, 64, level, y, &ylen);
#else
    (void)x;
    (void)n;
    const int result = -1;
#endif
    if (result != 0) {
        transportlog::log("Error solving puzzle " + std::to_string(result), transportlog::ERROR_, CHANNEL,
                          m_handlerId);
        return;
    }
    // The answer has a fixed field of 64 bytes for the result, so another length can't be used.
    if (ylen != 64) {
        transportlog::log("ylen invalid " + std::to_string(ylen), transportlog::ERROR_, CHANNEL, m_handlerId);
        return;
    }
    std::string command;
    {
        std::lock_guard<std::mutex> g(m_initLock);
        // The level of step 3 becomes the mark that a later step 5 must exceed. At step 5
        // processInitPacket() has stored it already.
        if (rememberLevel) m_puzzleLevel = level;
        command = m_initCommand;
    }
    // 296 is the 232 bytes sent back plus the 64 of the result, so the init command may have up to
    // 186 bytes.
    if (296 + command.size() > 482) {
        transportlog::log("COMMAND_SOLVE_PUZZLE data too large 296 + " + std::to_string(command.size()),
                          transportlog::ERROR_, CHANNEL, m_handlerId);
        return;
    }
    transportlog::log("Puzzle solve time: " + std::to_string(now() - started), transportlog::DEVELOP, CHANNEL,
                      m_handlerId);
    std::vector<uint8_t> answer(296 + command.size());
    std::memcpy(answer.data(), data, 232);
    std::memcpy(answer.data() + 232, y, 64);
    if (!command.empty()) std::memcpy(answer.data() + 296, command.data(), command.size());
    sendInitPacket(OutgoingPacket::createInit(0, 4, answer.data(), uint32_t(answer.size())));
}

// ---------------------------------------------------------------------- pass-through

bool PacketHandler::confirmHandshake(std::string_view value, bool first) {
    // The local pointer keeps the connection alive during the call, even if the tick removes it.
    // Having no connection counts as a failed confirmation.
    auto c = getConnection();
    return c ? c->confirmHandshake(value, first) : false;
}

void PacketHandler::setHandshakeValue(const uint8_t* value10, bool first) {
    if (auto c = getConnection()) c->setHandshakeValue(value10, first);
}

bool PacketHandler::initCrypto(const uint8_t* secret, size_t secretLen, const std::string& serverKey) {
    auto c = getConnection();
    // Without a connection the setup reports false, the same as a failed one.
    return c ? c->initCrypto(secret, secretLen, serverKey) : false;
}

uint32_t PacketHandler::setOwnClientId(uint16_t clientId, bool voiceCapability, bool compressionCapability) {
    auto c = getConnection();
    if (!c) return ERROR_CONNECTION_LOST;
    // The client id switches the handler to normal running: receivePacket() then takes the
    // remaining packet types, the tick starts pinging, and giving up is reported as a lost
    // connection.
    c->setClientID(clientId);
    // Capabilities are just switched on here; passing false leaves the connection as it was.
    if (voiceCapability) c->allowVoiceTrailingByte();
    if (compressionCapability) c->allowCompression();
    return 0;
}
