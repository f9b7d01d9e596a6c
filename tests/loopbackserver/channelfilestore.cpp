/*
 * Answers file requests from a map keyed by channel and path, and leaves sending the bytes to the
 * transfer endpoint. Each command first goes to the browsing and upload handlers; what they
 * decline is tried here as a file query, a download start or a stop. A started download is
 * recorded under its server transfer id, by which a later stop finds it. An empty result means
 * that the command is not one for the store.
 */
#include "channelfilestore.h"

#include <cstdlib>

namespace vmx::loopback {

namespace {

// A missing key or a value without leading digits reads as 0, so a command without "cid" means
// channel 0.
uint64_t number(const ServerCommand& cmd, const char* key) {
    return std::strtoull(cmd.get(key).value_or("0").c_str(), nullptr, 10);
}

const Refusal kNotFound{0x0803, "file not found", {}, {}};

}  // namespace

ChannelFileStore::ChannelFileStore() { m_endpoint.start(); }

// Stops the endpoint while the other members still exist; the maps, declared after it, would
// otherwise be destroyed first.
ChannelFileStore::~ChannelFileStore() { m_endpoint.stop(); }

void ChannelFileStore::put(uint64_t cid, const std::string& name, std::string content, uint64_t datetime) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files[{cid, name}] = File{std::move(content), datetime};
}

void ChannelFileStore::remove(uint64_t cid, const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_files.erase({cid, name});
    // A folder goes with everything below it.
    const auto inside = [&](const std::string& path) {
        // For "/docs" this matches "/docs" and "/docs/a.txt" but not "/docs2/a.txt", where the
        // character after the prefix is '2'. The size test keeps that index inside the path.
        return path == name || (path.size() > name.size() && path.compare(0, name.size(), name) == 0 &&
                                path[name.size()] == '/');
    };
    for (auto it = m_folders.begin(); it != m_folders.end();)
        it = it->first.first == cid && inside(it->first.second) ? m_folders.erase(it) : std::next(it);
    for (auto it = m_files.begin(); it != m_files.end();)
        it = it->first.first == cid && inside(it->first.second) ? m_files.erase(it) : std::next(it);
}

void ChannelFileStore::setKnobs(const FileTransferKnobs& knobs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_knobs = knobs;
}

std::vector<ChannelFileStore::Download> ChannelFileStore::downloads() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_downloads;
}

std::optional<ChannelFileStore::Reply> ChannelFileStore::handle(const ServerCommand& cmd) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Runs before the lookups so that a file whose upload connection has ended is already found by
    // this command.
    collectUploads();
    if (auto browse = handleBrowse(cmd)) return browse;
    if (auto upload = handleUpload(cmd)) return upload;
    Reply reply;
    if (cmd.name != "ftgetfileinfo" && cmd.name != "ftinitdownload" && cmd.name != "ftstop") return std::nullopt;
    const uint64_t cid = number(cmd, "cid");
    const std::string name = cmd.get("name").value_or("");
    const auto it = m_files.find({cid, name});
    // "ftstop" names its transfer by id, so it needs no file and may come after the file was
    // removed.
    if (cmd.name != "ftstop" && it == m_files.end()) {
        reply.refusal = kNotFound;
        return reply;
    }
    if (cmd.name == "ftgetfileinfo") {
        CommandText t("notifyfileinfo");
        t.add("cid", (long long)cid).add("name", name).add("size", (long long)it->second.content.size());
        t.add("datetime", (long long)it->second.datetime);
        reply.commands.push_back(t.str());
        return reply;
    }
    if (cmd.name == "ftinitdownload") {
        const uint64_t seekpos = number(cmd, "seekpos");
        Download d;
        d.cid = cid;
        d.name = name;
        d.clientTransferId = static_cast<uint16_t>(number(cmd, "clientftfid"));
        d.serverTransferId = m_nextServerId++;
        d.key = m_endpoint.makeKey();
        // The key is registered before the reply that carries it is returned, so a client
        // connecting at once finds it known.
        m_endpoint.addDownload(d.key, it->second.content, seekpos, m_knobs);
        // No "ip": the transfer port is on the voice server's address.
        CommandText t("notifystartdownload");
        t.add("clientftfid", (long long)d.clientTransferId).add("serverftfid", (long long)d.serverTransferId);
        t.add("ftkey", d.key).add("port", (long long)m_endpoint.port());
        // The whole file's size, also on resume: 1000 bytes with seekpos 400 are still announced
        // as 1000.
        t.add("size", (long long)it->second.content.size());
        reply.commands.push_back(t.str());
        m_downloads.push_back(d);
        return reply;
    }
    // "ftstop": the download of that server transfer id ends canceled.
    const uint64_t serverId = number(cmd, "serverftfid");
    for (Download& d : m_downloads) {
        // A second stop of the same transfer passes over its entry and ends in the refusal below.
        if (d.serverTransferId != serverId || d.stopped) continue;
        d.stopped = true;
        const auto file = m_files.find({d.cid, d.name});
        CommandText t("notifystatusfiletransfer");
        t.add("clientftfid", (long long)d.clientTransferId).add("status", 0x0812LL).add("msg", "canceled");
        // The size is looked up anew, and is 0 if the file has been removed since the download
        // began.
        t.add("size", (long long)(file != m_files.end() ? file->second.content.size() : 0));
        reply.commands.push_back(t.str());
        return reply;
    }
    reply.refusal = Refusal{0x0805, "invalid file transfer id", {}, {}};
    return reply;
}

}  // namespace vmx::loopback
