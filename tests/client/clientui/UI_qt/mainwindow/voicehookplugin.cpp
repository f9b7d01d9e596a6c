// A plug-in for the voice-data hook tests: it exports the seven hooks,
// marks the buffers it is handed, and notes any call that arrives after its
// shutdown began.

#include <vmxplugin/vmxplugin.h>

#include <atomic>
#include <cstring>

#ifndef VHP_INDEX
// Stands in when the build defines no index. The number ends up in the plug-in's name, the amount
// added to a sample, the fill mask bit and the rolloff volume, so builds with different indexes
// can be told apart.
#define VHP_INDEX 1
#endif
// Two steps are needed because # does not expand its argument: VHP_STR(VHP_INDEX) first turns into
// VHP_STR2(1), then "1". A direct #x would put the text VHP_INDEX into the name.
#define VHP_STR2(x) #x
#define VHP_STR(x) VHP_STR2(x)

namespace {
PluginFunctionTable g_table;
// Starts true, so a hook called before init counts as late too, not just one after shutdown.
std::atomic<bool> g_shutDown{true};
std::atomic<long> g_lateCalls{0};
std::atomic<long> g_calls{0};

// Every hook calls this before it touches its buffers, so a call with null pointers is counted as
// well. A late call raises both counters.
void seen() {
    if (g_shutDown.load()) ++g_lateCalls;
    ++g_calls;
}
}  // namespace

extern "C" {

VMXPLUGIN_EXPORT const char* vmxplugin_name(void) { return "Voice hook plugin " VHP_STR(VHP_INDEX); }
VMXPLUGIN_EXPORT const char* vmxplugin_version(void) { return "1.0"; }
VMXPLUGIN_EXPORT int vmxplugin_apiVersion(void) { return 19; }
VMXPLUGIN_EXPORT const char* vmxplugin_author(void) { return "Tests"; }
VMXPLUGIN_EXPORT const char* vmxplugin_description(void) { return "Marks voice buffers"; }
VMXPLUGIN_EXPORT void vmxplugin_setFunctionPointers(const struct PluginFunctionTable funcs) { g_table = funcs; }
VMXPLUGIN_EXPORT int vmxplugin_init(void) {
    // Clears the flag only; both counters run on across a shutdown and a new init.
    g_shutDown = false;
    return 0;
}
VMXPLUGIN_EXPORT void vmxplugin_shutdown(void) { g_shutDown = true; }
VMXPLUGIN_EXPORT int vmxplugin_requestAutoload(void) { return 1; }

// For the test: calls after shutdown, and all calls.
VMXPLUGIN_EXPORT long vmxtest_lateCalls(void) { return g_lateCalls.load(); }
VMXPLUGIN_EXPORT long vmxtest_calls(void) { return g_calls.load(); }

VMXPLUGIN_EXPORT void vmxplugin_onSoundDeviceListChangedEvent(const char*, int) { seen(); }
VMXPLUGIN_EXPORT void vmxplugin_onEditPlaybackVoiceDataEvent(uint64, anyID, short* samples, int, int) {
    seen();
    // Adds to the first sample instead of setting it, so the marks of several plug-ins sum up: 100
    // passed through index 1 and then index 2 comes out as 103.
    if (samples != nullptr) samples[0] = short(samples[0] + VHP_INDEX);
}
VMXPLUGIN_EXPORT void vmxplugin_onEditPostProcessVoiceDataEvent(uint64, anyID, short* samples, int, int,
                                                                const unsigned int*, unsigned int* fillMask) {
    seen();
    if (samples != nullptr) samples[0] = short(samples[0] + VHP_INDEX);
    // Or-ing keeps the bits already set: index 1 adds 2, index 2 adds 4, and both together leave
    // 6.
    if (fillMask != nullptr) *fillMask |= 1u << VHP_INDEX;
}
VMXPLUGIN_EXPORT void vmxplugin_onEditMixedPlaybackVoiceDataEvent(uint64, short* samples, int, int,
                                                                  const unsigned int*, unsigned int* fillMask) {
    seen();
    if (samples != nullptr) samples[0] = short(samples[0] + VHP_INDEX);
    if (fillMask != nullptr) *fillMask |= 1u << VHP_INDEX;
}
VMXPLUGIN_EXPORT void vmxplugin_onEditCapturedVoiceDataEvent(uint64, short* samples, int, int, int* edited) {
    seen();
    if (samples != nullptr) samples[0] = short(samples[0] + VHP_INDEX);
    // The second plug-in says it silenced the frame (edit bit 1).
    if (edited != nullptr && VHP_INDEX == 2) *edited |= 2;
}
VMXPLUGIN_EXPORT void vmxplugin_onCustom3dRolloffCalculationClientEvent(uint64, anyID, float, float* volume) {
    seen();
    // Overwrites, unlike the sample marks, so the last plug-in called decides. Index 2 gives 0.2.
    if (volume != nullptr) *volume = float(VHP_INDEX) / 10.0f;
}
VMXPLUGIN_EXPORT void vmxplugin_onCustom3dRolloffCalculationWaveEvent(uint64, uint64, float, float* volume) {
    seen();
    // Divides by 100 rather than 10, so index 2 gives 0.02 and the result shows which of the two
    // rolloff hooks set it.
    if (volume != nullptr) *volume = float(VHP_INDEX) / 100.0f;
}

}  // extern "C"
