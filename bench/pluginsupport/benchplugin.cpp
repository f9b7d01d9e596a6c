// The smallest plug-in that takes text messages: it counts their bytes.

#include <vmxplugin/vmxplugin.h>

#include <cstring>

namespace {
PluginFunctionTable g_table;
unsigned long g_bytes = 0;
}  // namespace

extern "C" {
VMXPLUGIN_EXPORT const char* vmxplugin_name(void) { return "Bench"; }
VMXPLUGIN_EXPORT const char* vmxplugin_version(void) { return "1"; }
VMXPLUGIN_EXPORT int vmxplugin_apiVersion(void) { return VMXPLUGIN_API_VERSION; }
VMXPLUGIN_EXPORT const char* vmxplugin_author(void) { return "Bench"; }
VMXPLUGIN_EXPORT const char* vmxplugin_description(void) { return "Counts message bytes"; }
// The table arrives by value and is copied, so it stays usable after the caller's own is gone.
VMXPLUGIN_EXPORT void vmxplugin_setFunctionPointers(const struct PluginFunctionTable funcs) { g_table = funcs; }
VMXPLUGIN_EXPORT int vmxplugin_init(void) { return 0; }
VMXPLUGIN_EXPORT void vmxplugin_shutdown(void) {}
VMXPLUGIN_EXPORT int vmxplugin_requestAutoload(void) { return 1; }
VMXPLUGIN_EXPORT int vmxplugin_onTextMessageEvent(uint64, anyID, anyID, anyID, const char* fromName, const char*,
                                                  const char* message, int) {
    // Bytes up to the terminator, not characters: the sender "Someone" adds 7, while a two-byte
    // UTF-8 letter would add 2. Both pointers must be non-null and terminated.
    g_bytes += std::strlen(message) + std::strlen(fromName);
    // The bench ORs these answers, so zero from each plug-in leaves the event out of its handled
    // count.
    return 0;
}
}
