// A plug-in that journals every change of the current server tab into the
// journal the test executable exports.

#include <vmxplugin/vmxplugin.h>

#include <dlfcn.h>

#include <string>

namespace {
void journal(const std::string& line) {
    using Journal = void (*)(const char*);
    // Looked up once, on the first call, among the symbols visible to the whole process. When the
    // host exports no such function the pointer stays null and each line is dropped.
    static Journal sink = reinterpret_cast<Journal>(dlsym(RTLD_DEFAULT, "vmxtest_journal"));
    const std::string text = "tabs:" + line;
    if (sink != nullptr) sink(text.c_str());
}
}  // namespace

extern "C" {

VMXPLUGIN_EXPORT const char* vmxplugin_name(void) { return "Tab switches"; }
VMXPLUGIN_EXPORT const char* vmxplugin_version(void) { return "1.0"; }
VMXPLUGIN_EXPORT int vmxplugin_apiVersion(void) { return 19; }
VMXPLUGIN_EXPORT const char* vmxplugin_author(void) { return "Tests"; }
VMXPLUGIN_EXPORT const char* vmxplugin_description(void) { return "Journals the current server tab"; }
// The table is ignored because this plug-in calls nothing in the client.
VMXPLUGIN_EXPORT void vmxplugin_setFunctionPointers(const struct PluginFunctionTable) {}
VMXPLUGIN_EXPORT int vmxplugin_init(void) { return 0; }
VMXPLUGIN_EXPORT void vmxplugin_shutdown(void) {}
VMXPLUGIN_EXPORT int vmxplugin_requestAutoload(void) { return 1; }

// Switching to the tab of connection 7 journals "tabs:current:7"; the prefix marks the lines that
// come from this plug-in.
VMXPLUGIN_EXPORT void vmxplugin_currentServerConnectionChanged(uint64 serverConnectionHandlerID) {
    journal("current:" + std::to_string(serverConnectionHandlerID));
}

}  // extern "C"
