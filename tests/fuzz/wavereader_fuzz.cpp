// Feeds arbitrary bytes to the wave reader as a file: header parsing and the
// sample reads that follow must neither crash nor read or allocate wildly.
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <future>
#include <memory>
#include <string>

#include "client/clientlib/sound/devices/wavereader.h"
#include "common/log/log.h"

namespace {
std::string tempPath() {
    static std::string path = [] {
        char templ[] = "/tmp/vmx_fuzz_wave_XXXXXX";
        int fd = mkstemp(templ);
        if (fd >= 0) close(fd);
        static std::string name = templ;
        std::atexit([] { std::remove(name.c_str()); });
        return name;
    }();
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // No file may reach a process-ending line: turn one into a finding.
    setLogCriticalHandlerForTesting([] { std::abort(); });
    const std::string path = tempPath();
    if (FILE* f = fopen(path.c_str(), "wb")) {
        fwrite(data, 1, size, f);
        fclose(f);
    }
    WaveReader reader(path);
    auto done = std::make_shared<std::promise<uint32_t>>();
    auto result = done->get_future();
    if (reader.init([done](uint32_t error) { done->set_value(error); }) != 0) return 0;
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) __builtin_trap();
    if (result.get() != 0) return 0;
    // Read the first frames the header promises (bounded, as a player would).
    const uint32_t frames = reader.getFrames() < 4096 ? reader.getFrames() : 4096;
    auto read = std::make_shared<std::promise<void>>();
    auto readDone = read->get_future();
    if (reader.readSamples(0, frames, [read](uint32_t, std::shared_ptr<IAsyncBuffer>, int32_t) { read->set_value(); }) == 0)
        if (readDone.wait_for(std::chrono::seconds(5)) != std::future_status::ready) __builtin_trap();
    return 0;
}
