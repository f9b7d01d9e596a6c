/*
 * Exercises WaveReader and the AsyncFile reads beside it, on wave files built byte by byte in
 * memory and written to temporary files. Small helpers nest the bytes, from integers through
 * chunks to a whole container, so that a test can corrupt one field and leave the rest valid.
 * Results come through callbacks from a worker thread, so the helpers turn a callback into a value
 * by way of a promise and a bounded wait. The lifetime tests hold that worker inside a callback,
 * which makes "a read is outstanding" a fixed state instead of a race, and then delete the file or
 * reader.
 */
#include "client/clientlib/sound/devices/wavereader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

#include "client/clientlib/asio/asyncfile.h"
#include "sounddevicefakes.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian whatever the host's byte order: 0x12345678 is appended as 78 56 34 12.
void put32(Bytes& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); }
void put16(Bytes& b, uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void tag(Bytes& b, const char* t) { b.insert(b.end(), t, t + 4); }

// The size field and the payload are independent: claimedSize changes the four size bytes and
// nothing else, so a chunk can claim 1000 bytes and carry 200. An odd payload gets one zero byte
// that the size does not count: 3 bytes give a size of 3 and a chunk of 8 + 3 + 1 = 12 bytes.
Bytes chunk(const char* id, const Bytes& payload, std::optional<uint32_t> claimedSize = std::nullopt, bool pad = true) {
    Bytes b;
    tag(b, id);
    put32(b, claimedSize.value_or(uint32_t(payload.size())));
    b.insert(b.end(), payload.begin(), payload.end());
    if (pad && (payload.size() & 1)) b.push_back(0);
    return b;
}

// Builds the 16-byte format record. Byte rate and block size follow from the other arguments, so
// they agree unless byteRateDelta shifts the byte rate: 44100 Hz, 2 channels and 16 bits give
// 176400 and 4. The division bits / 8 rounds down, so 12 bits count as one byte per sample.
Bytes fmtPayload(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, int byteRateDelta = 0) {
    Bytes b;
    put16(b, format);
    put16(b, channels);
    put32(b, rate);
    // Widened to 64 bits before the multiplication, so that a negative delta can be added before
    // the result is cut to 32 bits.
    put32(b, uint32_t(int64_t(rate) * channels * (bits / 8) + byteRateDelta));
    put16(b, uint16_t(channels * (bits / 8)));
    put16(b, bits);
    return b;
}

// The 16-byte record followed by a 24-byte extension, 40 bytes in all. The 22 counts what comes
// after it: 2 bytes of bits, 4 of mask and 16 of identifier. The tag 0xFFFE defers the real format
// to that identifier, whose first byte repeats the codes used for plain records, 1 for PCM and 3
// for float.
Bytes extensiblePayload(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t mask, bool isFloat) {
    Bytes b = fmtPayload(0xFFFE, channels, rate, bits);
    put16(b, 22);
    put16(b, bits);
    put32(b, mask);
    const uint8_t guid[16] = {uint8_t(isFloat ? 3 : 1), 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    b.insert(b.end(), guid, guid + 16);
    return b;
}

Bytes riff(const std::vector<Bytes>& chunks, const char* magic = "RIFF", const char* form = "WAVE") {
    Bytes b;
    tag(b, magic);
    // Starts at 4 because the container size includes the form tag, but not the magic or the size
    // field itself. A 24-byte format chunk and a 20-byte data chunk give 4 + 24 + 20 = 48, in a
    // file of 56 bytes.
    size_t total = 4;
    for (const auto& c : chunks) total += c.size();
    put32(b, uint32_t(total));
    tag(b, form);
    for (const auto& c : chunks) b.insert(b.end(), c.begin(), c.end());
    return b;
}

// Owns a file on disk for the length of a scope. Declare it before the reader that opens it, so
// that the path exists for as long as the reader does.
struct TempFile {
    std::string path;
    explicit TempFile(const Bytes& content) {
        char templ[] = "/tmp/vmx_wave_XXXXXX";
        int fd = mkstemp(templ);
        ::close(fd);
        // mkstemp has replaced the X's in place, so the name is valid only from here on. The file
        // already exists and is empty, and is reopened by path below.
        path = templ;
        // The stream is a temporary: it is flushed and closed at the end of this statement, so a
        // reader opened next finds the complete content.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()), content.size());
    }
    ~TempFile() { std::remove(path.c_str()); }
};

// T must be default-constructible, since a timeout returns T{}. For a plain error code that is 0,
// which looks like success, so the recorded failure is what fails the test. The future is used up
// by get(), so call this once per future.
template <typename T>
T waitFor(std::future<T>& f) {
    // A guard against a hang, not a speed check.
    if (f.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "callback never came";
        return T{};
    }
    return f.get();
}

uint32_t initResult(WaveReader& reader) {
    // Shared with the callback, because the wait can time out and this function return before the
    // callback comes. The promise must still exist then.
    auto done = std::make_shared<std::promise<uint32_t>>();
    auto f = done->get_future();
    uint32_t r = reader.init([done](uint32_t e) { done->set_value(e); });
    // Keeps the two failure paths apart: an error returned by init() itself, such as 0x90d,
    // becomes 0x1090d, while one reported through the callback stays 0x90d. A test that expects
    // the plain code therefore also checks that it came through the callback.
    if (r != 0) return r | 0x10000;  // synchronous failure, marked
    return waitFor(f);
}

// The defaults match no result the tests expect, so a read that timed out is not mistaken for one
// that reported 0 frames.
struct ReadResult {
    uint32_t error = 0xFFFF;
    int32_t frames = -1;
    std::vector<int16_t> samples;
};

// Waits for one read and returns a copy of its samples, made inside the callback. On an error the
// samples stay empty, even if a buffer was passed. Errors returned by the call itself carry the
// same 0x10000 mark as in initResult().
ReadResult readRange(WaveReader& reader, uint32_t first, uint32_t count) {
    auto done = std::make_shared<std::promise<ReadResult>>();
    auto f = done->get_future();
    uint32_t r = reader.readSamples(first, count, [done](uint32_t e, std::shared_ptr<IAsyncBuffer> b, int32_t n) {
        ReadResult res{e, n, {}};
        if (b && e == 0) {
            res.samples.resize(b->size() / 2);
            std::memcpy(res.samples.data(), b->data(), b->size());
        }
        done->set_value(res);
    });
    if (r != 0) return ReadResult{r | 0x10000, 0, {}};
    return waitFor(f);
}

// The four values after the result are compared only when the expected result is 0. A mask of 0
// means "not checked", not "no speakers".
struct WaveCase {
    const char* what;
    Bytes file;
    uint32_t result;
    uint32_t channels = 0, frames = 0, rate = 0, mask = 0;
};

// Goes through int16_t so that negative values keep their two's complement bytes: -5 becomes FB
// FF.
Bytes pcm16(std::initializer_list<int> v) {
    Bytes b;
    for (int x : v) put16(b, uint16_t(int16_t(x)));
    return b;
}

// Each case changes one thing in an otherwise valid file, so the expected code belongs to that
// change. The plain data chunk holds 12 bytes, which at 4 bytes per stereo frame makes 3 frames.
std::vector<WaveCase> waveCases() {
    const Bytes fmt = chunk("fmt ", fmtPayload(1, 2, 44100, 16));
    const Bytes data = chunk("data", pcm16({1, 2, 3, 4, 5, 6}));
    Bytes longFmt = fmtPayload(1, 1, 8000, 16);
    put16(longFmt, 0);  // a cbSize of 0: an 18-byte record
    Bytes shortFmt = fmtPayload(1, 1, 8000, 16);
    // Cuts off the last field, the bits per sample, leaving a record 2 bytes short of the 16
    // needed.
    shortFmt.resize(14);
    const Bytes full = riff({fmt, data});
    Bytes oddFmt = longFmt;
    oddFmt.push_back(7);  // 19 bytes: padded to 20
    // Some cases work as pairs. A chunk size of 0xFFFFFFF0 gives 0x90b, but one merely past the
    // end of the file gives 0x914. A zero rate gives 0x90c while the byte rate agrees with it, but
    // 0x90b once the byte rate is 4, so the mismatch has to be reported ahead of the zero rate. In
    // the last case 1001 bytes at 4 per frame give 250 frames, with 1 byte left over.
    return {
        {"plain stereo", full, 0, 2, 3, 44100, 0x3},
        {"mono 18-byte format", riff({chunk("fmt ", longFmt), chunk("data", pcm16({1, 2}))}), 0, 1, 2, 8000, 0x40000000},
        {"LIST between fmt and data", riff({fmt, chunk("LIST", Bytes(10, 'x')), data}), 0, 2, 3, 44100, 0x3},
        {"odd-sized chunk with its pad byte", riff({fmt, chunk("JUNK", Bytes(3, 'j')), data}), 0, 2, 3, 44100, 0x3},
        {"odd-sized format chunk", riff({chunk("fmt ", oddFmt), chunk("data", pcm16({1}))}), 0, 1, 1, 8000},
        {"big-endian container", riff({fmt, data}, "RIFX"), 0x90b},
        {"64-bit container", riff({fmt, data}, "RF64"), 0x90b},
        {"other form type", riff({fmt, data}, "RIFF", "AVI "), 0x90c},
        {"data before fmt", riff({data, fmt}), 0x90b},
        {"no data chunk", riff({fmt}), 0x914},
        {"truncated inside the format", Bytes(full.begin(), full.begin() + 30), 0x914},
        {"truncated header", Bytes(full.begin(), full.begin() + 10), 0x914},
        {"huge chunk size", riff({fmt, chunk("JUNK", Bytes(4, 0), 0xFFFFFFF0u), data}), 0x90b},
        {"huge format size", riff({chunk("fmt ", fmtPayload(1, 2, 44100, 16), 0x7FFFFFFFu)}), 0x90c},
        {"chunk size past the end", riff({fmt, chunk("JUNK", Bytes(4, 0), 100000u)}), 0x914},
        {"format record too short", riff({chunk("fmt ", shortFmt), data}), 0x90c},
        {"PCM with 3 channels", riff({chunk("fmt ", fmtPayload(1, 3, 44100, 16)), data}), 0x90c},
        {"zero channels", riff({chunk("fmt ", fmtPayload(1, 0, 44100, 16)), data}), 0x90c},
        {"zero rate", riff({chunk("fmt ", fmtPayload(1, 2, 0, 16)), data}), 0x90c},
        {"zero rate with a byte rate", riff({chunk("fmt ", fmtPayload(1, 2, 0, 16, 4)), data}), 0x90b},
        {"12-bit PCM", riff({chunk("fmt ", fmtPayload(1, 1, 8000, 12)), data}), 0x90c},
        {"16-bit float", riff({chunk("fmt ", fmtPayload(3, 1, 8000, 16)), data}), 0x90c},
        {"unknown format tag", riff({chunk("fmt ", fmtPayload(2, 1, 8000, 16)), data}), 0x90c},
        {"byte rate one off", riff({chunk("fmt ", fmtPayload(1, 2, 44100, 16, 1)), data}), 0x90b},
        {"extensible 6 channels", riff({chunk("fmt ", extensiblePayload(6, 48000, 16, 0x3f, false)), chunk("data", Bytes(24, 0))}), 0, 6, 2, 48000, 0x3f},
        {"extensible mask with 5 bits", riff({chunk("fmt ", extensiblePayload(6, 48000, 16, 0x1f, false)), data}), 0x90c},
        {"extensible float", riff({chunk("fmt ", extensiblePayload(1, 48000, 32, 0x4, true)), chunk("data", Bytes(8, 0))}), 0, 1, 2, 48000, 0x4},
        {"partial last frame dropped", riff({fmt, chunk("data", Bytes(1001, 0))}), 0, 2, 250, 44100, 0x3},
    };
}

TEST(WaveReaderHeader, CraftedFiles) {
    LogRecorder log;
    for (const auto& c : waveCases()) {
        TempFile file(c.file);
        WaveReader reader(file.path);
        EXPECT_EQ(initResult(reader), c.result) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(reader.getChannels(), c.channels) << c.what;
            EXPECT_EQ(reader.getFrames(), c.frames) << c.what;
            EXPECT_EQ(reader.getSampleRate(), c.rate) << c.what;
            if (c.mask) {
                EXPECT_EQ(reader.getSpeakerMask(), c.mask) << c.what;
            }
            EXPECT_TRUE(reader.header().m_Ok);
        } else {
            EXPECT_FALSE(reader.header().m_Ok) << c.what;
        }
    }
    // A malformed file is ordinary input: it has to come back as an error code, without tripping
    // an assertion on the way.
    EXPECT_EQ(log.count("Assertion"), 0);
}

TEST(WaveReaderHeader, MissingFileFailsAtOnce) {
    LogRecorder log;
    WaveReader reader("/tmp/vmx_no_such_wave_file.wav");
    bool called = false;
    // Calls init() directly, so the code has no mark: failure to open is returned at once and the
    // callback is not used as well. Error 2 in the log is the system's "no such file".
    EXPECT_EQ(reader.init([&](uint32_t) { called = true; }), 0x90du);
    EXPECT_FALSE(called);
    EXPECT_EQ(log.count("Could not open file /tmp/vmx_no_such_wave_file.wav (error 2)", soundlog::ERROR), 1);
}

TEST(WaveReaderSamples, EveryWidthComesOutAsSixteenBits) {
    struct Case {
        const char* what;
        Bytes fmt;
        Bytes data;
        std::vector<int16_t> expected;
    };
    // Copies the float's bytes as they lie in memory, which matches the file's little-endian order
    // on a little-endian host.
    auto floats = [](std::initializer_list<float> v) {
        Bytes b;
        for (float f : v) {
            uint8_t raw[4];
            std::memcpy(raw, &f, 4);
            b.insert(b.end(), raw, raw + 4);
        }
        return b;
    };
    // 8-bit samples are unsigned around 0x80: 0xFF gives (255 - 128) * 256 = 32512. Wider PCM
    // keeps its top 16 bits, so 0x123456 becomes 0x1234. Floats are scaled by 32767 and cut
    // towards zero, 0.5 giving 16383, and 2.0 is clamped instead of wrapping.
    const std::vector<Case> cases = {
        {"8-bit", fmtPayload(1, 1, 8000, 8), {0x80, 0xFF, 0x00}, {0, 32512, -32768}},
        {"16-bit", fmtPayload(1, 2, 8000, 16), pcm16({-5, 7}), {-5, 7}},
        {"24-bit", fmtPayload(1, 1, 8000, 24), {0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF}, {0x1234, -1}},
        {"32-bit PCM", fmtPayload(1, 1, 8000, 32), {0x11, 0x22, 0x34, 0x12}, {0x1234}},
        {"float", fmtPayload(3, 1, 8000, 32), floats({1.0f, -1.0f, 0.5f, 2.0f}), {32767, -32767, 16383, 32767}},
    };
    for (const auto& c : cases) {
        TempFile file(riff({chunk("fmt ", c.fmt), chunk("data", c.data)}));
        WaveReader reader(file.path);
        ASSERT_EQ(initResult(reader), 0u) << c.what;
        ReadResult r = readRange(reader, 0, reader.getFrames());
        EXPECT_EQ(r.error, 0u) << c.what;
        // Frames, not samples: the 16-bit stereo case has one frame but two samples.
        EXPECT_EQ(r.frames, int32_t(reader.getFrames())) << c.what;
        EXPECT_EQ(r.samples, c.expected) << c.what;
    }
}

TEST(WaveReaderSamples, RangesAndReadsPastTheEnd) {
    Bytes samples;
    for (int i = 0; i < 100; ++i) put16(samples, uint16_t(i));
    // The data chunk claims more than the file holds.
    TempFile file(riff({chunk("fmt ", fmtPayload(1, 1, 8000, 16)), chunk("data", samples, 1000u)}));
    WaveReader reader(file.path);
    ASSERT_EQ(initResult(reader), 0u);
    // The count comes from the claimed size, 1000 / 2 = 500, though only 100 frames exist. Ranges
    // can thus pass a check against the frame count and still run off the file.
    EXPECT_EQ(reader.getFrames(), 500u);
    ReadResult mid = readRange(reader, 10, 5);
    EXPECT_EQ(mid.samples, (std::vector<int16_t>{10, 11, 12, 13, 14}));
    // Ten of the twenty frames exist, yet the read must fail as a whole with 0 frames. The
    // unmarked code shows that the error came through the callback.
    ReadResult tail = readRange(reader, 90, 20);  // runs past the end
    EXPECT_EQ(tail.error, 0x914u);
    EXPECT_EQ(tail.frames, 0);
    ReadResult beyond = readRange(reader, 400, 20);  // starts beyond the end
    // The mask drops the 0x10000 mark, so the error may come from the call or from the callback.
    EXPECT_EQ(beyond.error & 0xFFFF, 0x914u);
    // First plus count does not fit in 32 bits: it wraps to 0xFFEF. The range must still be
    // refused.
    ReadResult huge = readRange(reader, 0xFFFFFFF0u, 0xFFFFu);
    EXPECT_EQ(huge.error & 0xFFFF, 0x914u);
}

// The file itself is valid, so the missing init() is the only reason for the refusal. It is
// returned directly, with one logged assertion that names m_Ok.
TEST(WaveReaderSamples, BeforeInitNothingIsRead) {
    LogRecorder log;
    TempFile file(riff({chunk("fmt ", fmtPayload(1, 1, 8000, 16)), chunk("data", pcm16({1}))}));
    WaveReader reader(file.path);
    bool called = false;
    EXPECT_EQ(reader.readSamples(0, 1, [&](uint32_t, std::shared_ptr<IAsyncBuffer>, int32_t) { called = true; }), 0x914u);
    EXPECT_FALSE(called);
    EXPECT_EQ(log.count("\"m_Ok\""), 1);
}

TEST(WaveReaderSamples, DestroyingTheReaderInsideItsCallbackIsSafe) {
    TempFile file(riff({chunk("fmt ", fmtPayload(1, 1, 8000, 16)), chunk("data", pcm16({1, 2, 3}))}));
    auto* reader = new WaveReader(file.path);
    ASSERT_EQ(initResult(*reader), 0u);
    std::promise<int32_t> done;
    auto f = done.get_future();
    // The callback still uses its captured `done` after the delete, so the running function object
    // must not be destroyed along with the reader.
    ASSERT_EQ(reader->readSamples(0, 3, [&, reader](uint32_t, std::shared_ptr<IAsyncBuffer>, int32_t n) {
                  delete reader;
                  done.set_value(n);
              }),
              0u);
    EXPECT_EQ(waitFor(f), 3);
}

// ---------------------------------------------------------------- async file

// Holds the reader's single worker inside a callback until released, so
// whatever the test does meanwhile happens while reads are outstanding.
struct WorkerGate {
    std::mutex m;
    std::condition_variable cv;
    // Both flags are set once and not reset, so a gate serves for one hold.
    bool inside = false, release = false;
    void block() {
        std::unique_lock<std::mutex> l(m);
        inside = true;
        cv.notify_all();
        // The predicate makes the order of calls irrelevant: if open() came first, this returns at
        // once. The time limit frees the worker even if a failed test never reaches open().
        cv.wait_for(l, std::chrono::seconds(10), [this] { return release; });
    }
    void waitInside() {
        std::unique_lock<std::mutex> l(m);
        cv.wait_for(l, std::chrono::seconds(10), [this] { return inside; });
    }
    void open() {
        std::lock_guard<std::mutex> l(m);
        release = true;
        cv.notify_all();
    }
    // Parks the file's worker thread inside a read callback of `file` until
    // open(); `done` is set once that callback has returned.
    void holdWorker(AsyncFile& file, std::promise<void>& done) {
        // A fatal assertion leaves only this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well. The callback refers to the gate and to
        // `done`, so both must outlive it.
        ASSERT_EQ(file.read(0, 8, std::make_shared<AsyncBufferAlloc>(8),
                            [this, &done](bool, uint32_t, AsyncBufferPtr) {
                                block();
                                done.set_value();
                            }),
                  AsyncFile::IO_OK);
        waitInside();
    }
};

TEST(AsyncFile, BusyReadsOversizedReadsAndClosingWithAReadOutstanding) {
    LogRecorder log;
    TempFile a(Bytes(64, 'a'));
    TempFile b(Bytes(64, 'b'));
    AsyncFile gateFile(a.path, 0);
    WorkerGate gate;
    std::promise<void> gateDone;
    ASSERT_NO_FATAL_FAILURE(gate.holdWorker(gateFile, gateDone));

    auto* file = new AsyncFile(b.path, 0);
    // Each callback that must not run adds a different amount, so a wrong total tells which ones
    // came: 101 would mean the first and the second.
    std::atomic<int> calls{0};
    auto buffer = std::make_shared<AsyncBufferAlloc>(16);
    ASSERT_EQ(file->read(0, 16, buffer, [&](bool, uint32_t, AsyncBufferPtr) { ++calls; }), AsyncFile::IO_OK);
    // The held worker cannot have finished the first read, so this one is certain to find the file
    // busy.
    EXPECT_EQ(file->read(0, 16, buffer, [&](bool, uint32_t, AsyncBufferPtr) { calls += 100; }), AsyncFile::IO_WASBUSY);
    // Closing now parks the file: its read completes later and is never reported.
    delete file;

    AsyncFile other(b.path, 0);
    auto small = std::make_shared<AsyncBuffer<4>>();
    // A filler other than 'b', so that the final check can pass only if the last read really wrote
    // the buffer.
    std::memset(small->writableData(), 0x11, 4);
    // Five bytes into a four-byte buffer are refused before anything is queued. The file is not
    // left busy, as the later read on it shows.
    EXPECT_EQ(other.read(0, 5, small, [&](bool, uint32_t, AsyncBufferPtr) { calls += 1000; }), AsyncFile::IO_ERROR);
    EXPECT_EQ(log.count("bytes <= dest->bufferSize()"), 1);

    gate.open();
    auto f = gateDone.get_future();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // A read queued behind the parked one shows the worker is past it.
    std::promise<void> after;
    ASSERT_EQ(other.read(0, 4, small, [&](bool, uint32_t, AsyncBufferPtr) { after.set_value(); }), AsyncFile::IO_OK);
    auto fa = after.get_future();
    ASSERT_EQ(fa.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // Checked only after the later read has completed. Any earlier, a zero could just mean that
    // the worker had not got there yet.
    EXPECT_EQ(calls.load(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(small->data()[i], 'b');
}

TEST(WaveReaderSamples, DestroyedOnAnotherThreadWhileItsReadsAreUnderWay) {
    TempFile gateSource(Bytes(8, 'g'));
    TempFile file(riff({chunk("fmt ", fmtPayload(1, 1, 8000, 16)), chunk("data", pcm16({1, 2, 3}))}));

    // 1. The header read waits behind a held worker; the reader goes meanwhile:
    //    its init callback never comes.
    {
        AsyncFile gateFile(gateSource.path, 0);
        WorkerGate gate;
        std::promise<void> gateDone;
        ASSERT_NO_FATAL_FAILURE(gate.holdWorker(gateFile, gateDone));
        std::atomic<int> initCalls{0};
        auto* reader = new WaveReader(file.path);
        ASSERT_EQ(reader->init([&](uint32_t) { ++initCalls; }), 0u);
        // Must return while the worker is still held. If it waited for the queued read, it would
        // block until the gate's time limit, as open() comes after it.
        delete reader;
        gate.open();
        auto f = gateDone.get_future();
        ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        WaveReader later(file.path);  // queued behind the dropped read: the worker is past it
        EXPECT_EQ(initResult(later), 0u);
        EXPECT_EQ(initCalls.load(), 0);
    }

    // 2. The reader goes on another thread while its sample callback runs on
    //    the worker: the close waits until the callback has returned, and the
    //    callback finishes on state that is still alive.
    auto* reader = new WaveReader(file.path);
    ASSERT_EQ(initResult(*reader), 0u);
    WorkerGate gate;
    std::promise<std::vector<int16_t>> done;
    auto f = done.get_future();
    std::atomic<bool> callbackReturned{false};
    ASSERT_EQ(reader->readSamples(0, 3,
                                  [&](uint32_t, std::shared_ptr<IAsyncBuffer> b, int32_t n) {
                                      gate.block();
                                      // A negative count would become a huge size_t, so it is
                                      // treated as 0.
                                      std::vector<int16_t> samples(n > 0 ? size_t(n) : 0);
                                      if (b && b->size() >= samples.size() * 2)
                                          std::memcpy(samples.data(), b->data(), samples.size() * 2);
                                      // Set before callbackReturned, so having the samples does
                                      // not yet prove that the callback is done. The closer's
                                      // result does.
                                      done.set_value(samples);
                                      callbackReturned = true;
                                  }),
              0u);
    // Without this wait the delete could come before the callback starts. The read would then be
    // dropped as in part 1, and `done` never set.
    gate.waitInside();
    std::promise<bool> closed;  // whether the callback had returned when the close did
    auto closedFuture = closed.get_future();
    // The delete needs its own thread: it waits for a callback that this thread has to release.
    std::thread closer([&] {
        delete reader;
        closed.set_value(callbackReturned.load());
    });
    // A close that did not wait would be back at once: give it a while to show
    // itself, then let the callback go. A close that waits passes whatever the
    // machine's speed; the bound only limits how long a wrong one is watched.
    const bool backBeforeTheCallback =
        closedFuture.wait_for(std::chrono::milliseconds(500)) == std::future_status::ready;
    // The 500 ms watch is far shorter than the gate's own 10 seconds, so it is this call that lets
    // the callback go, not the time limit.
    gate.open();
    EXPECT_EQ(waitFor(f), (std::vector<int16_t>{1, 2, 3}));
    closer.join();
    EXPECT_FALSE(backBeforeTheCallback);
    EXPECT_TRUE(closedFuture.get());
}

TEST(AsyncFile, ChainedReadsShortReadsAndEndOfFile) {
    TempFile file(Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    AsyncFile f(file.path, 0);
    struct Outcome {
        bool ok;
        uint32_t bytes;
    };
    std::vector<Outcome> outcomes;
    std::promise<void> done;
    // Declared before it is assigned, because the lambda passes itself on by reference. It has to
    // stay alive until the third callback.
    std::function<void(bool, uint32_t, AsyncBufferPtr)> step;
    int stage = 0;
    // Reads 4 bytes at 0, 8 and 10 of a 10-byte file, expecting 4, 2 and 0 bytes. The file must no
    // longer count as busy when its callback runs, or the nested reads would give IO_WASBUSY. A
    // failed assertion here leaves only the lambda, and the wait below then times out.
    step = [&](bool ok, uint32_t bytes, AsyncBufferPtr) {
        outcomes.push_back({ok, bytes});
        ++stage;
        // The next read is started from inside the callback of the previous one.
        if (stage == 1) ASSERT_EQ(f.read(8, 4, std::make_shared<AsyncBufferAlloc>(4), step), AsyncFile::IO_OK);
        else if (stage == 2) ASSERT_EQ(f.read(10, 4, std::make_shared<AsyncBufferAlloc>(4), step), AsyncFile::IO_OK);
        else done.set_value();
    };
    ASSERT_EQ(f.read(0, 4, std::make_shared<AsyncBufferAlloc>(4), step), AsyncFile::IO_OK);
    auto fut = done.get_future();
    // Also the synchronisation point: the callbacks fill `outcomes` without a lock, and it may be
    // read here only once the promise is set.
    ASSERT_EQ(fut.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_TRUE(outcomes[0].ok);
    EXPECT_EQ(outcomes[0].bytes, 4u);
    EXPECT_TRUE(outcomes[1].ok);
    EXPECT_EQ(outcomes[1].bytes, 2u);  // runs into the end
    EXPECT_FALSE(outcomes[2].ok);      // starts at the end
    EXPECT_EQ(outcomes[2].bytes, 0u);
}

}  // namespace
