// The loopback server's channel file store: files a test puts into a
// channel, answered to "ftgetfileinfo" with their size and time and served
// to "ftinitdownload" with their real bytes through the file-transfer port.
// "ftstop" ends a running download as the server does (status 0x0812).
//
// Thread-safe; the server calls handle() under its own lock, tests call the
// rest from their thread.
#pragma once

#include "filetransferendpoint.h"
#include "livemodel.h"
#include "servercommand.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vmx::loopback {

class ChannelFileStore {
public:
    // The time, in seconds since 1970, that folders made and files uploaded
    // are listed with.
    std::function<uint64_t()> clock = [] { return static_cast<uint64_t>(std::time(nullptr)); };

    struct File {
        std::string content;
        uint64_t datetime = 0;
    };
    // What the server sends for one request: notifications, then the
    // answer to its return code (a refusal or "ok").
    struct Reply {
        std::vector<std::string> commands;
        std::optional<Refusal> refusal;
    };
    // One download the store started.
    struct Download {
        uint64_t cid = 0;
        std::string name;
        uint16_t clientTransferId = 0;
        uint16_t serverTransferId = 0;
        std::string key;
        bool stopped = false;  // ended by "ftstop"
    };

    ChannelFileStore();
    ~ChannelFileStore();
    ChannelFileStore(const ChannelFileStore&) = delete;
    ChannelFileStore& operator=(const ChannelFileStore&) = delete;

    // name is the full path in the channel, e.g. "/pic.png".
    void put(uint64_t cid, const std::string& name, std::string content, uint64_t datetime);
    void remove(uint64_t cid, const std::string& name);
    // Knobs for the data plane of the downloads started from now on.
    void setKnobs(const FileTransferKnobs& knobs);

    // The file-transfer requests; none for every other command.
    std::optional<Reply> handle(const ServerCommand& cmd);

    std::vector<Download> downloads();
    FileTransferEndpoint& endpoint() { return m_endpoint; }

    // ---- browsing (channelfilestore_listing.cpp): "ftgetfilelist",
    // "ftcreatedir", "ftrenamefile" (with "tcid": between channels) and
    // "ftdeletefile" on the files above and on folders.
    // One entry of a listing as sent, for scripted (hostile) listings.
    struct ListedEntry {
        std::string name;
        uint64_t size = 0;
        uint64_t datetime = 0;
        int type = 1;  // 0 folder, 1 file
        uint64_t incompleteSize = 0;
    };
    // A folder, e.g. "/docs" (parents are not made).
    void makeFolder(uint64_t cid, const std::string& path, uint64_t datetime = 0);
    bool hasFolder(uint64_t cid, const std::string& path);
    bool hasFile(uint64_t cid, const std::string& name);
    // The listing of that folder is these entries instead of the store's.
    void scriptListing(uint64_t cid, const std::string& path, std::vector<ListedEntry> entries);
    // Every ft command of the channel then needs the password (plain here,
    // compared in its wire form).
    void setChannelPassword(uint64_t cid, const std::string& plain);
    // The browsing commands received, in order (names only).
    std::vector<std::string> browseLog();
    // Records per "notifyfilelist" command.
    static constexpr size_t kListChunk = 500;

    // ---- uploads (channelfilestore_upload.cpp): "ftinitupload" takes the
    // bytes through the file-transfer port into the store (appended on
    // resume at the stored partial size); an existing file without
    // overwrite or resume is refused with status 0x0802 and its size;
    // "ftstop" of an upload ends it, "delete=1" drops its partial bytes.
    struct Upload {
        uint64_t cid = 0;
        std::string name;
        uint16_t clientTransferId = 0;
        uint16_t serverTransferId = 0;
        std::string key;
        uint64_t size = 0;     // the whole file's size the client announced
        uint64_t seekpos = 0;  // where the bytes received continue the file
        bool stopped = false;
        bool stored = false;   // its bytes reached the store
    };
    std::vector<Upload> uploads();
    // The stored content of a file (uploads that ended are stored first).
    std::optional<std::string> content(uint64_t cid, const std::string& name);
    // The bytes of an unfinished upload, resumed from their end.
    void putPartial(uint64_t cid, const std::string& name, std::string content);
    std::optional<std::string> partial(uint64_t cid, const std::string& name);

    // ---- avatars (channelfilestore_avatars.cpp): channel 0 keeps each
    // client's avatar as "/avatar_" and 40 letters of its unique
    // identifier. `clientUid` is the sender's: its upload of "/avatar" is
    // stored under its own name, "ftdeletefile" of "/avatar_" removes its
    // own file and of "/avatar_<uid>" that client's. Other commands go to
    // handle(cmd).
    std::optional<Reply> handle(const ServerCommand& cmd, const std::string& clientUid);
    // The stored name of a unique identifier's avatar; "" when the
    // identifier does not decode to 20 bytes.
    static std::string avatarName(const std::string& uid);
    // Knobs for avatar downloads started from now on.
    struct AvatarKnobs {
        uint32_t deleteError = 0;     // refuse avatar deletions with this (0x0806, 0x0804, 0xA08); 0 = none
        bool wrongDigest = false;     // serve the file with its first byte changed
        bool empty = false;           // serve an empty file
        int resetsLeft = 0;           // this many downloads end with status 0x0816 after their start
        bool holdUploads = false;     // own avatar uploads are answered ok but never started (no "fileupload")
    };
    void setAvatarKnobs(const AvatarKnobs& knobs);
    // The avatar commands handled, in order ("ftinitupload /avatar_…").
    std::vector<std::string> avatarLog();

private:
    std::optional<Reply> handleAvatar(const ServerCommand& cmd, const std::string& clientUid);
    std::optional<Reply> handleBrowse(const ServerCommand& cmd);
    std::optional<Reply> handleUpload(const ServerCommand& cmd);
    // Moves the bytes of uploads whose connection ended into the store
    // (under m_mutex).
    void collectUploads();
    // Channel 0 is the server's icon store: its files "/icon_<id>" are
    // listed under the path "/icons".
    static bool isIconStoreListing(uint64_t cid, const std::string& path);
    std::vector<ListedEntry> listing(uint64_t cid, const std::string& path);

    std::mutex m_mutex;
    FileTransferEndpoint m_endpoint;
    std::map<std::pair<uint64_t, std::string>, File> m_files;
    FileTransferKnobs m_knobs;
    std::vector<Download> m_downloads;
    uint16_t m_nextServerId = 1;
    std::map<std::pair<uint64_t, std::string>, uint64_t> m_folders;  // -> datetime
    std::map<std::pair<uint64_t, std::string>, std::vector<ListedEntry>> m_scripted;
    std::map<uint64_t, std::string> m_passwords;  // wire form
    std::vector<std::string> m_browseLog;
    std::vector<Upload> m_uploads;
    std::map<std::pair<uint64_t, std::string>, std::string> m_partials;
    AvatarKnobs m_avatarKnobs;
    std::vector<std::string> m_avatarLog;
};

}  // namespace vmx::loopback
