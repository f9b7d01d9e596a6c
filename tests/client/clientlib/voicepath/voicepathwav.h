#pragma once
// The WAV files the voice path tests and benchmarks hand to the "file" sound
// backend and read back from it: 16-bit PCM only.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace voicetest {

// Writes a 16-bit mono PCM WAV.
inline void writeWav(const std::string& path, const std::vector<int16_t>& samples, uint32_t rate) {
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(bytes));
}

// The first channel of a 16-bit PCM WAV; empty when the file is missing.
inline std::vector<int16_t> readWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out;
    size_t pos = 12;
    uint16_t channels = 1;
    while (pos + 8 <= bytes.size()) {
        const std::string id(bytes.data() + pos, 4);
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + pos + 4, 4);
        if (id == "fmt " && pos + 12 <= bytes.size()) std::memcpy(&channels, bytes.data() + pos + 10, 2);
        if (id == "data") {
            const size_t n = std::min<size_t>(size, bytes.size() - pos - 8) / 2;
            for (size_t i = 0; i < n; i += std::max<uint16_t>(channels, 1)) {
                int16_t v = 0;
                std::memcpy(&v, bytes.data() + pos + 8 + i * 2, 2);
                out.push_back(v);
            }
            break;
        }
        pos += 8 + size + (size & 1);
    }
    return out;
}

// Waits (bounded) until the "file" backend has finished a playback file with a
// frame cap: its header then states the whole `dataBytes`. Waiting for that,
// rather than for a fixed time, keeps a slow machine from cutting the file.
inline bool waitForFinishedWav(const std::string& path, uint32_t dataBytes, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::ifstream in(path, std::ios::binary);
        char header[44] = {};
        if (in.read(header, sizeof header)) {
            uint32_t size = 0;
            std::memcpy(&size, header + 40, 4);
            if (std::string(header + 36, 4) == "data" && size == dataBytes) return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace voicetest
