// A plug-in that journals the tree, status and group-list events the server view
// hands on, with their arguments, into the journal the test executable exports. Two copies
// are built so the order of the calls can be seen, and a third as the control
// plug-in, which alone hears of priority speakers.

#include <vmxplugin/vmxplugin.h>

#include <dlfcn.h>

#include <string>

#ifndef TP_ID
#define TP_ID "tree"
#endif
#ifndef TP_NAME
#define TP_NAME "Tree events " TP_ID
#endif

namespace {

void journal(const std::string& line)
{
    using Journal = void (*)(const char*);
    static Journal sink = reinterpret_cast<Journal>(dlsym(RTLD_DEFAULT, "vmxtest_journal"));
    const std::string text = std::string(TP_ID) + ":" + line;
    if (sink != nullptr) sink(text.c_str());
}

std::string text(const char* t) { return t != nullptr ? t : "(null)"; }
std::string num(unsigned long long n) { return std::to_string(n); }

}  // namespace

extern "C" {

VMXPLUGIN_EXPORT const char* vmxplugin_name(void) { return TP_NAME; }
VMXPLUGIN_EXPORT const char* vmxplugin_version(void) { return "1.0"; }
VMXPLUGIN_EXPORT int vmxplugin_apiVersion(void) { return 19; }
VMXPLUGIN_EXPORT const char* vmxplugin_author(void) { return "Tests"; }
VMXPLUGIN_EXPORT const char* vmxplugin_description(void) { return "Journals tree events"; }
VMXPLUGIN_EXPORT void vmxplugin_setFunctionPointers(const struct PluginFunctionTable) {}
VMXPLUGIN_EXPORT int vmxplugin_init(void) { return 0; }
VMXPLUGIN_EXPORT void vmxplugin_shutdown(void) {}
VMXPLUGIN_EXPORT int vmxplugin_requestAutoload(void) { return 1; }

VMXPLUGIN_EXPORT void vmxplugin_onConnectStatusChangeEvent(uint64, int newStatus, unsigned int errorNumber)
{
    journal("status:" + num(static_cast<unsigned long long>(newStatus)) + ":" + num(errorNumber));
}

VMXPLUGIN_EXPORT void vmxplugin_onClientMoveEvent(uint64, anyID clientID, uint64 oldChannelID, uint64 newChannelID,
                                                  int visibility, const char* moveMessage)
{
    journal("move:" + num(clientID) + ":" + num(oldChannelID) + ":" + num(newChannelID) + ":" + num(visibility) + ":" +
            text(moveMessage));
}

VMXPLUGIN_EXPORT void vmxplugin_onClientMoveTimeoutEvent(uint64, anyID clientID, uint64 oldChannelID,
                                                         uint64 newChannelID, int visibility, const char* message)
{
    journal("timeout:" + num(clientID) + ":" + num(oldChannelID) + ":" + num(newChannelID) + ":" + num(visibility) +
            ":" + text(message));
}

VMXPLUGIN_EXPORT void vmxplugin_onNewChannelCreatedEvent(uint64, uint64 channelID, uint64 parentID, anyID invokerID,
                                                         const char* invokerName, const char*)
{
    journal("created:" + num(channelID) + ":" + num(parentID) + ":" + num(invokerID) + ":" + text(invokerName));
}

VMXPLUGIN_EXPORT void vmxplugin_onUpdateChannelEditedEvent(uint64, uint64 channelID, anyID invokerID,
                                                           const char* invokerName, const char*)
{
    journal("edited:" + num(channelID) + ":" + num(invokerID) + ":" + text(invokerName));
}

VMXPLUGIN_EXPORT void vmxplugin_onDelChannelEvent(uint64, uint64 channelID, anyID invokerID, const char* invokerName,
                                                  const char*)
{
    journal("deleted:" + num(channelID) + ":" + num(invokerID) + ":" + text(invokerName));
}

VMXPLUGIN_EXPORT void vmxplugin_onUpdateClientEvent(uint64, anyID clientID, anyID invokerID, const char*, const char*)
{
    journal("updated:" + num(clientID) + ":" + num(invokerID));
}

VMXPLUGIN_EXPORT void vmxplugin_onServerGroupListEvent(uint64, uint64 serverGroupID, const char* name, int type,
                                                      int iconID, int saveDB, int sortID, int nameMode,
                                                      int neededModifyPower, int neededMemberAddPower,
                                                      int neededMemberRemovePower)
{
    journal("sgroup:" + num(serverGroupID) + ":" + text(name) + ":" + std::to_string(type) + ":" +
            std::to_string(iconID) + ":" + std::to_string(saveDB) + ":" + std::to_string(sortID) + ":" +
            std::to_string(nameMode) + ":" + std::to_string(neededModifyPower) + ":" +
            std::to_string(neededMemberAddPower) + ":" + std::to_string(neededMemberRemovePower));
}

VMXPLUGIN_EXPORT void vmxplugin_onChannelGroupListEvent(uint64, uint64 channelGroupID, const char* name, int type,
                                                       int iconID, int saveDB, int sortID, int nameMode,
                                                       int neededModifyPower, int neededMemberAddPower,
                                                       int neededMemberRemovePower)
{
    journal("cgroup:" + num(channelGroupID) + ":" + text(name) + ":" + std::to_string(type) + ":" +
            std::to_string(iconID) + ":" + std::to_string(saveDB) + ":" + std::to_string(sortID) + ":" +
            std::to_string(nameMode) + ":" + std::to_string(neededModifyPower) + ":" +
            std::to_string(neededMemberAddPower) + ":" + std::to_string(neededMemberRemovePower));
}

VMXPLUGIN_EXPORT int vmxplugin_onServerErrorEvent(uint64, const char* errorMessage, unsigned int error,
                                                  const char* returnCode, const char*)
{
    journal("error:" + num(error) + ":" + text(returnCode) + ":" + text(errorMessage));
    return 0;
}

// Handed only to the signed control plug-in.
VMXPLUGIN_EXPORT void vmxplugin_onClientPrioritySpeakerChangedEvent(uint64, anyID clientID, uint64 channelID,
                                                                    int isPrioritySpeaker)
{
    journal("priority:" + num(clientID) + ":" + num(channelID) + ":" + std::to_string(isPrioritySpeaker));
}

}  // extern "C"
