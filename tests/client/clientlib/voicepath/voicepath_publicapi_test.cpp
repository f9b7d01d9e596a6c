// The public sound, whisper, 3D and voice-value functions: the codes each
// gives before initialisation, for an unknown handler, and for a handler
// without devices; the custom-device checks; the mode and device lists; and
// a playback device opened on the "file" backend.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "client/clientlib/include/vmxclient/vmxclient.h"
#include "client/clientlib/include/vmxclient/vmxclient_sound.h"
#include "client/clientlib/sound/devices/sounddevicemanager.h"

namespace {

struct Call {
    const char* name;
    std::function<unsigned(uint64)> run;
    unsigned withoutDevices;  // answer for a fresh, unconnected handler
};

// Out-parameters whose marks must survive every failing call.
struct Marks {
    char* text = reinterpret_cast<char*>(0x1);
    float value = 12.5f;
    uint64 handle = 77;
    int flag = 3;
};

std::vector<Call> perConnectionCalls(Marks& m) {
    static const VmxVector v{1.0f, 2.0f, 3.0f};
    return {
        {"openPlaybackDevice unknown mode", [](uint64 h) { return vmxclient_openPlaybackDevice(h, "nosuchmode", nullptr); },
         0x0911},
        {"openCaptureDevice unknown mode", [](uint64 h) { return vmxclient_openCaptureDevice(h, "nosuchmode", nullptr); },
         0x0911},
        {"activateCaptureDevice", [](uint64 h) { return vmxclient_activateCaptureDevice(h); }, 0x0904},
        {"getCurrentPlaybackDeviceName", [&](uint64 h) { return vmxclient_getCurrentPlaybackDeviceName(h, &m.text, &m.flag); },
         0x0905},
        {"getCurrentCaptureDeviceName", [&](uint64 h) { return vmxclient_getCurrentCaptureDeviceName(h, &m.text, &m.flag); },
         0x0904},
        {"getCurrentPlayBackMode", [&](uint64 h) { return vmxclient_getCurrentPlayBackMode(h, &m.text); }, 0x0905},
        {"getCurrentCaptureMode", [&](uint64 h) { return vmxclient_getCurrentCaptureMode(h, &m.text); }, 0x0904},
        {"initiateGracefulPlaybackShutdown", [](uint64 h) { return vmxclient_initiateGracefulPlaybackShutdown(h); }, 0},
        {"closePlaybackDevice", [](uint64 h) { return vmxclient_closePlaybackDevice(h); }, 0},
        {"closeCaptureDevice", [](uint64 h) { return vmxclient_closeCaptureDevice(h); }, 0},
        {"playWaveFile", [](uint64 h) { return vmxclient_playWaveFile(h, "x.wav"); }, 0x0905},
        // output hardware is 0: nothing plays, the handle is left alone
        {"playWaveFileHandle", [&](uint64 h) { return vmxclient_playWaveFileHandle(h, "x.wav", 0, &m.handle); }, 0},
        {"playWaveFileHandle without handle", [](uint64 h) { return vmxclient_playWaveFileHandle(h, "x.wav", 0, nullptr); },
         0x0606},
        {"pauseWaveFileHandle", [](uint64 h) { return vmxclient_pauseWaveFileHandle(h, 1, 1); }, 0x0905},
        {"closeWaveFileHandle", [](uint64 h) { return vmxclient_closeWaveFileHandle(h, 1); }, 0x0905},
        {"setWhisperGroupTarget", [](uint64 h) { return vmxclient_setWhisperGroupTarget(h, 1, 2, 3); }, 0},
        {"allowWhispersFrom", [](uint64 h) { return vmxclient_allowWhispersFrom(h, 9); }, 0},
        {"removeFromAllowedWhispersFrom", [](uint64 h) { return vmxclient_removeFromAllowedWhispersFrom(h, 10); },
         0x0200},
        {"setLocalTestMode", [](uint64 h) { return vmxclient_setLocalTestMode(h, 2); }, 0},
        {"startVoiceRecording", [](uint64 h) { return vmxclient_startVoiceRecording(h); }, 0},
        {"stopVoiceRecording", [](uint64 h) { return vmxclient_stopVoiceRecording(h); }, 0},
        {"set3DListenerAttributes", [](uint64 h) { return vmxclient_set3DListenerAttributes(h, &v, &v, &v); }, 0x0905},
        {"set3DWaveAttributes", [](uint64 h) { return vmxclient_set3DWaveAttributes(h, 1, &v); }, 0x0905},
        {"set3DSettings", [](uint64 h) { return vmxclient_set3DSettings(h, 1.0f, 1.0f); }, 0x0905},
        {"set3DClientAttributes", [](uint64 h) { return vmxclient_set3DClientAttributes(h, 7, &v); }, 0x0702},
        {"getPreProcessorInfoValueFloat",
         [&](uint64 h) { return vmxclient_getPreProcessorInfoValueFloat(h, "decibel_last_period", &m.value); }, 0x0900},
        {"getPreProcessorConfigValue", [&](uint64 h) { return vmxclient_getPreProcessorConfigValue(h, "vad", &m.text); },
         0x0900},
        {"setPreProcessorConfigValue", [](uint64 h) { return vmxclient_setPreProcessorConfigValue(h, "vad", "true"); },
         0x0900},
        {"getEncodeConfigValue", [&](uint64 h) { return vmxclient_getEncodeConfigValue(h, "bitrate", &m.text); }, 0x0904},
        {"getPlaybackConfigValueAsFloat",
         [&](uint64 h) { return vmxclient_getPlaybackConfigValueAsFloat(h, "volume_modifier", &m.value); }, 0x0905},
        {"setPlaybackConfigValue", [](uint64 h) { return vmxclient_setPlaybackConfigValue(h, "volume_modifier", "1"); },
         0x0905},
        {"setClientVolumeModifier", [](uint64 h) { return vmxclient_setClientVolumeModifier(h, 7, 3.0f); }, 0x0702},
    };
}

void expectMarksKept(const Marks& m, const std::string& name) {
    EXPECT_EQ(m.text, reinterpret_cast<char*>(0x1)) << name;
    EXPECT_EQ(m.value, 12.5f) << name;
    EXPECT_EQ(m.handle, 77u) << name;
    EXPECT_EQ(m.flag, 3) << name;
}

class SoundApi : public ::testing::Test {
protected:
    void TearDown() override { vmxclient_destroyClientLib(); }
    void init() {
        ASSERT_EQ(vmxclient_initClientLib(&m_events, nullptr, 0, nullptr,
                                          SoundDeviceManager::programFolder().c_str()),
                  0u);
    }
    EventCallbackTable m_events{};
};

TEST_F(SoundApi, ErrorCodesOfEveryPerConnectionFunction) {
    Marks m;
    for (const Call& c : perConnectionCalls(m)) EXPECT_EQ(c.run(1), 0x0709u) << "before init: " << c.name;
    expectMarksKept(m, "before init");
    init();
    for (const Call& c : perConnectionCalls(m)) EXPECT_EQ(c.run(4242), 0x0707u) << "unknown handler: " << c.name;
    expectMarksKept(m, "unknown handler");
    uint64 h = 0;
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &h), 0u);
    for (const Call& c : perConnectionCalls(m)) EXPECT_EQ(c.run(h), c.withoutDevices) << c.name;
    expectMarksKept(m, "handler without devices");
    ASSERT_EQ(vmxclient_destroyServerConnectionHandler(h), 0u);
    for (const Call& c : perConnectionCalls(m)) EXPECT_EQ(c.run(h), 0x0707u) << "destroyed handler: " << c.name;
}

TEST_F(SoundApi, ListsBeforeInitLeaveTheirOutputs) {
    char** modes = reinterpret_cast<char**>(0x1);
    char*** devices = reinterpret_cast<char***>(0x1);
    char* text = reinterpret_cast<char*>(0x1);
    char** pair = reinterpret_cast<char**>(0x1);
    EXPECT_EQ(vmxclient_getPlaybackModeList(&modes), 0x0709u);
    EXPECT_EQ(vmxclient_getCaptureModeList(&modes), 0x0709u);
    EXPECT_EQ(vmxclient_getPlaybackDeviceList("file", &devices), 0x0709u);
    EXPECT_EQ(vmxclient_getCaptureDeviceList("file", &devices), 0x0709u);
    EXPECT_EQ(vmxclient_getDefaultPlayBackMode(&text), 0x0709u);
    EXPECT_EQ(vmxclient_getDefaultCaptureMode(&text), 0x0709u);
    EXPECT_EQ(vmxclient_getDefaultPlaybackDevice("file", &pair), 0x0709u);
    EXPECT_EQ(vmxclient_getDefaultCaptureDevice("file", &pair), 0x0709u);
    EXPECT_EQ(modes, reinterpret_cast<char**>(0x1));
    EXPECT_EQ(devices, reinterpret_cast<char***>(0x1));
    EXPECT_EQ(text, reinterpret_cast<char*>(0x1));
    EXPECT_EQ(pair, reinterpret_cast<char**>(0x1));
}

void freeModeList(char** list) {
    for (char** p = list; *p; ++p) vmxclient_freeMemory(*p);
    vmxclient_freeMemory(list);
}

void freeDeviceList(char*** list) {
    for (char*** p = list; *p; ++p) {
        vmxclient_freeMemory((*p)[0]);
        vmxclient_freeMemory((*p)[1]);
        vmxclient_freeMemory(*p);
    }
    vmxclient_freeMemory(list);
}

TEST_F(SoundApi, ModeAndDeviceLists) {
    init();
    char** modes = nullptr;
    ASSERT_EQ(vmxclient_getPlaybackModeList(&modes), 0u);
    std::vector<std::string> names;
    for (char** p = modes; *p; ++p) names.emplace_back(*p);
    freeModeList(modes);
    EXPECT_NE(std::find(names.begin(), names.end(), "file"), names.end()) << ::testing::PrintToString(names);

    char*** devices = nullptr;
    ASSERT_EQ(vmxclient_getCaptureDeviceList("nosuchmode", &devices), 0u);
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(devices[0], nullptr);
    freeDeviceList(devices);

    ASSERT_EQ(vmxclient_getPlaybackDeviceList("file", &devices), 0u);
    ASSERT_NE(devices[0], nullptr);
    EXPECT_STREQ(devices[0][0], "File playback");
    freeDeviceList(devices);

    char** pair = nullptr;
    ASSERT_EQ(vmxclient_getDefaultCaptureDevice("file", &pair), 0u);
    EXPECT_STREQ(pair[0], "File capture");
    vmxclient_freeMemory(pair[0]);
    vmxclient_freeMemory(pair[1]);
    vmxclient_freeMemory(pair);
}

TEST_F(SoundApi, CustomDeviceChecks) {
    // the channel count is checked before anything else, even the library
    EXPECT_EQ(vmxclient_registerCustomDevice("c", "C", 48000, 3, 48000, 1), 0x0913u);
    EXPECT_EQ(vmxclient_registerCustomDevice("c", "C", 48000, 1, 48000, 0), 0x0913u);
    EXPECT_EQ(vmxclient_registerCustomDevice("c", "C", 48000, 1, 48000, 1), 0x0709u);
    EXPECT_EQ(vmxclient_unregisterCustomDevice("c"), 0x0709u);
    init();
    EXPECT_EQ(vmxclient_registerCustomDevice("c", "C", 44100, 1, 11025, 2), 0x0912u);
    EXPECT_EQ(vmxclient_registerCustomDevice("c", "C", 48000, 1, 48000, 2), 0u);
    EXPECT_EQ(vmxclient_registerCustomDevice("c", "C", 48000, 1, 48000, 2), 0x0910u);
    short buffer[960] = {};
    EXPECT_EQ(vmxclient_processCustomCaptureData("unknown", buffer, 480), 0x0911u);
    EXPECT_EQ(vmxclient_acquireCustomPlaybackData("unknown", buffer, 480), 0x0911u);
    EXPECT_EQ(vmxclient_unregisterCustomDevice("unknown"), 0x0911u);
    EXPECT_EQ(vmxclient_unregisterCustomDevice("c"), 0u);
    EXPECT_EQ(vmxclient_unregisterCustomDevice("c"), 0x0911u);
}

TEST_F(SoundApi, PlaybackOnTheFileBackend) {
    init();
    uint64 h = 0;
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &h), 0u);
    // a null device id opens the mode's default device
    ASSERT_EQ(vmxclient_openPlaybackDevice(h, "file", nullptr), 0u);
    char* mode = nullptr;
    ASSERT_EQ(vmxclient_getCurrentPlayBackMode(h, &mode), 0u);
    EXPECT_STREQ(mode, "file");
    vmxclient_freeMemory(mode);
    char* name = nullptr;
    int isDefault = -1;
    ASSERT_EQ(vmxclient_getCurrentPlaybackDeviceName(h, &name, &isDefault), 0u);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(isDefault, 1);
    vmxclient_freeMemory(name);
    int32_t hardware = 0;
    ASSERT_EQ(vmxclient_getClientSelfVariableAsInt(h, 9 /* client_output_hardware */, &hardware), 0u);
    EXPECT_EQ(hardware, 1);
    float value = 0.0f;
    EXPECT_EQ(vmxclient_getPlaybackConfigValueAsFloat(h, "volume_modifier", &value), 0u);
    EXPECT_EQ(vmxclient_closePlaybackDevice(h), 0u);
    ASSERT_EQ(vmxclient_getClientSelfVariableAsInt(h, 9, &hardware), 0u);
    EXPECT_EQ(hardware, 0);
    EXPECT_EQ(vmxclient_getCurrentPlayBackMode(h, &mode), 0x0905u);
    // a device left open is closed by the library's teardown
    ASSERT_EQ(vmxclient_openPlaybackDevice(h, "file", ""), 0u);
}

TEST_F(SoundApi, CaptureOnTheFileBackend) {
    init();
    uint64 h = 0;
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &h), 0u);
    // an endless silent capture stream of the backend's default device
    ASSERT_EQ(vmxclient_openCaptureDevice(h, "file", nullptr), 0u);
    int32_t hardware = 0;
    ASSERT_EQ(vmxclient_getClientSelfVariableAsInt(h, 8 /* client_input_hardware */, &hardware), 0u);
    EXPECT_EQ(hardware, 1);
    EXPECT_EQ(vmxclient_activateCaptureDevice(h), 0x0003u);  // already capturing
    char* text = nullptr;
    ASSERT_EQ(vmxclient_getCurrentCaptureMode(h, &text), 0u);
    EXPECT_STREQ(text, "file");
    vmxclient_freeMemory(text);
    int isDefault = -1;
    ASSERT_EQ(vmxclient_getCurrentCaptureDeviceName(h, &text, &isDefault), 0u);
    EXPECT_EQ(isDefault, 1);
    vmxclient_freeMemory(text);
    ASSERT_EQ(vmxclient_getEncodeConfigValue(h, "quality", &text), 0u);
    EXPECT_STREQ(text, "10");  // no channel yet: the default quality
    vmxclient_freeMemory(text);
    ASSERT_EQ(vmxclient_setPreProcessorConfigValue(h, "vad", "false"), 0u);
    ASSERT_EQ(vmxclient_getPreProcessorConfigValue(h, "vad", &text), 0u);
    EXPECT_STREQ(text, "false");
    vmxclient_freeMemory(text);
    // handed to the speech library, which keeps neither: they read as they started
    EXPECT_EQ(vmxclient_setPreProcessorConfigValue(h, "dereverb_level", "0.5"), 0u);
    ASSERT_EQ(vmxclient_getPreProcessorConfigValue(h, "dereverb_level", &text), 0u);
    EXPECT_STREQ(text, "0");
    vmxclient_freeMemory(text);
    float level = 1.0f;
    EXPECT_EQ(vmxclient_getPreProcessorInfoValueFloat(h, "decibel_last_period", &level), 0u);
    // the codes of the preprocessor and the encoder pass through, and a
    // failing getter leaves the caller's value alone
    {
        char* kept = reinterpret_cast<char*>(0x1);
        float keptValue = 12.5f;
        EXPECT_EQ(vmxclient_getEncodeConfigValue(h, "Name", &kept), 0x0902u);
        EXPECT_EQ(vmxclient_getPreProcessorConfigValue(h, "Denoise", &kept), 0x0901u);
        EXPECT_EQ(vmxclient_setPreProcessorConfigValue(h, "name", "x"), 0x0901u);
        EXPECT_EQ(vmxclient_getPreProcessorInfoValueFloat(h, "canceled_amount", &keptValue), 0x0002u);
        EXPECT_EQ(vmxclient_getPreProcessorInfoValueFloat(h, "nosuchvalue", &keptValue), 0x0901u);
        EXPECT_EQ(kept, reinterpret_cast<char*>(0x1));
        EXPECT_EQ(keptValue, 12.5f);
    }
    // turning the echo canceller on and off with a playback of the same mode
    ASSERT_EQ(vmxclient_openPlaybackDevice(h, "file", nullptr), 0u);
    EXPECT_EQ(vmxclient_setPreProcessorConfigValue(h, "echo_canceling", "true"), 0u);
    EXPECT_EQ(vmxclient_setPreProcessorConfigValue(h, "echo_canceling", "false"), 0u);
    EXPECT_EQ(vmxclient_closeCaptureDevice(h), 0u);
    ASSERT_EQ(vmxclient_getClientSelfVariableAsInt(h, 8, &hardware), 0u);
    EXPECT_EQ(hardware, 0);
    text = reinterpret_cast<char*>(0x1);
    EXPECT_EQ(vmxclient_getCurrentCaptureMode(h, &text), 0x0904u);
    EXPECT_EQ(vmxclient_getEncodeConfigValue(h, "quality", &text), 0x0904u);
    EXPECT_EQ(vmxclient_getPreProcessorConfigValue(h, "vad", &text), 0x0900u);
    EXPECT_EQ(text, reinterpret_cast<char*>(0x1));
    EXPECT_EQ(vmxclient_activateCaptureDevice(h), 0x0904u);
}

}  // namespace

// A NaN or infinite coordinate from a plug-in is refused as an invalid
// parameter before it reaches the 3D renderer, whose float-to-int step is
// undefined for such values; finite vectors still pass.
TEST_F(SoundApi, NonFinite3DVectorsAreRefused) {
    init();
    uint64 h = 0;
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &h), 0u);
    ASSERT_EQ(vmxclient_openPlaybackDevice(h, "file", nullptr), 0u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const VmxVector good{1.0f, 2.0f, 3.0f};
    const std::vector<VmxVector> bad = {{nan, 0.0f, 0.0f}, {0.0f, inf, 0.0f}, {0.0f, 0.0f, -inf}, {nan, nan, nan}};
    for (const VmxVector& b : bad) {
        const std::string row = ::testing::PrintToString(std::vector<float>{b.x, b.y, b.z});
        EXPECT_EQ(vmxclient_set3DListenerAttributes(h, &b, &good, &good), 0x0602u) << "listener position " << row;
        EXPECT_EQ(vmxclient_set3DListenerAttributes(h, &good, &b, &good), 0x0602u) << "listener forward " << row;
        EXPECT_EQ(vmxclient_set3DListenerAttributes(h, nullptr, nullptr, &b), 0x0602u) << "listener up " << row;
        EXPECT_EQ(vmxclient_set3DWaveAttributes(h, 1, &b), 0x0602u) << "wave " << row;
        EXPECT_EQ(vmxclient_set3DClientAttributes(h, 7, &b), 0x0602u) << "client " << row;
    }
    EXPECT_EQ(vmxclient_set3DListenerAttributes(h, &good, &good, &good), 0u);
    EXPECT_EQ(vmxclient_set3DListenerAttributes(h, nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(vmxclient_closePlaybackDevice(h), 0u);
}
