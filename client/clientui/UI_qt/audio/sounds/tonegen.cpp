// Writes the tones of the built-in sound pack: 48 kHz, 16-bit stereo WAV
// files of short sine phrases, made at build time so that the program
// folder carries only sounds made for this project.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// One step of a phrase. A rest still takes its full length in the file, as samples of value zero.
struct Note {
    double hz;  // 0: a rest
    int ms;
};

struct Tone {
    const char* file;
    std::vector<Note> notes;
};

// Notes sound one after another in list order; each name becomes a file in the target folder. The
// three notes of connected.wav last 90 + 90 + 160 = 340 ms.
const std::vector<Tone> kTones = {
    {"connected.wav", {{523.25, 90}, {659.25, 90}, {783.99, 160}}},
    {"disconnected.wav", {{783.99, 90}, {659.25, 90}, {523.25, 160}}},
    {"connection_lost.wav", {{440.0, 120}, {0, 40}, {349.23, 120}, {0, 40}, {293.66, 200}}},
    {"message_received.wav", {{987.77, 60}, {0, 30}, {1318.51, 90}}},
    {"mute_on.wav", {{659.25, 80}, {440.0, 120}}},
    {"mute_off.wav", {{440.0, 80}, {659.25, 120}}},
    {"whisper.wav", {{1174.66, 50}, {0, 40}, {1174.66, 50}}},
    {"mic_click_on.wav", {{1760.0, 25}}},
    {"mic_click_off.wav", {{1318.51, 25}}},
    {"test_sound.wav", {{440.0, 250}, {554.37, 250}, {659.25, 400}}},
    {"test_3d.wav", {{329.63, 150}, {0, 50}, {329.63, 150}, {0, 50}, {329.63, 150}}},
    {"talking_while_muted.wav", {{880.0, 100}, {0, 60}, {880.0, 100}, {0, 60}, {880.0, 100}}},
    {"transfer_complete.wav", {{587.33, 80}, {880.0, 140}}},
    {"transfer_failed.wav", {{466.16, 120}, {311.13, 200}}},
    {"error.wav", {{220.0, 300}}},
    {"attention.wav", {{698.46, 100}, {0, 50}, {698.46, 100}}},
};

constexpr int kRate = 48000;
// Peak of about 11468 out of 32767, so a rounded sample always fits int16_t.
constexpr double kAmplitude = 0.35 * 32767.0;
// A few milliseconds of fade at each end of a note: no clicks.
constexpr int kFadeFrames = kRate / 200;

// Writes the low byte first whatever the byte order of the build machine, because WAV fields and
// samples are little-endian.
void put16(std::FILE* f, uint16_t v) {
    const unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
}
void put32(std::FILE* f, uint32_t v) {
    put16(f, uint16_t(v));
    put16(f, uint16_t(v >> 16));
}

// Builds the whole phrase in memory before opening the file, since the header needs the data size
// ahead of the samples.
bool write(const std::string& path, const std::vector<Note>& notes) {
    std::vector<int16_t> samples;
    for (const Note& n : notes) {
        // Whole frames per note: 90 ms gives 48000 * 90 / 1000 = 4320.
        const int frames = kRate * n.ms / 1000;
        for (int i = 0; i < frames; ++i) {
            double v = 0;
            if (n.hz > 0) {
                // The smallest of three factors makes a ramp up, a plateau and a ramp down: 0 at
                // frame 0, 0.5 at frame 120, 1 from frame 240, and 0 again on the last frame. Each
                // note's sine restarts at phase zero, so the ramps also hide the joint between
                // notes.
                const double fade = std::min({1.0, double(i) / kFadeFrames, double(frames - 1 - i) / kFadeFrames});
                v = kAmplitude * fade * std::sin(2.0 * M_PI * n.hz * i / kRate);
            }
            const auto s = int16_t(std::lround(v));
            samples.push_back(s);
            samples.push_back(s);
        }
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const uint32_t bytes = uint32_t(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own first 8 bytes, hence 36 header bytes plus the data. For
    // connected.wav that is 16320 frames * 4 = 65280, stored as 65316.
    put32(f, 36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    // Format 1 is plain PCM, followed by two channels.
    put16(f, 1);
    put16(f, 2);
    put32(f, kRate);
    // Bytes per second: 4 bytes a frame, two channels of 2 bytes each. It must agree with the
    // block size and bit depth below.
    put32(f, kRate * 4);
    put16(f, 4);
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, bytes);
    for (int16_t s : samples) put16(f, uint16_t(s));
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // The folder must already exist, as fopen creates none. The first failure ends the run with
    // code 1, and files written before it stay.
    for (const Tone& t : kTones)
        if (!write(std::string(argv[1]) + "/" + t.file, t.notes)) {
            std::fprintf(stderr, "cannot write %s\n", t.file);
            return 1;
        }
    return 0;
}
