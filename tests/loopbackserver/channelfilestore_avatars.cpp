// Avatars in the loopback server's channel file store: the upload name
// "/avatar" of channel 0 becomes the sender's "/avatar_<40 letters>", the
// deletion names "/avatar_" (own) and "/avatar_<uid>" (another's) find the
// same files; knobs change what avatar downloads deliver.
#include "channelfilestore.h"

#include <cstdlib>

#include "common/common_crypt_functions.h"

namespace vmx::loopback {

namespace {

const std::string kUploadName = "/avatar";
const std::string kPrefix = "/avatar_";
constexpr long long kTransferReset = 0x0816;

// Tests the start of the name: "/avatar_" alone passes, while the upload name "/avatar" lacks the
// underscore and does not.
bool isAvatarName(const std::string& name) { return name.rfind(kPrefix, 0) == 0; }

std::string errorText(uint32_t code) {
    switch (code) {
    case 0x0806: return "invalid file path";
    case 0x0804: return "file input/output error";
    case 0x0A08: return "insufficient client permissions";
    default: return "error";
    }
}

// The command with the "name" of every record replaced.
ServerCommand renamed(const ServerCommand& cmd, const std::vector<std::string>& names) {
    // Works on a copy, so the caller's command keeps its names. Names go to records by position;
    // records beyond the list, and those without a "name", stay as they are.
    ServerCommand out = cmd;
    for (size_t r = 0; r < out.records.size() && r < names.size(); ++r)
        for (ServerCommand::Param& p : out.records[r])
            if (p.key == "name") p.value = names[r];
    return out;
}

}  // namespace

// A failed conversion gives an empty string, not the bare prefix, so callers can test for it with
// empty().
std::string ChannelFileStore::avatarName(const std::string& uid) {
    uint32_t error = 0;
    const std::string letters = uniqueIdToFileName(uid, error);
    if (error != 0 || letters.empty()) return {};
    return kPrefix + letters;
}

void ChannelFileStore::setAvatarKnobs(const AvatarKnobs& knobs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_avatarKnobs = knobs;
}

std::vector<std::string> ChannelFileStore::avatarLog() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_avatarLog;
}

std::optional<ChannelFileStore::Reply> ChannelFileStore::handle(const ServerCommand& cmd,
                                                                const std::string& clientUid) {
    {
        // The lock ends with this block because handle(cmd) takes the same mutex, which is not
        // recursive; calling it from inside would deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        collectUploads();
        if (auto reply = handleAvatar(cmd, clientUid)) return reply;
    }
    return handle(cmd);
}

// Expects m_mutex to be held. An empty result passes the command on to the ordinary handler, while
// a Reply without a refusal means ok.
std::optional<ChannelFileStore::Reply> ChannelFileStore::handleAvatar(const ServerCommand& cmd,
                                                                     const std::string& clientUid) {
    // A missing "cid" counts as 1 here and so is not taken for the avatar channel, unlike in
    // handle(cmd), where it reads as 0.
    if (std::strtoull(cmd.get("cid").value_or("1").c_str(), nullptr, 10) != 0) return std::nullopt;
    if (cmd.name == "ftinitupload" && cmd.get("name").value_or("") == kUploadName) {
        const std::string own = avatarName(clientUid);
        m_avatarLog.push_back("ftinitupload " + own);
        if (own.empty()) {
            Reply reply;
            reply.refusal = Refusal{0x0806, "invalid file path", {}, {}};
            return reply;
        }
        // A server that has not come round to the upload yet: the client
        // gets no transfer of the server's and waits.
        if (m_avatarKnobs.holdUploads) return Reply{};
        // From here it is an ordinary upload, just under the sender's own stored name.
        return handleUpload(renamed(cmd, {own}));
    }
    if (cmd.name == "ftdeletefile") {
        std::vector<std::string> names;
        // All names are checked before anything is logged or erased. One record with another kind
        // of name sends the whole command to the ordinary handler, with nothing done yet.
        for (size_t r = 0; r < cmd.records.size(); ++r) {
            const std::string name = cmd.get("name", r).value_or("");
            if (!isAvatarName(name)) return std::nullopt;
            const std::string uid = name.substr(kPrefix.size());
            // "/avatar_" leaves an empty uid, which means the sender. An identifier that does not
            // decode gives an empty name, counted as missing below.
            names.push_back(uid.empty() ? avatarName(clientUid) : avatarName(uid));
        }
        Reply reply;
        for (const std::string& n : names) m_avatarLog.push_back("ftdeletefile " + n);
        // Comes after logging, so refused deletions show in the log too. The knob is not used up:
        // it refuses until it is set back to 0.
        if (m_avatarKnobs.deleteError != 0) {
            reply.refusal = Refusal{m_avatarKnobs.deleteError, errorText(m_avatarKnobs.deleteError), {}, {}};
            return reply;
        }
        // A missing file does not end the loop. If the second of three is missing, the first and
        // third are still erased and the one reply is a refusal. A name given twice is missing the
        // second time.
        bool missing = false;
        for (const std::string& n : names)
            if (n.empty() || m_files.erase({0, n}) == 0) missing = true;
        if (missing) reply.refusal = Refusal{0x0806, "invalid file path", {}, {}};
        return reply;
    }
    if (cmd.name == "ftinitdownload") {
        const std::string name = cmd.get("name").value_or("");
        if (!isAvatarName(name)) return std::nullopt;
        const auto it = m_files.find({0, name});
        m_avatarLog.push_back("ftinitdownload " + name);
        const AvatarKnobs k = m_avatarKnobs;
        // Without a knob that changes downloads, or without the file, the ordinary handler starts
        // the download or refuses it. The log entry is made either way.
        if (it == m_files.end() || (!k.wrongDigest && !k.empty && k.resetsLeft <= 0)) return std::nullopt;
        std::string content = it->second.content;
        if (k.empty) content.clear();
        // Changes the copy, not the stored file: a first byte 0x41 is sent as 0x1B. The test for
        // empty content covers the `empty` knob, which wins when both are set, and files stored
        // empty.
        if (k.wrongDigest && !content.empty()) content[0] = static_cast<char>(content[0] ^ 0x5A);
        Download d;
        d.cid = 0;
        d.name = name;
        d.clientTransferId = static_cast<uint16_t>(std::strtoul(cmd.get("clientftfid").value_or("0").c_str(), nullptr, 10));
        d.serverTransferId = m_nextServerId++;
        d.key = m_endpoint.makeKey();
        // A copy, so the stall set below holds for this download and not for later ones.
        FileTransferKnobs knobs = m_knobs;
        const bool reset = k.resetsLeft > 0;
        if (reset) {
            // Counts down in the member, since k is a copy. With resetsLeft at 2, two downloads
            // are reset and the third is served normally if no other knob is set.
            --m_avatarKnobs.resetsLeft;
            // The bytes wait: the reset below ends the transfer first.
            knobs.stallAfterKey = true;
        }
        // Starts at offset 0 whatever "seekpos" the command carries. The size announced below is
        // that of the changed content, so 0 for an emptied file.
        m_endpoint.addDownload(d.key, content, 0, knobs);
        Reply reply;
        CommandText t("notifystartdownload");
        t.add("clientftfid", (long long)d.clientTransferId).add("serverftfid", (long long)d.serverTransferId);
        t.add("ftkey", d.key).add("port", (long long)m_endpoint.port()).add("size", (long long)content.size());
        reply.commands.push_back(t.str());
        // The reset follows the start notification in the same reply, so the client first learns
        // of the transfer that then ends.
        if (reset) {
            CommandText r("notifystatusfiletransfer");
            r.add("clientftfid", (long long)d.clientTransferId).add("status", kTransferReset);
            r.add("msg", "file transfer reset").add("size", (long long)content.size());
            reply.commands.push_back(r.str());
        }
        // Recorded like any other download, a reset one too, so "ftstop" can still find it by its
        // server id.
        m_downloads.push_back(d);
        return reply;
    }
    return std::nullopt;
}

}  // namespace vmx::loopback
