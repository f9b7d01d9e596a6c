// The smallest plug-in that edits played voice: it adds one to the first
// sample of each buffer.

#include <vmxplugin/vmxplugin.h>

namespace {
PluginFunctionTable g_table;
}  // namespace

extern "C" {
VMXPLUGIN_EXPORT const char* vmxplugin_name(void) { return "Voice bench"; }
VMXPLUGIN_EXPORT const char* vmxplugin_version(void) { return "1"; }
VMXPLUGIN_EXPORT int vmxplugin_apiVersion(void) { return VMXPLUGIN_API_VERSION; }
VMXPLUGIN_EXPORT const char* vmxplugin_author(void) { return "Bench"; }
VMXPLUGIN_EXPORT const char* vmxplugin_description(void) { return "Edits voice buffers"; }
VMXPLUGIN_EXPORT void vmxplugin_setFunctionPointers(const struct PluginFunctionTable funcs) { g_table = funcs; }
VMXPLUGIN_EXPORT int vmxplugin_init(void) { return 0; }
VMXPLUGIN_EXPORT void vmxplugin_shutdown(void) {}
VMXPLUGIN_EXPORT int vmxplugin_requestAutoload(void) { return 1; }
VMXPLUGIN_EXPORT void vmxplugin_onEditPlaybackVoiceDataEvent(uint64, anyID, short* samples, int, int) {
    ++samples[0];
}
}
