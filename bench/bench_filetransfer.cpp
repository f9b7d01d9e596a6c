// Throughput of the file transfer engine on loopback without limits, against
// a plain TCP copy of the same bytes into a file, and process CPU per MiB.
// Prints ratios; asserts nothing.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "common/filehelp.h"
#include "common/filetransfer/filemanager.h"
#include "filetransferendpoint.h"
#include "plaintcpcopy.h"

namespace {

// Times three moves of the same 64 MiB, run one after another from main: the plain copy,
// engineDownload and engineUpload. Each engine run starts its own loopback endpoint, registers a
// key with it, starts a FileManager transfer under that key and blocks in Done::wait until a final
// status comes in. The wall and CPU figures therefore span startTransfer up to that wake-up. The
// callback and the waiting code meet only in Done, whose mutex guards the status.
constexpr size_t kBytes = size_t(64) << 20;

using plaintcp::cpuSeconds;
using plaintcp::Measure;
using plaintcp::wallSeconds;

struct Done {
    std::mutex m;
    std::condition_variable cv;
    uint32_t status = 0;
    static void cb(void* user, uint16_t, uint32_t status, const char*, uint64_t, uint64_t, uint16_t, uint16_t) {
        auto* d = static_cast<Done*>(user);
        // Status 0x810 leaves the wait running; any other nonzero status is stored and ends it.
        if (status == 0x810) return;
        std::lock_guard<std::mutex> lock(d->m);
        d->status = status;
        d->cv.notify_all();
    }
    uint32_t wait() {
        std::unique_lock<std::mutex> lock(m);
        // The predicate looks at the status itself, so a callback that ran before this wait began
        // is not missed. After 120 seconds without one the result is 0, which the callers print as
        // an ending other than 0x811.
        cv.wait_for(lock, std::chrono::seconds(120), [&] { return status != 0; });
        return status;
    }
};

Measure engineDownload(const std::string& folder, const std::string& content) {
    vmx::loopback::FileTransferEndpoint ep;
    ep.start();
    Done done;
    Measure r{};
    {
        // The manager holds a pointer to done, so it lives in an inner block and is destroyed
        // before done and before the endpoint stops.
        FileManager mgr(&Done::cb, &done);
        uint32_t err = 0;
        uint16_t id = mgr.requestFile(folder, "engine.bin", 1, true, false, err, "/");
        mgr.setTransferFileSize(id, content.size());
        const std::string key = ep.makeKey();
        // The endpoint has to know the key and its content before startTransfer presents that key.
        ep.addDownload(key, content, 0);
        const double w0 = wallSeconds(), c0 = cpuSeconds();
        mgr.startTransfer(id, key, "127.0.0.1", ep.port());
        const uint32_t status = done.wait();
        r = {wallSeconds() - w0, cpuSeconds() - c0};
        if (status != 0x811) std::printf("engine download ended with 0x%x\n", status);
    }
    ep.stop();
    return r;
}

Measure engineUpload(const std::string& folder, const std::string& content) {
    {
        // Leaving this block closes and flushes the file, so the engine finds all of its bytes on
        // disk.
        std::ofstream out(folder + "/up.bin", std::ios::binary);
        out << content;
    }
    vmx::loopback::FileTransferEndpoint ep;
    ep.start();
    Done done;
    Measure r{};
    {
        FileManager mgr(&Done::cb, &done);
        uint32_t err = 0;
        uint16_t id = mgr.sendFile(folder, "up.bin", 1, err, "/");
        const std::string key = ep.makeKey();
        ep.addUpload(key);
        const double w0 = wallSeconds(), c0 = cpuSeconds();
        mgr.startTransfer(id, key, "127.0.0.1", ep.port());
        const uint32_t status = done.wait();
        r = {wallSeconds() - w0, cpuSeconds() - c0};
        if (status != 0x811) std::printf("engine upload ended with 0x%x\n", status);
    }
    ep.stop();
    return r;
}

}  // namespace

int main() {
    // mkdtemp writes the final name over the six X characters, so this must be a writable array.
    char pattern[] = "/tmp/vmxftbench-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    std::string content(kBytes, '\0');
    // Spreads the index over varied byte values: index 1 gives 2654435761 >> 13 = 324027, whose
    // low byte is 187.
    for (size_t i = 0; i < content.size(); ++i) content[i] = char((i * 2654435761u) >> 13);
    const double mib = double(kBytes) / double(1 << 20);

    const Measure plain = plaintcp::copy(folder, content);
    const Measure down = engineDownload(folder, content);
    const Measure up = engineUpload(folder, content);
    std::printf("bytes per run: %.0f MiB\n", mib);
    std::printf("plain TCP copy : %8.1f MiB/s  %6.2f ms CPU/MiB\n", mib / plain.wall, plain.cpu * 1000 / mib);
    // All runs move the same bytes, so the throughput ratio is the inverse ratio of times: plain
    // 0.05 s against engine 0.10 s prints 0.50.
    std::printf("engine download: %8.1f MiB/s  %6.2f ms CPU/MiB  throughput ratio to plain %.2f\n",
                mib / down.wall, down.cpu * 1000 / mib, plain.wall / down.wall);
    std::printf("engine upload  : %8.1f MiB/s  %6.2f ms CPU/MiB  throughput ratio to plain %.2f\n", mib / up.wall,
                up.cpu * 1000 / mib, plain.wall / up.wall);
    std::printf("ratio download_throughput_vs_plain_tcp %.2f\n", plain.wall / down.wall);
    std::printf("ratio upload_throughput_vs_plain_tcp %.2f\n", plain.wall / up.wall);
    std::printf("(CPU is the whole process: the loopback endpoint's side is included in both)\n");
    removeAllUtf8(folder);
    return 0;
}
