// Browsing the channel file store: listings in commands of at most 500
// records, folders, renames and moves between channels, deletes, and the
// channel password every ft command must carry.
#include "channelfilestore.h"

#include <cstdlib>

namespace vmx::loopback {

namespace {

// These texts and codes are the whole of a refused browse command's answer. handleBrowse copies
// one into the reply and leaves its command list empty.
const Refusal kNoSuchFolder{0x0803, "file not found", {}, {}};
const Refusal kExists{0x0802, "file already exists", {}, {}};
const Refusal kEmpty{0x0501, "database empty result set", {}, {}};
const Refusal kBadPassword{0x030d, "invalid channel password", {}, {}};

// A missing key reads as "0", and text without leading digits also gives 0, so callers cannot tell
// an absent id from channel 0. The check of "tcid" relies on that and treats both alike.
uint64_t number(const ServerCommand& cmd, const char* key) {
    return std::strtoull(cmd.get(key).value_or("0").c_str(), nullptr, 10);
}

// "/a/b" -> "/a", "/a" -> "/".
std::string parentOf(const std::string& path) {
    // A path without a slash counts as lying in the root, and the root is its own parent. For
    // "/a/b" the last slash is at 2, so the first two characters "/a" remain.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True for real descendants, not for the folder itself. The size test comes first so that
// path[folder.size()] is in range, and the slash test keeps "/ab" from counting as content of
// "/a".
bool below(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

// This path needs no folder entry: handleBrowse lets it past the folder check, and listing fills
// it from files that are stored elsewhere.
bool ChannelFileStore::isIconStoreListing(uint64_t cid, const std::string& path) { return cid == 0 && path == "/icons"; }

// Sets the folder without looking at its parent, unlike "ftcreatedir"; a folder already there just
// gets the new time.
void ChannelFileStore::makeFolder(uint64_t cid, const std::string& path, uint64_t datetime) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_folders[{cid, path}] = datetime;
}

bool ChannelFileStore::hasFolder(uint64_t cid, const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_folders.count({cid, path}) != 0;
}

bool ChannelFileStore::hasFile(uint64_t cid, const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An upload whose connection has ended is a file already, before the
    // next file command would take it in.
    collectUploads();
    return m_files.count({cid, name}) != 0;
}

// Replaces an earlier script for the same path. An empty list still counts as scripted: the path
// then exists, and browsing it answers with the empty result set.
void ChannelFileStore::scriptListing(uint64_t cid, const std::string& path, std::vector<ListedEntry> entries) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scripted[{cid, path}] = std::move(entries);
}

void ChannelFileStore::setChannelPassword(uint64_t cid, const std::string& plain) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Kept in wire form because the password checks compare it directly with the text of "cpw" or
    // "tcpw".
    m_passwords[cid] = LiveModel::passwordWire(plain);
}

std::vector<std::string> ChannelFileStore::browseLog() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_browseLog;
}

// Takes no lock itself, so m_mutex has to be held by the time it runs; the same goes for
// handleBrowse, which calls it.
std::vector<ChannelFileStore::ListedEntry> ChannelFileStore::listing(uint64_t cid, const std::string& path) {
    const auto scripted = m_scripted.find({cid, path});
    // A script hides the stored files and folders of that path completely; the two are not merged.
    if (scripted != m_scripted.end()) return scripted->second;
    std::vector<ListedEntry> entries;
    if (isIconStoreListing(cid, path)) {
        // The server's icons: the files "/icon_<id>" of channel 0.
        for (const auto& [key, file] : m_files)
            if (key.first == 0 && parentOf(key.second) == "/" && nameOf(key.second).rfind("icon_", 0) == 0)
                entries.push_back({nameOf(key.second), file.content.size(), file.datetime, 1, 0});
        return entries;
    }
    // Direct children only, folders (type 0, size 0) before files (type 1). The root is left out
    // by hand because parentOf("/") is "/" and it would otherwise list itself.
    for (const auto& [key, datetime] : m_folders)
        if (key.first == cid && key.second != "/" && parentOf(key.second) == path)
            entries.push_back({nameOf(key.second), 0, datetime, 0, 0});
    for (const auto& [key, file] : m_files)
        if (key.first == cid && parentOf(key.second) == path)
            entries.push_back({nameOf(key.second), file.content.size(), file.datetime, 1, 0});
    return entries;
}

// An empty optional means the command is left to the caller. "ftgetfileinfo" and "ftinitdownload"
// end that way too, but only after their password was checked, so a wrong one is refused here.
std::optional<ChannelFileStore::Reply> ChannelFileStore::handleBrowse(const ServerCommand& cmd) {
    const bool browse = cmd.name == "ftgetfilelist" || cmd.name == "ftcreatedir" || cmd.name == "ftrenamefile" ||
                        cmd.name == "ftdeletefile";
    const bool anyFt = browse || cmd.name == "ftgetfileinfo" || cmd.name == "ftinitdownload";
    if (!anyFt) return std::nullopt;
    Reply reply;
    // A channel without a stored password accepts whatever is sent. Where there is one, a missing
    // key compares as empty text.
    auto passwordOk = [this, &cmd](const char* cidKey, const char* pwKey) {
        const auto it = m_passwords.find(number(cmd, cidKey));
        return it == m_passwords.end() || cmd.get(pwKey).value_or("") == it->second;
    };
    // The target channel's password is asked for under the same condition that later selects the
    // target, a "tcid" that is present and not 0, so a plain rename needs just "cpw".
    if (!passwordOk("cid", "cpw") || (cmd.name == "ftrenamefile" && cmd.has("tcid") && number(cmd, "tcid") != 0 &&
                                      !passwordOk("tcid", "tcpw"))) {
        // A refused browse command is logged too. This branch returns, so the push further down
        // cannot log it twice.
        if (browse) m_browseLog.push_back(cmd.name);
        reply.refusal = kBadPassword;
        return reply;
    }
    if (!browse) return std::nullopt;
    m_browseLog.push_back(cmd.name);
    const uint64_t cid = number(cmd, "cid");
    // The root exists in each channel without an entry in m_folders.
    auto folderExists = [this, cid](const std::string& path) { return path == "/" || m_folders.count({cid, path}); };

    if (cmd.name == "ftgetfilelist") {
        const std::string path = cmd.get("path").value_or("/");
        const auto scripted = m_scripted.find({cid, path});
        if (scripted == m_scripted.end() && !folderExists(path) && !isIconStoreListing(cid, path)) {
            reply.refusal = kNoSuchFolder;
            return reply;
        }
        const std::vector<ListedEntry> entries = listing(cid, path);
        // An existing folder with nothing in it gets a different refusal from a folder that does
        // not exist.
        if (entries.empty()) {
            reply.refusal = kEmpty;
            return reply;
        }
        const std::string returnCode = cmd.get("return_code").value_or("");
        // With a chunk of 500, 1200 entries become three commands of 500, 500 and 200 records.
        // Channel, path and return code stand in the first record of each command, before its
        // first entry.
        for (size_t start = 0; start < entries.size(); start += kListChunk) {
            CommandText t("notifyfilelist");
            t.add("cid", static_cast<long long>(cid)).add("path", path);
            if (!returnCode.empty()) t.add("return_code", returnCode);
            for (size_t i = start; i < entries.size() && i < start + kListChunk; ++i) {
                const ListedEntry& e = entries[i];
                if (i > start) t.nextRecord();
                t.add("name", e.name).add("size", std::to_string(e.size)).add("datetime", std::to_string(e.datetime));
                t.add("type", static_cast<long long>(e.type)).add("incompletesize", std::to_string(e.incompleteSize));
            }
            reply.commands.push_back(t.str());
        }
        // Sent once, after the last chunk. A refused listing returned earlier and gets no
        // finishing command.
        CommandText done("notifyfilelistfinished");
        done.add("cid", static_cast<long long>(cid)).add("path", path);
        reply.commands.push_back(done.str());
        return reply;
    }
    if (cmd.name == "ftcreatedir") {
        const std::string path = cmd.get("dirname").value_or("");
        // The empty test has to come before path[0]. Parents are not created on the way: "/a/b"
        // needs "/a" first. The root passes this test and is then refused as existing.
        if (path.empty() || path[0] != '/' || !folderExists(parentOf(path))) {
            reply.refusal = kNoSuchFolder;
        } else if (folderExists(path) || m_files.count({cid, path})) {
            reply.refusal = kExists;
        } else {
            m_folders[{cid, path}] = clock();
        }
        return reply;
    }
    if (cmd.name == "ftrenamefile") {
        const std::string from = cmd.get("oldname").value_or("");
        const std::string to = cmd.get("newname").value_or("");
        const uint64_t target = cmd.has("tcid") && number(cmd, "tcid") != 0 ? number(cmd, "tcid") : cid;
        const bool isFile = m_files.count({cid, from}) != 0;
        // The root never counts as a folder to move, so renaming "/" ends as not found.
        const bool isFolder = from != "/" && m_folders.count({cid, from}) != 0;
        // folderExists is bound to the source channel, so the parent is looked up here in the
        // target channel.
        const bool targetParent = parentOf(to) == "/" || m_folders.count({target, parentOf(to)});
        if ((!isFile && !isFolder) || !targetParent) {
            reply.refusal = kNoSuchFolder;
            return reply;
        }
        // Nothing is overwritten by a move. This also stops a rename onto itself, which would
        // otherwise erase the entry just written below.
        if (m_files.count({target, to}) || m_folders.count({target, to})) {
            reply.refusal = kExists;
            return reply;
        }
        if (isFile) {
            m_files[{target, to}] = m_files[{cid, from}];
            m_files.erase({cid, from});
            return reply;
        }
        // A folder moves with everything below it.
        std::vector<std::pair<std::string, uint64_t>> folders;
        // The matching paths are collected first because the loop after this one erases from and
        // inserts into the same map.
        for (const auto& [key, when] : m_folders)
            if (key.first == cid && (key.second == from || below(key.second, from))) folders.push_back({key.second, when});
        for (const auto& [path, when] : folders) {
            m_folders.erase({cid, path});
            // Only the leading part changes: moving "/a" to "/x" turns "/a/b/c" into "/x" plus
            // "/b/c". The folder keeps its time.
            m_folders[{target, to + path.substr(from.size())}] = when;
        }
        std::vector<std::string> files;
        for (const auto& [key, file] : m_files)
            if (key.first == cid && below(key.second, from)) files.push_back(key.second);
        for (const std::string& path : files) {
            m_files[{target, to + path.substr(from.size())}] = m_files[{cid, path}];
            m_files.erase({cid, path});
        }
        return reply;
    }
    // "ftdeletefile": one "name" per record; folders go with their content.
    bool missing = false;
    // Records are handled one by one, and a missing name does not stop the rest, so a refusal can
    // come back although other names were deleted.
    for (size_t r = 0; r < cmd.records.size(); ++r) {
        const std::string name = cmd.get("name", r).value_or("");
        if (name.empty()) continue;
        // Files are tried first; a name that was a file is finished here.
        if (m_files.erase({cid, name})) continue;
        if (name == "/" || !m_folders.count({cid, name})) {
            missing = true;
            continue;
        }
        // erase returns the next iterator, which keeps the loop valid while entries go. Subfolders
        // go in the same pass.
        for (auto it = m_folders.begin(); it != m_folders.end();)
            it = it->first.first == cid && (it->first.second == name || below(it->first.second, name)) ? m_folders.erase(it)
                                                                                                       : std::next(it);
        for (auto it = m_files.begin(); it != m_files.end();)
            it = it->first.first == cid && below(it->first.second, name) ? m_files.erase(it) : std::next(it);
    }
    if (missing) reply.refusal = kNoSuchFolder;
    return reply;
}

}  // namespace vmx::loopback
