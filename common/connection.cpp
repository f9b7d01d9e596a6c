/*
 * Keeps the state of one UDP-style connection to a server: packet ids, receive order, keys,
 * acknowledgements, congestion window, pings and statistics. An arriving packet gets its
 * generation from getIncomingGeneration, which picks the key in getKeyNonce; recordIncoming then
 * updates ids, loss and the peer address, and insertIncoming with nextOrderedCommand turn command
 * packets back into ordered commands. Outgoing commands wait in queueOutgoing until
 * nextQueuedToSend finds room in the window, are registered with addAckWait, and give their bytes
 * back in ackReceived. Ids are 16 bits wide and wrap, so they are compared by signed distance and
 * paired with a generation that counts the wraps. The state is guarded by one recursive mutex,
 * because methods call each other while holding it.
 */
#include "common/connection.h"

#include <arpa/inet.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/packet/transportlog.h"
#include "common/parameter/commandbuilder.h"
#include "common/parameter/parameterparser.h"

namespace {
constexpr const char* CHANNEL = "Connection";
// Both window limits are in bytes, since they are compared with sums of packet sizes.
constexpr uint32_t MAX_CONGESTION_WINDOW = 1048576;
constexpr uint32_t INITIAL_CONGESTION_WINDOW = 500;

// Signed distance from b to a across the 16-bit wrap: diff16(2, 65535) is 3, so id 2 counts as
// three steps newer than 65535. The sign is meaningful only while the two ids are less than 32768
// apart.
inline int16_t diff16(uint16_t a, uint16_t b) { return int16_t(uint16_t(a - b)); }
inline uint64_t now() { return transportclock::now(); }
// A stamp that lies in the future also counts as elapsed, so a clock that jumps back ends a wait
// instead of prolonging it.
inline bool hasElapsed(uint64_t stamp, uint64_t ms) {
    const uint64_t t = now();
    return stamp + ms <= t || stamp > t;
}
// Index into the busy marks of nextOrderedCommand: COMMAND has slot 0, and any other type maps to
// slot 1, so callers must have checked for a resending type first.
inline int commandSlot(uint8_t type) { return type == COMMAND ? 0 : 1; }

sockaddr_storage sockAddrFrom(const sockaddr_in& a) {
    sockaddr_storage s{};
    // The address goes through its text form so that an address the
    // platform reads as IPv6 would get that family; IPv4 text stays IPv4.
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof(text));
    in6_addr v6{};
    if (inet_pton(AF_INET6, text, &v6) == 1) {
        auto* s6 = reinterpret_cast<sockaddr_in6*>(&s);
        s6->sin6_family = AF_INET6;
        s6->sin6_port = a.sin_port;
        s6->sin6_addr = v6;
    } else {
        auto* s4 = reinterpret_cast<sockaddr_in*>(&s);
        s4->sin_family = AF_INET;
        // The port is copied as it stands, because both structures hold it in network byte order.
        s4->sin_port = a.sin_port;
        inet_pton(AF_INET, text, &s4->sin_addr);
    }
    return s;
}
}  // namespace

// m_CreationTime is copied from m_ConnectTimer, so m_ConnectTimer has to be declared first in the
// class: members are initialised in declaration order, not in the order written here.
Connection::Connection(const sockaddr_in& peerAddress, int32_t socketId, SocketRecord* socketRecord,
                       const sockaddr_storage& peerSockAddr)
    : m_SocketID(socketId),
      m_PeerAddress(peerAddress),
      m_ConnectTimer(now()),
      m_CreationTime(m_ConnectTimer),
      m_SocketData(socketRecord),
      m_PeerSockAddr(peerSockAddr) {
    initPacketTypeState();
}

// Ids start one step before the first real one. With id 65535 and generation 0xFFFFFFFF, the first
// increment wraps both, so the first packet of a type gets id 0 in generation 0, for sending and
// receiving alike.
void Connection::initPacketTypeState() {
    const uint64_t t = now();
    for (unsigned i = 0; i < PACKET_TYPE_COUNT; ++i) {
        m_LastDeliveredID[i] = 65535;
        m_PacketID[i] = {65535, 0xFFFFFFFFu};
        m_IncomingPacketID[i] = {65535, 0xFFFFFFFFu};
        // The 15 slots start as received; otherwise the first 15 packets would push out empty
        // slots and be counted as losses.
        m_ReceiveWindow[i].assign(15, true);
    }
    m_Bandwidth.assign(3, BandwidthCalculator(60, t, 0, 0));
}

Connection::~Connection() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    for (auto& l : m_SortedPacketList) l.clear();
    for (auto& dir : m_KeyCache)
        for (auto& q : dir) q.clear();
    for (auto& q : m_SendQueue) q.clear();
}

// ---------------------------------------------------------------- ids

bool Connection::setClientID(uint16_t clientId) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (m_iClientID != 0 || clientId == 0) {
        // Reached from the server's data: an initserver with aclid=0 asks for
        // id 0, and a repeated answer for a second id. Reported at ERROR and
        // refused, because a peer's data must not end the process; the id
        // already held stays.
        TRANSPORT_CHECK_FAILED("m_iClientID == 0 && clientID != 0", CHANNEL, 0);
        return false;
    }
    m_iClientID = clientId;
    // Commands sent before the id was known are no longer waited for, and their bytes stop
    // counting against the congestion window.
    clearAckWaits();
    return true;
}

uint16_t Connection::getClientID() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_iClientID;
}

bool Connection::hasClientID() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_iClientID != 0;
}

// The 20 handshake bytes are two halves of 10, the first at offset 0 and the second at offset 10.
// value10 must point to at least 10 readable bytes.
void Connection::setHandshakeValue(const uint8_t* value10, bool first) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    std::memcpy(m_HandshakeValues.data() + (first ? 0 : 10), value10, 10);
}

// Compares the peer's value with the half stored by setHandshakeValue. This has to happen before
// initCrypto, which overwrites both halves with mixed key material.
bool Connection::confirmHandshake(std::string_view value, bool first) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // A second confirmation after a successful one would follow a peer's
    // repeated answer: reported at ERROR, never ended on, and the new
    // comparison takes effect.
    if (m_handShakeConfirmedIP) TRANSPORT_CHECK_FAILED("!m_handShakeConfirmedIP", CHANNEL, 0);
    const uint8_t* slot = m_HandshakeValues.data() + (first ? 0 : 10);
    // The length is tested first, so memcmp never reads past a short value.
    m_handShakeConfirmedIP = value.size() == 10 && std::memcmp(value.data(), slot, 10) == 0;
    return m_handShakeConfirmedIP;
}

PacketIdAndGeneration Connection::nextPacketId(uint8_t type) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    TRANSPORT_ASSERT_TEXT(type < m_PacketID.size(), "packetType < m_PacketID.size()", CHANNEL);
    auto& p = m_PacketID[type];
    p.id = uint16_t(p.id + 1);
    // Id 0 is reached only by wrapping from 65535, so this is the one place where a single step
    // starts a new generation.
    if (p.id == 0) ++p.generation;
    return p;
}

// Takes count consecutive ids in one step under the lock, so that no other sender's id falls
// between them, and returns the first with its own generation. A count of 0 still uses up one id.
// The count must not exceed 65536, because at most one wrap is detected.
PacketIdAndGeneration Connection::reservePacketIds(uint8_t type, uint32_t count) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    TRANSPORT_ASSERT_TEXT(type < m_PacketID.size(), "packetType < m_PacketID.size()", CHANNEL);
    const PacketIdAndGeneration first = nextPacketId(type);
    auto& p = m_PacketID[type];
    p.id = uint16_t(p.id + (count ? count - 1 : 0));
    // A last id below the first means the range wrapped. If the previous id was 65533 and count is
    // 3, the range is 65534, 65535, 0; the stored id becomes 0 and the generation goes up, while
    // the returned first id keeps the old generation.
    if (p.id < first.id) ++p.generation;
    return first;
}

// Works out which generation a received 16-bit id belongs to without changing any state, so it can
// be asked before the packet is known to be genuine. GENERATION_INVALID means the packet is to be
// refused.
uint32_t Connection::getIncomingGeneration(uint16_t pid, uint8_t type) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (type >= PACKET_TYPE_COUNT) return GENERATION_INVALID;
    if (isResendingPacketType(type)) {
        // For commands the window is measured from the last delivered id and accepts distances
        // from -8191 to 24575. Older ids inside the window still get a generation, so a repeated
        // command can be decrypted and recognised as a repeat.
        if (int16_t(uint16_t(pid - m_LastDeliveredID[type] + 8192)) <= 0) {
            transportlog::log("Resending packet missed arrival window", transportlog::WARNING, CHANNEL, 0);
            return GENERATION_INVALID;
        }
    } else if (int16_t(uint16_t(pid - m_IncomingPacketID[type].id + 8192)) < 0) {
        return GENERATION_INVALID;
    }
    const auto& c = m_IncomingPacketID[type];
    const int16_t d = diff16(pid, c.id);
    // An older packet with a numerically larger id was sent before the wrap: with newest id 3 in
    // generation 2, id 65534 is five steps back and belongs to generation 1. In generation 0 there
    // is nothing before the wrap, so the packet is refused.
    if (d < 0 && pid > c.id) return int32_t(c.generation) > 0 ? c.generation - 1 : GENERATION_INVALID;
    // The opposite case: with newest id 65534, id 1 is three steps ahead and already belongs to
    // the next generation.
    if (d > 0 && pid < c.id) return c.generation + 1;
    return c.generation;
}

// Counts the packet, follows the peer's address and moves the newest id forward. Returns true when
// the peer was followed to a different IP address. The type serves as an index, so it must be
// below PACKET_TYPE_COUNT, and getIncomingGeneration has to be asked before this call moves the id
// it compares with.
bool Connection::recordIncoming(uint8_t type, uint16_t pid, uint32_t size, const sockaddr_in& source) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    const TrafficKind kind = trafficKindOfPacketType(type);
    addReceivedTraffic(type, size, 1);

    auto& c = m_IncomingPacketID[type];
    // The peer is followed to a new source only on a packet newer than every
    // one of its type received so far. Taking the source of any packet that
    // decrypts, as the plain rule reads, would hand the connection to whoever
    // resends one old datagram from their own address (voice is taken up to
    // 8192 ids behind the newest, and a command's repeat is found only after
    // this): the client's commands, voice and pings would go there, and the
    // plain packets would then be taken from there alone. A datagram seen
    // before is never newer, while a server that really moved (a NAT's new
    // binding) sends newer ones; this is decided before the answer to the
    // packet goes out, so that it goes to the address followed.
    const bool newest = diff16(pid, c.id) > 0;
    const bool changed = newest && source.sin_addr.s_addr != m_PeerAddress.sin_addr.s_addr;
    if (changed) m_PeerSockAddr = sockAddrFrom(source);
    if (newest) m_PeerAddress = source;

    // Ids advance one at a time so that a wrap in the middle of a jump also raises the generation.
    auto advance = [&c]() {
        c.id = uint16_t(c.id + 1);
        if (c.id == 0) ++c.generation;
    };
    // Command packets are sent again until acknowledged, so a gap in their ids is no sign of loss
    // and they stay out of the loss figures.
    if (isResendingPacketType(type)) {
        while (diff16(pid, c.id) > 0) advance();
        return changed;
    }
    // Slot 0 of the window stands for the newest id and slot 14 for the id 14 before it. Each step
    // drops the oldest slot and opens an empty one; an id counts as lost only if its slot is still
    // empty when it falls out, which gives late packets time to arrive.
    auto& window = m_ReceiveWindow[type];
    while (diff16(pid, c.id) > 0) {
        const bool removed = window.back();
        window.pop_back();
        window.push_front(false);
        // A moving average in which each id weighs 0.5 percent: from 0, one lost id gives 0.005,
        // and a received one after it brings that down to 0.004975.
        m_PacketLoss[kind] = m_PacketLoss[kind] * 0.995f + (removed ? 0.f : 0.005f);
        m_PacketLossTotal = m_PacketLossTotal * 0.995f + (removed ? 0.f : 0.005f);
        advance();
    }
    // After the loop the packet is the newest id or an older one, so d is how far it lies behind.
    // If 22 arrives after 20, slot 1 stays empty for 21 and is filled when 21 comes late. A packet
    // 15 or more behind has no slot left and changes nothing.
    const uint16_t d = uint16_t(c.id - pid);
    if (d < 15) window[d] = true;
    return changed;
}

// Stores a command packet until its turn comes. Ownership moves into the list only when true is
// returned; with false, because the id was already delivered or is already stored, the packet
// stays with the caller.
bool Connection::insertIncoming(std::unique_ptr<IncomingPacket>& packet, uint8_t type, uint16_t pid) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (type >= PACKET_TYPE_COUNT || !packet) return false;
    if (diff16(pid, m_LastDeliveredID[type]) < 1) return false;
    auto& list = m_SortedPacketList[type];
    if (list.count(pid)) return false;
    list.emplace(pid, std::move(packet));
    return true;
}

// Returns the next command in id order, merged from its fragments if needed, or null when the next
// id is missing, a fragment is missing, or another caller holds this type. After each non-null
// result the caller must call commandDone with the same type; until then no further command of
// that type is handed out, which keeps processing in order across threads.
std::unique_ptr<IncomingPacket> Connection::nextOrderedCommand(uint8_t type) {
    if (!isResendingPacketType(type)) return nullptr;
    // A command's packets leave the ordered list under the lock; merging and
    // expanding them (kilobytes for a login's lists) happen after it, so that
    // the receive path of other datagrams and the senders do not wait for
    // that. The busy mark keeps every other caller off this type meanwhile.
    for (;;) {
        std::unique_ptr<IncomingPacket> single;
        std::vector<std::unique_ptr<IncomingPacket>> fragments;
        {
            std::lock_guard<std::recursive_mutex> g(m_lock);
            if (m_CommandInProgress[commandSlot(type)]) return nullptr;
            auto& list = m_SortedPacketList[type];
            auto& scan = m_FragmentScan[type];
            if (list.empty()) return nullptr;
            const uint16_t wanted = uint16_t(m_LastDeliveredID[type] + 1);
            auto start = list.begin();
            // Keys sort by plain number, so after a wrap later ids stand before earlier ones. With
            // 65534 delivered and 0 and 65535 stored, the first entry is 0, and the search finds
            // 65535 instead.
            if (!(start->first > m_LastDeliveredID[type])) start = list.lower_bound(wanted);
            if (start == list.end() || start->first != wanted) return nullptr;

            if (!start->second->hasFragmentFlag()) {
                single = std::move(start->second);
                list.erase(start);
                m_LastDeliveredID[type] = wanted;
            } else {
                // The fragment flag stands on the first and last packet of a split command, not on
                // those between. The walk resumes at the last fragment reached by an earlier call,
                // so a long command is not walked from its start for each new packet. The stored
                // position is an iterator, so entries of this list must not be erased elsewhere
                // while a scan is under way.
                auto pos = scan.underWay ? scan.position : start;
                scan.underWay = true;
                auto step = [&](uint16_t& expected) {
                    expected = uint16_t(expected + 1);
                    ++pos;
                    if (expected == 0) {
                        // The ids wrapped: 65535 is the largest key, so nothing follows it.
                        TRANSPORT_ASSERT_TEXT(pos == list.end(), "j == m_SortedPacketList[packetType].end()", CHANNEL);
                        pos = list.begin();
                    }
                };
                uint16_t expected = pos->first;
                step(expected);
                while (pos != list.end() && pos->first == expected && !pos->second->hasFragmentFlag()) step(expected);
                if (pos == list.end() || pos->first != expected) {
                    // Remember the last fragment before the gap. When the walk has wrapped to the
                    // front of the list, that fragment is the entry at the end, not one before the
                    // beginning.
                    scan.position = pos == list.begin() ? std::prev(list.end()) : std::prev(pos);
                    return nullptr;
                }
                // pos holds the last fragment: the walk above stops only at a flag.
                TRANSPORT_ASSERT_TEXT(pos->second->hasFragmentFlag(), "j->second->hasFragmentFlag()", CHANNEL);
                scan.underWay = false;
                // The whole command counts as delivered from here, even if merging fails later, so
                // insertIncoming refuses repeats of its fragments.
                m_LastDeliveredID[type] = pos->first;
                // Takes the fragments from start to pos in sending order and continues at the
                // front of the list after a wrap: 65534, 65535, 0 are collected in that order,
                // although 0 is the smallest key.
                for (auto it = start;;) {
                    fragments.push_back(std::move(it->second));
                    const bool last = it == pos;
                    it = list.erase(it);
                    if (last) break;
                    if (it == list.end()) it = list.begin();
                }
            }
            // A single packet, or the fragments the merged command is built from.
            TRANSPORT_ASSERT_TEXT(single != nullptr || !fragments.empty(), "result != 0", CHANNEL);
            // Set under the same lock that removed the packets, so no second caller can take the
            // following command before this one is finished.
            m_CommandInProgress[commandSlot(type)] = true;
        }
        if (single) {
            if (single->isCompressed()) single->decompress();
            return single;
        }
        std::vector<const IncomingPacket*> parts;
        parts.reserve(fragments.size());
        for (const auto& f : fragments) parts.push_back(f.get());
        auto merged = std::make_unique<IncomingPacket>(parts);
        parts.clear();
        fragments.clear();
        if (merged->getPacketSize() != 0 && merged->isValidPacket()) return merged;
        // Corrupt or oversized: the whole command goes, later ones still flow.
        transportlog::log("dropping fragmented command that could not be merged", transportlog::WARNING, CHANNEL, 0);
        // Nothing is returned for a dropped command, so the caller will not call commandDone; the
        // mark is cleared here, and the loop looks for the next command.
        std::lock_guard<std::recursive_mutex> g(m_lock);
        m_CommandInProgress[commandSlot(type)] = false;
    }
}

// Ends the hold taken by nextOrderedCommand. It is called once the command has been processed, not
// merely fetched, since the next one may be handed to another thread right after.
void Connection::commandDone(uint8_t type) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_CommandInProgress[commandSlot(type)] = false;
}

// Before the first delivery this is 65535. An unknown type gives 0, which looks the same as a
// delivered id 0.
uint16_t Connection::getLastDeliveredID(uint8_t type) const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return type < PACKET_TYPE_COUNT ? m_LastDeliveredID[type] : 0;
}

// ---------------------------------------------------------------- crypto

bool Connection::initCrypto(const uint8_t* secret, size_t secretLen, const std::string& serverKey) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // The key is agreed once per connection: the login answers a repeated
    // initivexpand without a second initialisation, so a second call is a
    // fault of the caller.
    TRANSPORT_ASSERT_TEXT(!m_cryptoInitComplete, "!m_cryptoInitComplete", CHANNEL);
    uint8_t d1[20];
    int hashError = 0;
    if (!packetprotection::sha1(secret, secretLen, d1, &hashError)) {
        transportlog::log("Received Error " + std::to_string(hashError), transportlog::CRITICAL, CHANNEL, 0);
        return false;
    }
    // The 20 handshake bytes match the length of a SHA-1 digest, so each byte is combined with one
    // digest byte in place. The original values are gone afterwards.
    for (int i = 0; i < 20; ++i) m_HandshakeValues[i] ^= d1[i];
    m_cryptoInitComplete = true;
    m_ServerKey = serverKey;
    uint8_t d2[20];
    if (!packetprotection::sha1(m_HandshakeValues.data(), 20, d2, &hashError)) {
        transportlog::log("Received  Error " + std::to_string(hashError), transportlog::CRITICAL, CHANNEL, 0);
        return false;
    }
    // The tag is the first 8 bytes of a hash over the mixed values, so both ends can compute it
    // without sending it.
    std::memcpy(m_UnencryptedTag.data(), d2, 8);
    return true;
}

// Delivers the key and nonce for one packet, and false when no key can be had yet. The cache is
// keyed by generation alone, which holds because the handshake values do not change again after
// initCrypto.
bool Connection::getKeyNonce(int direction, uint16_t pid, uint8_t type, uint32_t generation,
                             packetprotection::KeyNonce& out) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // The very first command is sent before a secret has been agreed, so it uses the fixed pair,
    // both before and after initCrypto, and no packet id is mixed in.
    if (type == COMMAND && pid == 0 && generation == 0) {
        out = packetprotection::fixedKeyNonce();
        return true;
    }
    if (!m_cryptoInitComplete || type >= PACKET_TYPE_COUNT) return false;
    auto& q = m_KeyCache[direction == 1 ? 1 : 0][type];
    if (!q.empty() && q.front().generation == generation) {
        out = q.front().keyNonce;
    } else if (!q.empty() && q.back().generation == generation) {
        out = q.back().keyNonce;
    } else {
        KeyCacheEntry e{generation, {}};
        int hashError = 0;
        if (!packetprotection::deriveKeyNonce(direction, type, generation, m_HandshakeValues.data(), e.keyNonce,
                                              &hashError)) {
            transportlog::log("Received Error: " + std::to_string(hashError), transportlog::CRITICAL, CHANNEL, 0);
            return false;
        }
        q.push_back(e);
        // Two generations are kept per direction and type: around a wrap, packets of the old and
        // the new one arrive mixed, and with a single entry each change would derive the key
        // again.
        if (q.size() > 2) q.pop_front();
        out = e.keyNonce;
    }
    // The id is applied to the copy in out, so the cached pair stays usable for other ids of the
    // same generation.
    packetprotection::applyPacketId(out, pid);
    return true;
}

bool Connection::isCryptoInitComplete() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_cryptoInitComplete;
}

std::array<uint8_t, 8> Connection::getUnencryptedTag() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_UnencryptedTag;
}

std::string Connection::getServerPublicKey() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_ServerKey;
}

std::array<uint8_t, 20> Connection::getHandshakeValues() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_HandshakeValues;
}

// ---------------------------------------------------------------- acknowledgements

void Connection::queueOutgoing(std::unique_ptr<OutgoingResendingPacket> packet) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    const uint8_t type = packet->getType();
    if (type >= PACKET_TYPE_COUNT) return;
    m_SendQueue[type].push_back(std::move(packet));
}

// Hands out the next packet if it fits the congestion window, and counts its bytes as in flight.
// The size must stay the same until ackReceived, which subtracts it again.
std::unique_ptr<OutgoingResendingPacket> Connection::nextQueuedToSend() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // COMMAND goes first, and COMMAND_LOW is considered only when that queue is empty. A COMMAND
    // packet that does not fit therefore holds back the low queue too.
    auto* q = !m_SendQueue[COMMAND].empty()       ? &m_SendQueue[COMMAND]
              : !m_SendQueue[COMMAND_LOW].empty() ? &m_SendQueue[COMMAND_LOW]
                                                  : nullptr;
    if (!q) return nullptr;
    const uint32_t s = q->front()->getPacketSize();
    // With a window of 500 and 400 bytes in flight, 100 more may go and 101 must wait. The sum is
    // taken in 64 bits so that it cannot wrap to a small number.
    if (uint64_t(s) + m_BytesInFlight > m_CongestionWindow) return nullptr;
    auto p = std::move(q->front());
    q->pop_front();
    m_BytesInFlight += s;
    return p;
}

// Only the position is kept here, not the packet, and ackReceived reads the packet through it. It
// must stay valid until the wait is acknowledged, replaced or cleared.
void Connection::addAckWait(uint8_t type, uint16_t pid, ResendPosition position) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    TRANSPORT_ASSERT_TEXT(type < m_AckWaitIterList.size(), "packetType < m_AckWaitIterList.size()", CHANNEL);
    auto& waits = m_AckWaitIterList[type];
    // Each id is registered once; only a peer that leaves one command
    // unacknowledged while 65536 later ones go out brings its id round again.
    // That is reported and the newer packet is the one waited for.
    if (waits.find(pid) != waits.end())
        TRANSPORT_CHECK_FAILED("m_AckWaitIterList[packetType].find(pID) == m_AckWaitIterList[packetType].end()",
                               CHANNEL, 0);
    waits[pid] = position;
}

bool Connection::isAckWaiting(uint8_t type, uint16_t pid) const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // The packet handler asks only for the command types it sends.
    TRANSPORT_ASSERT_TEXT(type < m_AckWaitIterList.size(), "packetType < m_AckWaitIterList.size()", CHANNEL);
    return m_AckWaitIterList[type].count(pid) != 0;
}

// Points the wait at the packet's new place after a resend and treats the resend as a sign of
// congestion. False means the id is no longer waited for.
bool Connection::replaceAckWait(uint8_t type, uint16_t pid, ResendPosition position) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    TRANSPORT_ASSERT_TEXT(type < m_AckWaitIterList.size(), "packetType < m_AckWaitIterList.size()", CHANNEL);
    auto it = m_AckWaitIterList[type].find(pid);
    if (it == m_AckWaitIterList[type].end()) return false;
    TRANSPORT_ASSERT_TEXT(isResendingPacketType(type), "isResendingPacketType(packetType)", CHANNEL);
    it->second = position;
    // One burst of losses should shrink the window once. With a window of 8000 and 6000 in flight,
    // the first resend sets the threshold to 4000 and the window to 500; for the next one 6000
    // exceeds 500, so the threshold is not cut again to 250.
    if (m_BytesInFlight <= m_CongestionWindow) {
        m_SlowStartThreshold = m_CongestionWindow / 2;
        m_CongestionWindow = INITIAL_CONGESTION_WINDOW;
    }
    return true;
}

// Ends the wait for a packet, returns its bytes to the window and lets the window grow. The
// position goes back to the caller, whose resend entry must still exist during this call. A
// repeated or unknown acknowledgement gives false and changes nothing.
bool Connection::ackReceived(uint8_t type, uint16_t pid, ResendPosition& position) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // The packet handler maps ACK and ACK_LOW to the command types before it asks.
    TRANSPORT_ASSERT_TEXT(type < m_AckWaitIterList.size(), "packetType < m_AckWaitIterList.size()", CHANNEL);
    TRANSPORT_ASSERT_TEXT(isResendingPacketType(type), "isResendingPacketType(packetType)", CHANNEL);
    auto it = m_AckWaitIterList[type].find(pid);
    if (it == m_AckWaitIterList[type].end()) return false;
    position = it->second;
    const uint32_t s = position->packet->getPacketSize();
    // Clamped at 0, because startClosing resets the count while COMMAND waits remain, and a later
    // acknowledgement would otherwise wrap it to a huge value.
    m_BytesInFlight = m_BytesInFlight < s ? 0 : m_BytesInFlight - s;
    // Below the threshold the window grows by the full packet size, which is fast. Above it the
    // growth is size squared over window: 500 bytes at a window of 10000 add 25. A small packet
    // can divide to 0, so at least 1 byte is added.
    if (m_CongestionWindow < m_SlowStartThreshold) {
        m_CongestionWindow += s;
    } else {
        const uint32_t q = uint32_t((uint64_t(s) * s) / m_CongestionWindow);
        m_CongestionWindow += q ? q : 1;
    }
    if (m_CongestionWindow > MAX_CONGESTION_WINDOW) m_CongestionWindow = MAX_CONGESTION_WINDOW;
    m_AckWaitIterList[type].erase(it);
    return true;
}

void Connection::clearAckWaits() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    for (auto& m : m_AckWaitIterList) m.clear();
    m_BytesInFlight = 0;
}

void Connection::startClosing() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_ClosingTime = now();
    m_Closing = true;
    // Waits for COMMAND stay, so the acknowledgement of a last command can still be matched while
    // closing; the other types are given up.
    for (unsigned t = 0; t < m_AckWaitIterList.size(); ++t)
        if (t != COMMAND) m_AckWaitIterList[t].clear();
    m_BytesInFlight = 0;
}

bool Connection::isClosing() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_Closing;
}

bool Connection::hasClosingTimedOut() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!m_Closing) return false;
    const uint64_t t = now();
    // More than 5000 ms after startClosing, or a clock that moved back behind it, ends the wait.
    return t < m_ClosingTime || t > m_ClosingTime + 5000;
}

uint32_t Connection::getCongestionWindow() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_CongestionWindow;
}
uint32_t Connection::getBytesInFlight() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_BytesInFlight;
}
uint32_t Connection::getSlowStartThreshold() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_SlowStartThreshold;
}
size_t Connection::getQueuedCount(uint8_t type) const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return type < PACKET_TYPE_COUNT ? m_SendQueue[type].size() : 0;
}
void Connection::setWindowForTest(uint32_t window, uint32_t threshold, uint32_t bytesInFlight) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_CongestionWindow = window;
    m_SlowStartThreshold = threshold;
    m_BytesInFlight = bytesInFlight;
}

// ---------------------------------------------------------------- pings

void Connection::addPing(uint16_t pingId) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_PendingPings.push_back({pingId, now()});
}

// Matches a pong to its ping and takes the round trip as a sample. Any match resets the unanswered
// count, even if the time is too long to be used. An id that is no longer pending, such as one
// already expired, changes nothing.
void Connection::pongReceived(uint16_t pingId) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    for (auto it = m_PendingPings.begin(); it != m_PendingPings.end(); ++it) {
        if (it->id > pingId) return;
        if (it->id != pingId) continue;
        const uint64_t elapsed = now() - it->sent;
        // The limit also drops the huge unsigned value that results when the clock has moved back
        // since the ping was sent.
        if (elapsed < 65535) addPingTime(uint32_t(elapsed));
        m_UnansweredPings = 0;
        m_PendingPings.erase(it);
        return;
    }
}

void Connection::expirePings() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // Pings are appended as they are sent, so the oldest is at the front and the loop can stop at
    // the first one younger than 10 seconds.
    while (!m_PendingPings.empty() && hasElapsed(m_PendingPings.front().sent, 10000)) {
        ++m_UnansweredPings;
        m_PendingPings.pop_front();
    }
}

// Keeps average and deviation over the last MAXPINGS samples from running sums, so a new sample
// does not need a pass over the old ones. Each sample must enter and leave both sums together with
// its entry in m_PingData.
void Connection::addPingTime(uint32_t t) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    ++m_PingCount;
    m_PingData.push_back(t);
    m_PingDataSum += t;
    m_PingDataSquareSum += uint64_t(t) * t;
    uint32_t n = m_PingCount;
    if (m_PingCount > MAXPINGS) {
        TRANSPORT_ASSERT_TEXT(m_PingData.size() == MAXPINGS + 1, "m_PingData.size() == MAXPINGS + 1", CHANNEL);
        TRANSPORT_ASSERT_TEXT(m_PingDataSum >= t, "m_PingDataSum >= elapsedPongTime", CHANNEL);
        const uint64_t oldest = m_PingData.front();
        m_PingDataSum -= oldest;
        m_PingDataSquareSum -= oldest * oldest;
        m_PingData.pop_front();
        --m_PingCount;
        n = MAXPINGS;
    }
    // The figures are given out only from the sixth sample on; until then getPing fails and
    // getResendTimeout uses its fixed base.
    m_PingValid = m_PingCount > 5;
    // In double, not single precision: the square sum of slow pings needs up
    // to 37 bits, and a float keeps 24, so the difference below would lose
    // every digit of the variance and give a deviation that is plainly wrong
    // (or none at all). The truncated average is the same either way.
    const double avg = double(m_PingDataSum) / n;
    m_Ping = uint32_t(float(avg));
    // Rounding can leave a tiny negative variance for equal samples: clamp,
    // so the deviation is never NaN.
    double variance = (double(m_PingDataSquareSum) - double(m_PingDataSum) * avg) / n;
    if (!(variance > 0.0)) variance = 0.0;
    m_PingDeviation = float(std::sqrt(variance));
}

// ---------------------------------------------------------------- statistics

void Connection::addSentTraffic(uint8_t type, uint32_t bytes, uint32_t packets) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    const TrafficKind kind = trafficKindOfPacketType(type);
    m_PacketsSent[kind] += packets;
    m_BytesSent[kind] += bytes;
}

void Connection::addReceivedTraffic(uint8_t type, uint32_t bytes, uint32_t packets) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    const TrafficKind kind = trafficKindOfPacketType(type);
    m_PacketsReceived[kind] += packets;
    m_BytesReceived[kind] += bytes;
}

void Connection::updateBandwidth(uint64_t t) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // Passes running totals, not amounts since the last call. Received goes first and sent second,
    // and the readers rely on that: getBandwidth is read as received and getSecondBandwidth as
    // sent.
    for (int k = 0; k < 3; ++k) m_Bandwidth[k].update(t, m_BytesReceived[k], m_BytesSent[k], false);
}

namespace {
uint64_t sumOrOne(const std::array<uint64_t, 3>& a, int kind) {
    if (kind == KIND_TOTAL) return a[0] + a[1] + a[2];
    return kind >= 0 && kind < 3 ? a[kind] : 0;
}
uint64_t truncRate(float r) {
    // Written as a negated comparison so that NaN gives 0 as well.
    if (!(r > 0.f)) return 0;
    // As a float this constant rounds up to 2 to the power 64. Converting a value that large to
    // uint64_t is undefined in C++, so it is capped before the cast.
    if (r >= 18446744073709551615.0f) return UINT64_MAX;
    return uint64_t(r);
}
}  // namespace

uint64_t Connection::getPacketsSent(int kind) const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return sumOrOne(m_PacketsSent, kind);
}
uint64_t Connection::getBytesSent(int kind) const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return sumOrOne(m_BytesSent, kind);
}
uint64_t Connection::getPacketsReceived(int kind) const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return sumOrOne(m_PacketsReceived, kind);
}
uint64_t Connection::getBytesReceived(int kind) const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return sumOrOne(m_BytesReceived, kind);
}

// For the total, each kind is truncated before adding: three rates of 1.9 give 3, not 5. An
// unknown kind matches nothing and gives 0 for both directions.
BandwidthPair Connection::bandwidthOver(int kind, uint32_t span) const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    BandwidthPair r{0, 0};
    for (int k = 0; k < 3; ++k) {
        if (kind != KIND_TOTAL && kind != k) continue;
        r.received += truncRate(m_Bandwidth[k].getBandwidth(span));
        r.sent += truncRate(m_Bandwidth[k].getSecondBandwidth(span));
    }
    return r;
}

BandwidthPair Connection::getBandwidthLastSecond(int kind) const { return bandwidthOver(kind, 1); }
BandwidthPair Connection::getBandwidthLastMinute(int kind) const { return bandwidthOver(kind, 60); }

uint32_t Connection::getPacketLoss(int kind, float& out) const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // A negative first entry means that no figures from the server have been stored yet;
    // applyConnectionInfo replaces all four at once, so testing one is enough.
    if (m_ReportedPacketLoss[0] < 0.f || kind < 0 || kind > 3) return ERROR_NOT_POSSIBLE;
    const float s = kind == KIND_TOTAL ? m_PacketLossTotal : m_PacketLoss[kind];
    const float c = m_ReportedPacketLoss[kind];
    // The chance that a packet is lost on at least one of the two ways, taken as independent: 0.1
    // and 0.2 give 0.3 - 0.02 = 0.28.
    out = s + c - s * c;
    return 0;
}

// The server-to-client figure is measured here by recordIncoming and is available at once; the
// other direction is known only from the server's report.
uint32_t Connection::getDirectionalPacketLoss(int kind, bool serverToClient, float& out) const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (kind < 0 || kind > 3) return ERROR_NOT_POSSIBLE;
    if (serverToClient) {
        out = kind == KIND_TOTAL ? m_PacketLossTotal : m_PacketLoss[kind];
        return 0;
    }
    if (m_ReportedPacketLoss[0] < 0.f) return ERROR_NOT_POSSIBLE;
    out = m_ReportedPacketLoss[kind];
    return 0;
}

uint32_t Connection::getPing(uint32_t& out) const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!m_PingValid) return ERROR_NOT_POSSIBLE;
    out = m_Ping;
    return 0;
}

uint32_t Connection::getPingDeviation(float& out) const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!m_PingValid) return ERROR_NOT_POSSIBLE;
    out = m_PingDeviation;
    return 0;
}

uint64_t Connection::getConnectedTime() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // Counted from construction; restartConnectTimer does not affect it.
    return now() - m_CreationTime;
}

// Takes no lock itself, so the caller must hold m_lock, as the getters below do.
bool Connection::connectionInfoCurrent() const {
    // The time of the last info alone would make a connection that never got
    // one look current while the tick is below 5000 (just after the system
    // starts, and after every wrap of the 32-bit tick): the getters would
    // hand out an empty address, port 0 and idle time 0 as the server's.
    return m_ConnectionInfoReceived && m_ConnectionInfoTime + 5000 >= now();
}

uint32_t Connection::getIdleTime(uint64_t& out) const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!connectionInfoCurrent()) return ERROR_NOT_POSSIBLE;
    out = m_IdleTime;
    return 0;
}

uint32_t Connection::getClientIp(std::string& out) const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!connectionInfoCurrent()) return ERROR_NOT_POSSIBLE;
    out = m_ClientIP;
    return 0;
}

uint32_t Connection::getClientPort(uint32_t& out) const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    if (!connectionInfoCurrent()) return ERROR_NOT_POSSIBLE;
    out = m_ClientPort;
    return 0;
}

std::string Connection::getPeerAddressText() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &m_PeerAddress.sin_addr, text, sizeof(text));
    return text;
}

int32_t Connection::getPeerPort() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return ntohs(m_PeerAddress.sin_port);
}

// Time in milliseconds before a packet is sent again, growing by a factor of 1.4 per try. With
// ping 100 and deviation 10 the base is 100 + 30 + 50 = 180, and the second try gives 180 * 1.96,
// truncated to 352. Results above 15000 become 19000: with the fixed base of 500, try 10 gives
// 14462 and try 11 gives 19000.
int32_t Connection::getResendTimeout(int32_t tries) const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    int32_t base = 500;
    if (m_PingValid) base = int32_t(float(int32_t(m_Ping)) + 3.0f * m_PingDeviation + 50.0f);
    double factor = 1.0, power = 1.4;
    // Negated in 64 bits, because the smallest 32-bit value has no positive counterpart.
    uint32_t n = tries < 0 ? uint32_t(-int64_t(tries)) : uint32_t(tries);
    // Power by repeated squaring: for 5, binary 101, the factor takes 1.4 and then 1.4 to the
    // fourth. A negative count is inverted afterwards and shortens the time.
    while (n) {
        if (n & 1) factor *= power;
        n >>= 1;
        if (n) power *= power;
    }
    if (tries < 0) factor = 1.0 / factor;
    const double product = double(base) * factor;
    // Truncated before the comparison, so 15000.3 ms stays 15000. A product
    // beyond the 32-bit range (or not a number) has no truncation in C++;
    // every such value lies above 15000.
    if (!(product < 2147483648.0)) return 19000;
    const int32_t t = product > -2147483648.0 ? int32_t(product) : INT32_MIN;
    return t > 15000 ? 19000 : t;
}

int32_t Connection::getSocketID() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_SocketID;
}
sockaddr_in Connection::getPeerAddress() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_PeerAddress;
}
sockaddr_storage Connection::getPeerSockAddr() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_PeerSockAddr;
}
uint32_t Connection::getUnansweredPings() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_UnansweredPings;
}
bool Connection::isPingValid() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    return m_PingValid;
}
void Connection::restartConnectTimer() {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_ConnectTimer = now();
}
bool Connection::hasConnectTimerExpired() const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // Ten seconds, counted from construction or from the last restartConnectTimer.
    return hasElapsed(m_ConnectTimer, 10000);
}

// ---------------------------------------------------------------- connection info

uint32_t Connection::buildConnectionInfoCommand(std::string& out) const {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    // The order of the first three suffixes has to match the index order of the traffic kinds,
    // because the loops below use one index for both.
    static const char* const suffix[4] = {"_speech", "_keepalive", "_control", "_total"};
    CommandBuilder b;
    if (m_PingValid) {
        b.addInt("connection_ping", int32_t(m_Ping));
        b.addFloat("connection_ping_deviation", m_PingDeviation);
    }
    auto counters = [&](const char* name, const std::array<uint64_t, 3>& a) {
        for (int k = 0; k < 3; ++k) b.addUInt64(std::string(name) + suffix[k], a[k]);
    };
    counters("connection_packets_sent", m_PacketsSent);
    counters("connection_bytes_sent", m_BytesSent);
    counters("connection_packets_received", m_PacketsReceived);
    counters("connection_bytes_received", m_BytesReceived);
    for (int k = 0; k < 3; ++k) b.addFloat(std::string("connection_server2client_packetloss") + suffix[k], m_PacketLoss[k]);
    b.addFloat("connection_server2client_packetloss_total", m_PacketLossTotal);
    auto rates = [&](const char* name, uint32_t span, bool sent) {
        for (int k = 0; k < 3; ++k) {
            const float r = sent ? m_Bandwidth[k].getSecondBandwidth(span) : m_Bandwidth[k].getBandwidth(span);
            b.addUInt64(std::string(name) + suffix[k], truncRate(r));
        }
    };
    rates("connection_bandwidth_sent_last_second", 1, true);
    rates("connection_bandwidth_sent_last_minute", 60, true);
    rates("connection_bandwidth_received_last_second", 1, false);
    rates("connection_bandwidth_received_last_minute", 60, false);
    out = b.toString();
    return 0;
}

// Stores what the server reports about this client. The parser is asked for an error after each
// value, and the first error ends the call and is returned.
uint32_t Connection::applyConnectionInfo(ParameterParser& parser) {
    std::lock_guard<std::recursive_mutex> g(m_lock);
    m_ClientIP = paramTextAsString(parser, "connection_client_ip");
    if (uint32_t e = parser.getErrorCode()) return e;
    uint64_t hint = 0;
    m_ClientPort = parser.getParamAsUInt("connection_client_port", hint);
    if (uint32_t e = parser.getErrorCode()) return e;
    static const char* const names[4] = {
        "connection_client2server_packetloss_speech", "connection_client2server_packetloss_keepalive",
        "connection_client2server_packetloss_control", "connection_client2server_packetloss_total"};
    // Collected in a local array first, so the stored figures never mix values from two reports
    // when one of the four fails to parse.
    std::array<float, 4> loss{};
    for (int k = 0; k < 4; ++k) {
        loss[k] = parser.getParamAsFloat(names[k], hint);
        if (uint32_t e = parser.getErrorCode()) return e;
    }
    m_ReportedPacketLoss = loss;
    m_IdleTime = parser.getParamAsUInt64("connection_idle_time", hint);
    if (uint32_t e = parser.getErrorCode()) return e;
    // Set last, so a command that fails partway does not make the info count as current. The
    // getters for idle time, IP and port depend on this stamp for the next 5000 ms.
    m_ConnectionInfoTime = now();
    m_ConnectionInfoReceived = true;
    return 0;
}
