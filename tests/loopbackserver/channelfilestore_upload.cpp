// Uploads into the loopback server's channel file store: "ftinitupload"
// registers the transfer port's connection for a fresh key and answers
// with the offset the bytes continue at; the bytes become the file once
// the connection ends (a short upload stays as partial bytes that a resume
// continues); "ftstop" of an upload ends it.
#include "channelfilestore.h"

#include <cstdlib>

#include "livemodel.h"

namespace vmx::loopback {

namespace {

// Absent or non-numeric values read as 0, so "overwrite", "resume" and "delete" are off unless
// they are sent as 1.
uint64_t number(const ServerCommand& cmd, const char* key) {
    return std::strtoull(cmd.get(key).value_or("0").c_str(), nullptr, 10);
}

const Refusal kBadPassword{0x030d, "invalid channel password", {}, {}};
constexpr long long kFileExists = 0x0802;

}  // namespace

// Finished connections are taken in first, so the copies returned show the current stored flag.
std::vector<ChannelFileStore::Upload> ChannelFileStore::uploads() {
    std::lock_guard<std::mutex> lock(m_mutex);
    collectUploads();
    return m_uploads;
}

// Finds complete files only; the bytes of a short upload are reached through partial.
std::optional<std::string> ChannelFileStore::content(uint64_t cid, const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    collectUploads();
    const auto it = m_files.find({cid, name});
    if (it == m_files.end()) return std::nullopt;
    return it->second.content;
}

// Sets the stage for a resume: an "ftinitupload" with resume=1 for this name is told to continue
// at the size of these bytes.
void ChannelFileStore::putPartial(uint64_t cid, const std::string& name, std::string content) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_partials[{cid, name}] = std::move(content);
}

std::optional<std::string> ChannelFileStore::partial(uint64_t cid, const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    collectUploads();
    const auto it = m_partials.find({cid, name});
    if (it == m_partials.end()) return std::nullopt;
    return it->second;
}

// Runs with m_mutex already held and takes no lock. Each upload is settled once, after its
// connection has finished; stored marks it as settled whether it became a file or stayed partial.
void ChannelFileStore::collectUploads() {
    for (Upload& u : m_uploads) {
        if (u.stored) continue;
        const FileTransferRecord rec = m_endpoint.record(u.key);
        if (!rec.finished) continue;
        u.stored = true;
        const std::pair<uint64_t, std::string> key{u.cid, u.name};
        std::string bytes;
        // The connection delivered just the bytes after the offset, so the beginning comes from
        // the partial. With size 1000 and offset 600, 400 received bytes complete the file, while
        // 300 leave a partial of 900.
        if (u.seekpos > 0) {
            const auto it = m_partials.find(key);
            if (it != m_partials.end()) bytes = it->second.substr(0, u.seekpos);
        }
        bytes += rec.received;
        if (u.stopped && bytes.size() < u.size) {
            // Stopped with "delete=1" the partial was dropped already.
            if (m_partials.count(key) || !rec.received.empty() || u.seekpos > 0) m_partials[key] = bytes;
            continue;
        }
        // Without a stop even zero bytes are kept as a partial, and a later resume then starts at
        // 0.
        if (bytes.size() < u.size) {
            m_partials[key] = bytes;
            continue;
        }
        // An old file of this name is replaced only now, so its content stays readable while an
        // overwriting upload runs.
        m_partials.erase(key);
        m_files[key] = File{std::move(bytes), clock()};
    }
}

std::optional<ChannelFileStore::Reply> ChannelFileStore::handleUpload(const ServerCommand& cmd) {
    // Marks the upload and reports the cancel; the bytes are sorted out by collectUploads once the
    // connection has finished. An unknown or already stopped id is handed back to the caller.
    if (cmd.name == "ftstop") {
        const uint64_t serverId = number(cmd, "serverftfid");
        for (Upload& u : m_uploads) {
            if (u.serverTransferId != serverId || u.stopped) continue;
            u.stopped = true;
            if (number(cmd, "delete") == 1) m_partials.erase({u.cid, u.name});
            Reply reply;
            CommandText t("notifystatusfiletransfer");
            t.add("clientftfid", (long long)u.clientTransferId).add("status", 0x0812LL).add("msg", "canceled");
            t.add("size", (long long)u.size);
            reply.commands.push_back(t.str());
            return reply;
        }
        return std::nullopt;
    }
    if (cmd.name != "ftinitupload") return std::nullopt;
    Reply reply;
    const uint64_t cid = number(cmd, "cid");
    const auto pw = m_passwords.find(cid);
    if (pw != m_passwords.end() && cmd.get("cpw").value_or("") != pw->second) {
        reply.refusal = kBadPassword;
        return reply;
    }
    const std::string name = cmd.get("name").value_or("");
    const bool overwrite = number(cmd, "overwrite") == 1;
    const bool resume = number(cmd, "resume") == 1;
    const std::pair<uint64_t, std::string> key{cid, name};
    const auto existing = m_files.find(key);
    const auto partial = m_partials.find(key);
    Upload u;
    u.cid = cid;
    u.name = name;
    u.clientTransferId = static_cast<uint16_t>(number(cmd, "clientftfid"));
    u.size = number(cmd, "size");
    // Reported as a transfer status with the stored file's size, not as a refusal, and no key is
    // made.
    if (existing != m_files.end() && !overwrite && !resume) {
        CommandText t("notifystatusfiletransfer");
        t.add("clientftfid", (long long)u.clientTransferId).add("status", kFileExists).add("msg", "file already exists");
        t.add("size", (long long)existing->second.content.size());
        reply.commands.push_back(t.str());
        return reply;
    }
    // A partial takes precedence over a stored file of the same name.
    if (resume && partial != m_partials.end()) u.seekpos = partial->second.size();
    // The beginning is copied to the partials because collectUploads looks for it there. A stored
    // file of 300 bytes and an upload of 1000 continue at 300; one that is as long or longer
    // leaves the offset at 0.
    if (resume && partial == m_partials.end() && existing != m_files.end() &&
        existing->second.content.size() < u.size) {
        // A stored file shorter than the upload counts as its beginning.
        m_partials[key] = existing->second.content;
        u.seekpos = existing->second.content.size();
    }
    // A fresh start drops the old partial at once, even if the new upload never delivers a byte.
    if (!resume) m_partials.erase(key);
    u.serverTransferId = m_nextServerId++;
    // The key is registered with the endpoint before the reply that hands it out, so a client
    // connecting right away is expected.
    u.key = m_endpoint.makeKey();
    m_endpoint.addUpload(u.key, m_knobs);
    CommandText t("notifystartupload");
    t.add("clientftfid", (long long)u.clientTransferId).add("serverftfid", (long long)u.serverTransferId);
    t.add("ftkey", u.key).add("port", (long long)m_endpoint.port()).add("seekpos", (long long)u.seekpos);
    reply.commands.push_back(t.str());
    m_uploads.push_back(u);
    return reply;
}

}  // namespace vmx::loopback
