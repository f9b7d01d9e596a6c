// A plug-in that silences the own voice before it is sent: its captured-voice
// hook zeroes every sample and reports the change, leaving the send decision
// as it came.

#include <vmxplugin/vmxplugin.h>

#include <cstring>

namespace {
PluginFunctionTable g_table;
constexpr int kSamplesChanged = 1;
}  // namespace

extern "C" {

VMXPLUGIN_EXPORT const char* vmxplugin_name(void) { return "Silencer plugin"; }
VMXPLUGIN_EXPORT const char* vmxplugin_version(void) { return "1.0"; }
VMXPLUGIN_EXPORT int vmxplugin_apiVersion(void) { return 19; }
VMXPLUGIN_EXPORT const char* vmxplugin_author(void) { return "Tests"; }
VMXPLUGIN_EXPORT const char* vmxplugin_description(void) { return "Silences the captured voice"; }
VMXPLUGIN_EXPORT void vmxplugin_setFunctionPointers(const struct PluginFunctionTable funcs) { g_table = funcs; }
VMXPLUGIN_EXPORT int vmxplugin_init(void) { return 0; }
VMXPLUGIN_EXPORT void vmxplugin_shutdown(void) {}
VMXPLUGIN_EXPORT int vmxplugin_requestAutoload(void) { return 1; }

VMXPLUGIN_EXPORT void vmxplugin_onEditCapturedVoiceDataEvent(uint64, short* samples, int sampleCount, int channels,
                                                             int* edited) {
    if (samples == nullptr || sampleCount <= 0 || channels <= 0) return;
    std::memset(samples, 0, sizeof(short) * size_t(sampleCount) * size_t(channels));
    if (edited != nullptr) *edited |= kSamplesChanged;
}

}  // extern "C"
