/*
 * Maps an export position to its symbol name through a constant table, answering null for
 * positions outside 0 to 114.
 */
#include "pluginsupport_exports.h"

namespace {
const char* const kSymbols[PluginExportCount] = {
#define VMX_PLUGIN_EXPORT_SYMBOL(pos, name) "vmxplugin_" #name,
    VMX_PLUGIN_EXPORT_LIST(VMX_PLUGIN_EXPORT_SYMBOL)
#undef VMX_PLUGIN_EXPORT_SYMBOL
};
}  // namespace

const char* pluginExportSymbol(int position) {
    if (position < 0 || position >= PluginExportCount) return nullptr;
    return kSymbols[position];
}
