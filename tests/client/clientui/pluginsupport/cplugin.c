/* A plug-in written in plain C against the plug-in headers: it must build
 * with -pedantic and load like any other. */

#include <vmxplugin/vmxplugin.h>

static struct PluginFunctionTable g_table;
static char g_host[64];

VMXPLUGIN_EXPORT const char* vmxplugin_name(void) { return "C plugin"; }
VMXPLUGIN_EXPORT const char* vmxplugin_version(void) { return "1"; }
VMXPLUGIN_EXPORT int vmxplugin_apiVersion(void) { return VMXPLUGIN_API_VERSION; }
VMXPLUGIN_EXPORT const char* vmxplugin_author(void) { return "Tests"; }
VMXPLUGIN_EXPORT const char* vmxplugin_description(void) { return "Plain C"; }
VMXPLUGIN_EXPORT void vmxplugin_setFunctionPointers(const struct PluginFunctionTable funcs) { g_table = funcs; }
VMXPLUGIN_EXPORT int vmxplugin_init(void) {
    /* Calls back into the host through the table during init. */
    g_table.getPluginPath(g_host, sizeof g_host);
    return g_host[0] != '\0' ? 0 : 1;
}
VMXPLUGIN_EXPORT void vmxplugin_shutdown(void) {}
VMXPLUGIN_EXPORT int vmxplugin_requestAutoload(void) { return 1; }
VMXPLUGIN_EXPORT const char* vmxplugin_commandKeyword(void) { return "c"; }
