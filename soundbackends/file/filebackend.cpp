// The "file" sound backend: playback streams write WAV files, capture streams
// read them. It needs no sound hardware, so every voice test runs headless.
// A device ID carries the stream's configuration, e.g.
//   play;rate=44100;bits=24;channels=2;period=441;frames=88200;pace=fast;file=/tmp/out.wav
//   cap;period=480;pace=fast;file=/tmp/in.wav
// ("file=" takes the rest of the ID). Unlisted IDs are accepted. Without
// "file=" playback is discarded and capture delivers silence.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "soundbackends/common/backendsupport.h"
#include "soundbackends/vmxsoundbackend.h"

namespace {

// Each device ID is parsed into a stream configuration that either writes a WAV file or serves one
// as captured audio, so a path and format stand in for hardware. Opening checks the format,
// prepares the file and puts the stream in a table keyed by mode and ID; a later start call
// launches its thread. That thread loops over periods, trades blocks with the client's callbacks
// under a shared try of the DSP lock, and feeds or reads the echo reference. Closing moves a
// stream to a second list, and its thread is joined and its file completed by a separate wait call
// or by finalize.
enum : int32_t {
    kErrNone = 0,
    kErrBadId = 1,
    kErrOpenFile = 2,
    kErrFormat = 3,
    // The shared stream templates return these numbers directly, so they are taken over unchanged
    // and errorText can name them beside this backend's own 1 to 3.
    kErrNotOpen = backendsupport::kErrNotOpen,
    kErrAlreadyOpen = backendsupport::kErrAlreadyOpen,
    kErrNoEcho = backendsupport::kErrNoEcho,
    kErrBadMode = backendsupport::kErrBadMode,
};

const SoundBackendInfo kInfo = {VMXSOUNDBACKEND_VERSION, "file", 100, 0, 1};

// Bounds of one period: a block's frame count is a signed 32-bit value, and
// one period's buffer stays far below what a test machine can spare.
constexpr uint64_t kMaxPeriodFrames = 1u << 20;
constexpr uint64_t kMaxPeriodBytes = 64u << 20;

// Defaults hold for whatever the ID leaves out. A period of 0 means a hundredth of the rate, at
// least one frame, so 48000 gives 480 frames. The frame limit starts at the largest 64-bit value,
// which in practice means no limit.
struct StreamConfig {
    bool playback = true;
    uint32_t rate = 48000;
    uint32_t bits = 16;
    uint32_t channels = 2;
    uint32_t mask = 0;
    bool maskGiven = false;
    uint32_t period = 0;
    uint64_t frameLimit = UINT64_MAX;
    bool fast = false;
    bool busy = false;
    std::string file;
};

// Accepts plain decimal digits, without sign or spaces. Nineteen digits at most keep the sum
// within 64 bits: the largest, 9999999999999999999, is still below 2^64. On failure value may
// already hold a partial result, so callers must check the return.
bool parseNumber(const std::string& text, uint64_t& value) {
    if (text.empty() || text.size() > 19) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint64_t(c - '0');
    }
    return true;
}

bool parseConfig(const std::string& id, StreamConfig& config) {
    size_t pos = 0;
    bool first = true;
    // The bound includes the end itself, so an empty ID still gets one pass and is refused there
    // for lacking a direction word. It also keeps pos valid for compare; a trailing ';' just
    // yields an empty item, which is skipped.
    while (pos <= id.size()) {
        // Tested before the search for the next ';', so a path may itself contain semicolons:
        // "play;file=/tmp/a;b.wav" gives the path "/tmp/a;b.wav". Options placed after it would
        // become part of the path.
        if (id.compare(pos, 5, "file=") == 0) {
            config.file = id.substr(pos + 5);
            return true;
        }
        size_t end = id.find(';', pos);
        if (end == std::string::npos) end = id.size();
        const std::string item = id.substr(pos, end - pos);
        pos = end + 1;
        if (first) {
            first = false;
            if (item == "play") config.playback = true;
            else if (item == "cap") config.playback = false;
            else return false;
            continue;
        }
        if (item.empty()) continue;
        const size_t eq = item.find('=');
        if (eq == std::string::npos) return false;
        const std::string key = item.substr(0, eq);
        const std::string text = item.substr(eq + 1);
        if (key == "pace") {
            if (text == "fast") config.fast = true;
            else if (text == "realtime") config.fast = false;
            else return false;
            continue;
        }
        uint64_t value = 0;
        if (!parseNumber(text, value)) return false;
        if (key == "rate") config.rate = uint32_t(value);
        else if (key == "bits") config.bits = uint32_t(value);
        else if (key == "channels") config.channels = uint32_t(value);
        else if (key == "mask") { config.mask = uint32_t(value); config.maskGiven = true; }
        else if (key == "period") config.period = uint32_t(value);
        else if (key == "frames") config.frameLimit = value;
        else if (key == "busy") config.busy = value != 0;
        else return false;
    }
    return !first;
}

// WAV numbers are little-endian; these four helpers work byte by byte, so neither the host's byte
// order nor the alignment of the buffer matters.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }

// A small synchronous reader of plain PCM/float WAV files for the capture side.
struct WavSource {
    FILE* f = nullptr;
    uint32_t rate = 0, bits = 0, channels = 0;
    // Bytes of the data chunk not yet read. It keeps read from running on into chunks that follow
    // the audio.
    uint64_t dataLeft = 0;
    ~WavSource() { if (f) fclose(f); }
    // Walks the chunks until "data" and leaves the file positioned at the first sample. The format
    // chunk has to come first, because the byte count is useless without a frame size. On failure
    // the destructor still closes the file.
    bool open(const std::string& path) {
        f = fopen(path.c_str(), "rb");
        if (!f) return false;
        uint8_t riff[12];
        if (fread(riff, 1, 12, f) != 12 || memcmp(riff, "RIFF", 4) != 0 || memcmp(riff + 8, "WAVE", 4) != 0) return false;
        bool haveFormat = false;
        for (;;) {
            uint8_t header[8];
            if (fread(header, 1, 8, f) != 8) return false;
            const uint32_t size = le32(header + 4);
            if (memcmp(header, "fmt ", 4) == 0) {
                if (size < 16 || size > 4096) return false;
                // RIFF chunks are padded to even length, so an odd size is read with one byte
                // more; otherwise the next chunk header would be read one byte early. The skip of
                // other chunks below does the same.
                std::vector<uint8_t> fmt(size + (size & 1));
                if (fread(fmt.data(), 1, fmt.size(), f) != fmt.size()) return false;
                const uint16_t tag = le16(fmt.data());
                channels = le16(fmt.data() + 2);
                rate = le32(fmt.data() + 4);
                bits = le16(fmt.data() + 14);
                const bool isFloat = tag == 3;
                if (!(tag == 1 || tag == 3)) return false;
                // Tag 3 is float and accepted at 32 bits; tag 1 is integer PCM at 8, 16 or 24.
                // Width alone therefore tells the sample type later on: 32 bits means float.
                if (isFloat ? bits != 32 : !(bits == 8 || bits == 16 || bits == 24)) return false;
                if (channels == 0 || rate == 0) return false;
                haveFormat = true;
            } else if (memcmp(header, "data", 4) == 0) {
                if (!haveFormat) return false;
                dataLeft = size;
                return true;
            } else {
                if (fseek(f, long(size + (size & 1)), SEEK_CUR) != 0) return false;
            }
        }
    }
    // Reads up to `frames` frames; returns the frames read.
    size_t read(void* buffer, size_t frames) {
        const size_t frameBytes = backendsupport::bytesPerFrame(channels, bits);
        // Rounds down to whole frames, so a torn last frame is left out: 7 bytes left at 4 bytes
        // per frame give one frame. A result of 0 is what tells Stream::run that the source has
        // run out.
        const size_t want = std::min<uint64_t>(frames, dataLeft / frameBytes);
        const size_t got = fread(buffer, frameBytes, want, f);
        dataLeft -= got * frameBytes;
        return got;
    }
};

// Writes a WAV file whose length is unknown at the start: open puts down a header with a data size
// of 0, write appends samples, and finish goes back to store the real sizes. Until finish has run,
// the header on disk still announces no data.
struct WavSink {
    FILE* f = nullptr;
    uint32_t rate = 0, bits = 0, channels = 0;
    uint64_t dataBytes = 0;
    bool open(const std::string& path, uint32_t r, uint32_t b, uint32_t c) {
        rate = r; bits = b; channels = c;
        f = fopen(path.c_str(), "wb");
        if (!f) return false;
        uint8_t header[44] = {};
        writeHeader(header);
        return fwrite(header, 1, 44, f) == 44;
    }
    void writeHeader(uint8_t* h) {
        // Caps the size so that the RIFF size, which is 36 larger, still fits in 32 bits instead
        // of wrapping to a small number.
        const uint32_t data = uint32_t(std::min<uint64_t>(dataBytes, 0xFFFFFFFFull - 36));
        memcpy(h, "RIFF", 4);
        put32(h + 4, 36 + data);
        memcpy(h + 8, "WAVEfmt ", 8);
        put32(h + 16, 16);
        put16(h + 20, bits == 32 ? 3 : 1);
        put16(h + 22, uint16_t(channels));
        put32(h + 24, rate);
        // Bytes per second: 44100 Hz with 2 channels of 24 bits gives 44100 * 2 * 3 = 264600. The
        // next field is the size of one frame, here 6.
        put32(h + 28, rate * channels * (bits / 8));
        put16(h + 32, uint16_t(channels * (bits / 8)));
        put16(h + 34, uint16_t(bits));
        memcpy(h + 36, "data", 4);
        put32(h + 40, data);
    }
    void write(const void* buffer, size_t bytes) {
        if (!f) return;
        fwrite(buffer, 1, bytes, f);
        dataBytes += bytes;
    }
    // May be called more than once: the first call clears f, which turns later calls, and later
    // writes, into no-ops. The stream thread relies on this when it finishes a capped file before
    // the destructor runs.
    void finish() {
        if (!f) return;
        uint8_t header[44];
        writeHeader(header);
        fseek(f, 0, SEEK_SET);
        fwrite(header, 1, 44, f);
        fclose(f);
        f = nullptr;
    }
    ~WavSink() { finish(); }
};

struct Backend;

// One open stream, shared by the table and its own thread, whose function holds a reference while
// it runs. The backend pointer is a plain one, so the backend must outlive the thread; finalize
// joins before deleting for that reason.
struct Stream {
    Backend* backend = nullptr;
    std::string id;
    uint32_t mode = 0;
    uint32_t context = 0;
    StreamConfig config;
    std::unique_ptr<WavSource> source;
    std::unique_ptr<WavSink> sink;
    // Playback: what it wrote, for paired captures. Capture: its pairing.
    std::shared_ptr<backendsupport::EchoTap> tap;
    backendsupport::EchoLink echo;
    // Set by other threads and polled by run. Nothing here sets it back to false, so a stopped
    // stream does not resume; it has to be closed and opened anew.
    std::atomic<bool> stop{false};
    std::thread thread;
    void run();
};

struct Backend {
    // A copy made at initialize and not changed afterwards, which lets stream threads read it
    // without a lock.
    SoundBackendCallbacks callbacks{};
    backendsupport::DspLock dsp;
    std::mutex lock;  // over the tables below
    // Keyed by mode and ID without the context, so a second open of the same ID in the same mode
    // is refused even under another context.
    std::map<std::pair<uint32_t, std::string>, std::shared_ptr<Stream>> open;
    std::list<std::shared_ptr<Stream>> closing;
    std::string defaultId[2];

    void log(const std::string& message, int32_t level) {
        if (callbacks.onLogMessage) callbacks.onLogMessage(callbacks.context, nullptr, message.c_str(), level);
    }
    // Takes the whole list under the lock but joins after releasing it, so other calls can use the
    // tables while a thread winds down. The sink is reset after the join because the thread may be
    // writing until then; the reset completes the header.
    void joinClosing() {
        std::list<std::shared_ptr<Stream>> done;
        {
            std::lock_guard<std::mutex> guard(lock);
            done.swap(closing);
        }
        for (auto& stream : done) {
            stream->stop = true;
            if (stream->thread.joinable()) stream->thread.join();
            stream->sink.reset();
        }
    }
};

// Body of the stream thread. It handles one period per pass and leaves only when stop is set; a
// stream that has reached its limit or the end of its file idles in short sleeps until then.
void Stream::run() {
    const StreamConfig& c = config;
    const uint32_t period = c.period ? c.period : std::max<uint32_t>(1, c.rate / 100);
    std::vector<uint8_t> buffer(size_t(period) * backendsupport::bytesPerFrame(c.channels, c.bits));
    uint64_t done = 0;
    // Realtime pacing adds to a fixed schedule instead of sleeping a period after each pass, so
    // time spent in callbacks does not add up. 441 frames at 44100 Hz make steps of 10000
    // microseconds.
    auto next = std::chrono::steady_clock::now();
    const auto periodTime = std::chrono::microseconds(uint64_t(period) * 1000000 / std::max<uint32_t>(1, c.rate));
    bool exhausted = false;
    while (!stop) {
        if (exhausted || done >= c.frameLimit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        // The last block shrinks to meet the limit exactly: with a limit of 1000 and a period of
        // 441 the blocks are 441, 441 and 118 frames.
        const size_t frames = size_t(std::min<uint64_t>(period, c.frameLimit - done));
        if (config.playback) {
            bool served = false;
            // Trying, not waiting, keeps this thread free to see stop while the client holds the
            // lock. In realtime pace a failed try leaves served false, so the period becomes
            // silence and the timeline keeps its length.
            if (backend->dsp.tryLockShared()) {
                SoundDataBlock block{context, 0, buffer.data(), int32_t(frames)};
                served = backend->callbacks.onPlaybackData(backend->callbacks.context, id.c_str(), &block) != 0;
                backend->dsp.unlockShared();
            } else if (c.fast) {
                // Nothing waits for a file: try again instead of writing a gap.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if (!served) backendsupport::fillSilence(buffer.data(), frames, c.channels, c.bits);
            if (sink) sink->write(buffer.data(), frames * backendsupport::bytesPerFrame(c.channels, c.bits));
            // Pushed after silence has been filled in, so a paired capture gets exactly what went
            // to the file, gaps included.
            if (tap) tap->push(buffer.data(), frames);
            done += frames;
            // A stream with a frame cap is complete once it is reached: the
            // file is finished at once, so a reader can take it.
            if (done >= c.frameLimit && sink) sink->finish();
        } else {
            size_t got = frames;
            if (source) got = source->read(buffer.data(), frames);
            else backendsupport::fillSilence(buffer.data(), frames, c.channels, c.bits);
            if (got == 0) {
                exhausted = true;
                continue;
            }
            // What the paired playback played meanwhile: the echo to cancel.
            const SoundDataBlock* echoBlock = echo.blockFor(got, c.rate);
            // The echo block was taken once, before this loop, because taking it removes frames
            // from the tap; doing it on each retry would shift the echo against the capture.
            // Checking stop here lets a fast stream end even while the client keeps the lock.
            for (;;) {
                if (backend->dsp.tryLockShared()) {
                    SoundDataBlock block{context, 0, buffer.data(), int32_t(got)};
                    backend->callbacks.onCaptureData(backend->callbacks.context, id.c_str(), &block, echoBlock);
                    backend->dsp.unlockShared();
                    break;
                }
                if (!c.fast || stop) break;  // realtime: the block is dropped, as a device would
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            done += got;
        }
        if (!c.fast) {
            next += periodTime;
            std::this_thread::sleep_until(next);
        }
    }
}

// Returns string literals, so the pointer passed on by vmxsoundbackend_getErrorString stays valid
// without an owner.
const char* errorText(int32_t error) {
    switch (error) {
        case kErrNone: return "ok";
        case kErrBadId: return "device id is not a file stream description";
        case kErrOpenFile: return "could not open the wave file";
        case kErrFormat: return "unsupported stream format";
        case kErrNotOpen: return "stream not open";
        case kErrAlreadyOpen: return "stream already open";
        case kErrNoEcho: return "echo reference not supported";
        case kErrBadMode: return "bad mode";
        case VMXSOUNDBACKEND_ERROR_BUSY: return "device busy";
        default: return "unknown error";
    }
}

std::string envDevice(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

extern "C" {

int32_t vmxsoundbackend_isSupported(void) { return 0; }
const SoundBackendInfo* vmxsoundbackend_getInfo(void) { return &kInfo; }

// The caller owns the returned handle and gives it back through vmxsoundbackend_finalize. The
// environment is read once, here, so later changes to the variables have no effect on this handle.
int32_t vmxsoundbackend_initialize(void** handle, const SoundBackendCallbacks* callbacks) {
    if (!handle || !callbacks) return kErrBadMode;
    auto* backend = new Backend();
    backend->callbacks = *callbacks;
    // Without a configured device the defaults discard playback and capture silence.
    backend->defaultId[0] = envDevice("VMX_SOUND_FILE_PLAYBACK");
    backend->defaultId[1] = envDevice("VMX_SOUND_FILE_CAPTURE");
    if (backend->defaultId[0].empty()) backend->defaultId[0] = "play";
    if (backend->defaultId[1].empty()) backend->defaultId[1] = "cap";
    *handle = backend;
    return 0;
}

int32_t vmxsoundbackend_finalize(void* handle) {
    auto* backend = static_cast<Backend*>(handle);
    if (!backend) return 0;
    {
        std::lock_guard<std::mutex> guard(backend->lock);
        for (auto& [key, stream] : backend->open) backend->closing.push_back(stream);
        backend->open.clear();
    }
    backend->joinClosing();
    delete backend;
    return 0;
}

// Lists the one default device of the mode; mode 1 is playback and uses entry 0, mode 2 is capture
// and uses entry 1. Bad arguments give a negated error number here and in
// vmxsoundbackend_getDefaultDevice, while opening returns it positive.
int32_t vmxsoundbackend_enumDevices(void* handle, uint32_t mode, SoundBackendEnumFn fn, void* user) {
    auto* backend = static_cast<Backend*>(handle);
    if (!backend || (mode != 1 && mode != 2) || !fn) return -kErrBadMode;
    const std::string& id = backend->defaultId[mode - 1];
    if (!id.empty()) {
        SoundBackendDeviceRecord record;
        backendsupport::fillRecord(&record, id, mode == 1 ? "File playback" : "File capture");
        fn(&record, user);
    }
    return 0;
}

int32_t vmxsoundbackend_getDefaultDevice(void* handle, uint32_t mode, SoundBackendDeviceRecord* record) {
    auto* backend = static_cast<Backend*>(handle);
    if (!backend || (mode != 1 && mode != 2) || !record) return -kErrBadMode;
    const std::string& id = backend->defaultId[mode - 1];
    backendsupport::fillRecord(record, id, id.empty() ? "" : (mode == 1 ? "File playback" : "File capture"));
    return 0;
}

int32_t vmxsoundbackend_getErrorString(int32_t error, const char** text) {
    if (text) *text = errorText(error);
    return 0;
}

// Prepares a stream but starts no thread. The out values are written on success alone, and an
// early return destroys the stream object, which closes any file it had opened.
int32_t vmxsoundbackend_openDevice(void* handle, uint32_t mode, const char* deviceId, uint32_t context,
                                   uint32_t* channels, uint32_t* bitsPerSample, uint32_t* sampleRate,
                                   uint32_t* speakerMask) {
    auto* backend = static_cast<Backend*>(handle);
    if (!backend || !deviceId || (mode != 1 && mode != 2)) return kErrBadMode;
    auto stream = std::make_shared<Stream>();
    stream->backend = backend;
    stream->id = deviceId;
    stream->mode = mode;
    stream->context = context;
    // The direction word in the ID must agree with the mode asked for: a "cap" ID opened for
    // playback is refused as a bad ID.
    if (!parseConfig(stream->id, stream->config) || stream->config.playback != (mode == 1)) return kErrBadId;
    StreamConfig& c = stream->config;
    if (c.busy) return VMXSOUNDBACKEND_ERROR_BUSY;
    if (mode == 2 && c.file.empty()) {
        if (c.channels == 0 || (c.bits != 8 && c.bits != 16 && c.bits != 24 && c.bits != 32)) return kErrFormat;
    } else if (mode == 2) {
        stream->source = std::make_unique<WavSource>();
        if (!stream->source->open(c.file)) return kErrOpenFile;
        // The file's own format replaces whatever the ID said, and it does so before the period
        // check and the default speaker mask, which both depend on it.
        c.rate = stream->source->rate;
        c.bits = stream->source->bits;
        c.channels = stream->source->channels;
    } else {
        // The stream writes whatever the client accepts; widths are the
        // client's four, and a count of 0 is reported as asked (the client refuses it).
        if (c.bits != 8 && c.bits != 16 && c.bits != 24 && c.bits != 32 && !c.maskGiven) return kErrFormat;
    }
    // The stream thread allocates one period of frames: an ID asking for more
    // than a period can sensibly hold is refused here rather than there.
    const uint64_t period = c.period ? c.period : std::max<uint32_t>(1, c.rate / 100);
    // Both bounds are needed: 1048576 frames of 16-bit stereo take 4 MiB and pass, while the same
    // count at 32 channels of 32 bits would take 128 MiB and is refused. The frame bound also lets
    // run cast its counts to int32_t.
    if (period > kMaxPeriodFrames || period * backendsupport::bytesPerFrame(c.channels, c.bits) > kMaxPeriodBytes)
        return kErrFormat;
    if (mode == 1 && !c.file.empty() && c.channels > 0 && c.rate > 0) {
        stream->sink = std::make_unique<WavSink>();
        if (!stream->sink->open(c.file, c.rate, c.bits, c.channels)) return kErrOpenFile;
    }
    // Created for each playback stream, with or without a file, so discarded playback can serve as
    // echo reference too. It stores nothing until a capture is paired.
    if (mode == 1) stream->tap = std::make_shared<backendsupport::EchoTap>(c.rate, c.channels, c.bits);
    if (!backendsupport::addOpenStream(backend, mode, stream)) return kErrAlreadyOpen;
    *channels = c.channels;
    *bitsPerSample = c.bits;
    *sampleRate = c.rate;
    *speakerMask = c.maskGiven ? c.mask : backendsupport::defaultSpeakerMask(c.channels);
    return 0;
}

// The shared templates reach into these types by member name: lock, open, closing, dsp and
// joinClosing in Backend; id, context, stop, thread, run, tap and echo in Stream. Renaming one of
// them breaks the build here.
VMXSOUNDBACKEND_SHARED_STREAM_EXPORTS(Backend)

}  // extern "C"
