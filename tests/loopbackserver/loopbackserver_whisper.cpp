// The loopback server's whispers: who a VOICE_WHISPER reaches, the refusals
// a real server gives for one that reaches nobody or names too many
// targets, "clientgetuidfromclid", and voice from stand-in members.
#include "loopbackserver.h"

#include <algorithm>
#include <map>

namespace vmx::loopback {

// Both maps are keyed by session index: one follows the running transmission of each sender, the
// other collects its whispers in order of arrival.
struct LoopbackServer::WhisperState {
    struct Talker {
        uint64_t lastWhisperMs = 0;
        bool inTransmission = false;
        bool refused = false; // this transmission was already answered with an error
    };
    std::map<size_t, Talker> talkers;
    std::map<size_t, std::vector<WhisperRecord>> records;
};

// Works out whom one whisper packet reaches, queues an error to the sender if need be, records the
// packet and returns the sessions that should get it.
std::set<size_t> LoopbackServer::routeWhisper(Session &from, size_t fromIndex, uint16_t fromClid,
                                              WhisperRecord rec)
{
    if (!m_whisper)
        m_whisper = std::make_shared<WhisperState>();
    const uint64_t t = now();
    WhisperState::Talker &talker = m_whisper->talkers[fromIndex];
    // A transmission starts with the first whisper, after noteTalking, or after a pause longer
    // than the gap. With a gap of 500, a packet 500 ms after the last one still continues it and
    // one after 501 ms starts anew. The time is updated on each packet, so a steady stream never
    // expires.
    if (!talker.inTransmission || t - talker.lastWhisperMs > m_cfg.whisperTransmissionGapMs) {
        talker.inTransmission = true;
        talker.refused = false;
    }
    talker.lastWhisperMs = t;
    rec.timeMs = t;

    // Channels and clients share one limit: 3 channels and 4 clients name 7 targets, which is over
    // a limit of 6. Group whispers are exempt, and a limit of 0 turns the check off.
    const size_t named = rec.channels.size() + rec.clients.size();
    if (!rec.group && m_cfg.whisperListLimit != 0 && named > m_cfg.whisperListLimit) {
        rec.error = 0x070b;
    } else {
        rec.reached = rec.group ? m_model->groupWhisperTargets(fromClid, rec.groupType, rec.groupMode,
                                                               rec.groupTarget)
                                : m_model->listWhisperTargets(fromClid, rec.channels, rec.clients);
        if (rec.reached.empty())
            rec.error = 0x070c;
    }
    // A reached client without a session stays in the record but adds nothing here, so the
    // returned set can be empty although no error was raised.
    std::set<size_t> sessions;
    for (uint16_t clid : rec.reached)
        if (auto s = m_model->sessionOf(clid))
            sessions.insert(*s);
    // Only the first failing packet of a transmission is answered; the later ones are still
    // recorded with their error code.
    if (rec.error != 0 && !talker.refused) {
        talker.refused = true;
        CommandText e("error");
        e.add("id", static_cast<long long>(rec.error))
            .add("msg", rec.error == 0x070b ? "too many whisper targets" : "no whisper targets found");
        queueCommand(from, e.str(), wire::kCommand);
    }
    // Moving the record has to come last, since the code above still reads its error and its
    // reached clients.
    m_whisper->records[fromIndex].push_back(std::move(rec));
    return sessions;
}

// Ends the sender's transmission, so its next whisper may be answered with an error again even if
// the gap has not passed.
void LoopbackServer::noteTalking(size_t fromIndex)
{
    if (m_whisper)
        m_whisper->talkers[fromIndex].inTransmission = false;
}

std::vector<LoopbackServer::WhisperRecord> LoopbackServer::whispers(size_t session) const
{
    std::lock_guard lk(m_mutex);
    if (!m_whisper)
        return {};
    auto it = m_whisper->records.find(session);
    return it == m_whisper->records.end() ? std::vector<WhisperRecord>{} : it->second;
}

bool LoopbackServer::handleUidFromClid(Session &s, const ServerCommand &cmd)
{
    if (cmd.name != "clientgetuidfromclid")
        return false;
    if (!m_cfg.autoAnswer || !m_cfg.answerUidFromClid)
        return true; // left to the test, as clientgetids
    const std::string asked = cmd.get("clid").value_or("");
    for (const LiveModel::Known &k : m_model->knownClients()) {
        // Compared as text, so "05" does not match client 5, and a missing "clid" matches nobody
        // and gets the refusal below.
        if (std::to_string(k.clid) != asked)
            continue;
        CommandText t("notifyclientuidfromclid");
        t.add("clid", static_cast<long long>(k.clid)).add("cluid", k.uid).add("nickname", k.nickname);
        queueCommand(s, t.str(), wire::kCommand);
        answer(s, cmd, std::nullopt);
        return true;
    }
    answer(s, cmd, Refusal{0x0200, "invalid clientID", {}, std::nullopt});
    return true;
}

// Returns false and sends nothing when the session is unknown or not logged in, or when the voice
// has fewer than 3 bytes.
bool LoopbackServer::scriptVoice(size_t session, uint16_t talker, const wire::Bytes &voice, bool whisper,
                                 bool countByte)
{
    std::lock_guard lk(m_mutex);
    Session *to = sessionAt(session);
    if (!to || !m_model->loggedIn(session) || voice.size() < 3)
        return false;
    // The voice header's first two bytes, the talker's id, then the rest.
    wire::Bytes out(voice.size() + 2);
    // With talker 0x0102, the bytes 00 07 04 AA become 00 07 01 02 04 AA.
    out[0] = voice[0];
    out[1] = voice[1];
    out[2] = uint8_t(talker >> 8);
    out[3] = uint8_t(talker);
    std::copy(voice.begin() + 2, voice.end(), out.begin() + 4);
    const uint8_t type = whisper ? wire::kVoiceWhisper : wire::kVoice;
    uint16_t pid;
    uint32_t gen;
    // The id and generation are taken for the bare type, before the flag is merged into the type
    // byte, and protect needs both.
    nextOutId(*to, type, pid, gen);
    const Protection prot = m_cfg.plainVoice ? Protection::Plain : Protection::Derived;
    const uint8_t tb = type | (countByte ? wire::kFragment : 0);
    transmit(*to, protect(*to, tb, pid, gen, out, prot), out, Source::Main);
    return true;
}

} // namespace vmx::loopback
