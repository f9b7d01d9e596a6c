// The server's answers to file transfers through a connection handler with
// a real file manager: transfer starts (upload and download), transfer
// status, and file lists whose names the server chooses. Every name of a
// file list is requested the way a user would click it, so the confinement
// of server-chosen names below the download folder is fuzzed too: whatever
// the server names, no transfer may point outside that folder. Transfers
// are never connected (the fuzzer must stay off the network); the start
// request is checked instead.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/clientlib/serverconnectionhandler.h"
#include "common/cryptosetup.h"
#include "common/filetransfer/filemanager.h"
#include "common/log/log.h"
#include "common/packet/incomingpacket.h"
#include "harness/fakepeer.h"

namespace fs = std::filesystem;

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// Lexically inside root (no "..", "." or empty segment may climb out).
bool inside(const std::string& root, const std::string& path) {
    if (path.compare(0, root.size() + 1, root + "/") != 0) return false;
    const fs::path rel = fs::path(path.substr(root.size() + 1)).lexically_normal();
    return !rel.empty() && *rel.begin() != ".." && !rel.is_absolute();
}

// The real manager, with the network step replaced: the fuzzer sees every
// start request instead of connecting to a server-chosen address.
class OfflineFileManager : public FileManager {
public:
    OfflineFileManager() : FileManager(&OfflineFileManager::status, this, false) {}
    uint32_t startTransfer(uint16_t id, const std::string& key, const std::string& host, uint32_t port) override {
        uint32_t error = 0;
        getTransferFilePath(id, error);
        if (error != 0) return error;
        ++starts;
        lastHost = host;
        (void)key;
        (void)port;
        return 0;
    }
    static void status(void*, uint16_t, uint32_t, const char*, uint64_t, uint64_t, uint16_t, uint16_t) {}
    size_t starts = 0;
    std::string lastHost;
};

struct Folders {
    Folders() {
        char templ[] = "/tmp/vmx_fuzz_ft_XXXXXX";
        root = mkdtemp(templ);
        downloads = root + "/downloads";
        uploads = root + "/uploads";
        fs::create_directories(downloads);
        fs::create_directories(uploads);
        for (const char* name : {"song.ogg", "notes.txt"}) {
            if (FILE* f = std::fopen((uploads + "/" + name).c_str(), "wb")) {
                std::fputs("some bytes to send", f);
                std::fclose(f);
            }
        }
    }
    ~Folders() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void emptyDownloads() const {
        std::error_code ec;
        fs::remove_all(downloads, ec);
        fs::create_directories(downloads, ec);
    }
    std::string root, downloads, uploads;
};

struct Run;
Run* g_run = nullptr;

struct Run {
    Folders& folders;
    OfflineFileManager manager;
    std::vector<uint16_t> transfers;

    explicit Run(Folders& f) : folders(f) {}

    void request(const std::string& name) {
        for (bool overwrite : {false, true}) {
            uint32_t error = 0;
            const uint16_t id = manager.requestFile(folders.downloads, name, 1, overwrite, !overwrite, error, "/");
            if (id == 0) continue;
            transfers.push_back(id);
            uint32_t e = 0;
            const std::string path = manager.getTransferFilePath(id, e);
            check(e == 0, "a created transfer has a path");
            const std::string file = manager.getTransferFileName(id, e);
            if (!inside(folders.downloads, path + "/" + file)) {
                std::fprintf(stderr, "name \"%s\" gave folder \"%s\" and file \"%s\"\n", name.c_str(),
                             path.c_str(), file.c_str());
                check(false, "a server-chosen name stays below the download folder");
            }
        }
    }

    static void onFileList(uint64, uint64, const char* path, const char* name, uint64, uint64, int, uint64,
                           const char*) {
        if (!g_run) return;
        const std::string folder = path ? path : "";
        const std::string file = name ? name : "";
        g_run->request(file);
        g_run->request(folder + "/" + file);
    }
    static void onFileInfo(uint64, uint64, const char* name, uint64, uint64) {
        if (g_run && name) g_run->request(name);
    }
};

void feed(ServerConnectionHandler& handler, const std::string& text) {
    sockaddr_in from{};
    handler.processCommandData(std::make_unique<IncomingPacket>(text, 0, from), nullptr, 1, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Folders folders;
    // No sockets: a handler made per input would restart a socket pool each time.
    static fuzzpeer::SinkTransmission udp;
    static const bool once = [] {
        registerCryptoFacilities();
        setLogCriticalHandlerForTesting([] { std::abort(); });
        return true;
    }();
    (void)once;
    if (size > 8192) return 0;

    EventCallbackTable events{};
    ExtraEventCallbackTable extra{};
    extra.onFileListEvent = &Run::onFileList;
    extra.onFileInfoEvent = &Run::onFileInfo;
    PrivateChannelCallbackTable priv{};
    Run run(folders);
    g_run = &run;
    {
        uint32_t error = 0;
        auto handler = ServerConnectionHandler::create(1, &udp, &events, &extra, &priv, nullptr, nullptr, nullptr,
                                                       &run.manager, 0, nullptr, nullptr, error);
        check(handler != nullptr, "handler");
        // What the handler sends is taken here: without a transport behind it
        // a failed send would end the connection before the input arrives.
        handler->setOutgoingCommandObserverForTesting([](const std::string&, bool, bool, bool) {});
        handler->setConnectStatusForTesting(STATUS_CONNECTED);
        handler->setClientIDForTesting(5);
        feed(*handler, "channellist cid=1 cpid=0 channel_name=Lobby channel_flag_default=1 channel_flag_permanent=1");
        feed(*handler, "channellistfinished");
        feed(*handler, "notifycliententerview cfid=0 ctid=1 reasonid=0 clid=5 client_nickname=Me");
        int32_t status = 0;
        handler->getConnectionStatus(status);
        check(status == STATUS_CONNECTION_ESTABLISHED, "the small model is established");

        // Transfers 1 and 2 wait for the server (a download and an upload),
        // so the fuzzer's clientftfid=1 and 2 find something to start.
        run.request("first download.bin");
        uint32_t error2 = 0;
        const uint16_t up = run.manager.sendFile(folders.uploads, "song.ogg", 1, error2, "/");
        if (up) run.transfers.push_back(up);

        const std::string input(reinterpret_cast<const char*>(data), size);
        size_t begin = 0;
        while (begin <= input.size()) {
            size_t end = input.find('\n', begin);
            if (end == std::string::npos) end = input.size();
            feed(*handler, input.substr(begin, end - begin));
            begin = end + 1;
        }
        for (uint16_t id : run.transfers) run.manager.stopTransfer(id, true, 0);
    }
    // The handler may finish going away on another thread; the manager it
    // points to lives until then.
    ServerConnectionHandler::waitForDeferredDestruction();
    g_run = nullptr;
    folders.emptyDownloads();
    return 0;
}
