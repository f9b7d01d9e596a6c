// Server group, channel group and permission requests.

#include "client/clientlib/include/vmxclient/vmxclient.h"

#include "client/clientlib/clientlib_frame.h"
#include "common/errorcodes.h"
#include "common/parameter/commandbuilder.h"

namespace {

// Parallel arrays of one permission request; a null array is not part of
// the request's records.
struct PermissionArrays {
    const unsigned int* ids = nullptr;
    const int* values = nullptr;
    const int* negated = nullptr;
    const int* skip = nullptr;
    int size = 0;
};

void addPermissionRecords(CommandBuilder& command, const PermissionArrays& arrays) {
    if (!arrays.ids || arrays.size <= 0) return;
    for (int i = 0; i < arrays.size; ++i) {
        command.addInt("permid", static_cast<int32_t>(arrays.ids[i]));
        if (arrays.values) command.addInt("permvalue", arrays.values[i]);
        if (arrays.negated) command.addInt("permnegated", arrays.negated[i] != 0 ? 1 : 0);
        if (arrays.skip) command.addInt("permskip", arrays.skip[i] != 0 ? 1 : 0);
        command.addSeparator();
    }
}

// The request is built in full before the lookup; an unknown handler drops
// it unsent.
uint32_t sendBuilt(uint64_t handlerID, const CommandBuilder& command, const char* returnCode) {
    CLIENTLIB_LOOKUP(handlerID, handler);
    return clientlib::sendRequest(*handler, command, returnCode);
}

// A command of only its name, and one with a single id, built before the
// lookup as every request here is.
uint32_t sendNamed(uint64_t handlerID, const char* name, const char* returnCode) {
    CLIENTLIB_REQUIRE_LIBRARY(handlerID);
    const CommandBuilder command(name);
    return sendBuilt(handlerID, command, returnCode);
}

uint32_t sendOneID(uint64_t handlerID, const char* name, const char* key, uint64_t id, const char* returnCode) {
    CLIENTLIB_REQUIRE_LIBRARY(handlerID);
    CommandBuilder command(name);
    command.addUInt64(key, id);
    return sendBuilt(handlerID, command, returnCode);
}

uint32_t sendTwoIDs(uint64_t handlerID, const char* name, const char* key1, uint64_t id1, const char* key2,
                    uint64_t id2, const char* returnCode) {
    CLIENTLIB_REQUIRE_LIBRARY(handlerID);
    CommandBuilder command(name);
    command.addUInt64(key1, id1);
    command.addUInt64(key2, id2);
    return sendBuilt(handlerID, command, returnCode);
}

uint32_t sendCopy(uint64_t handlerID, const char* name, const char* groupName, int groupType, const char* sourceKey,
                  uint64_t sourceID, const char* targetKey, uint64_t targetID, const char* returnCode) {
    CLIENTLIB_REQUIRE_LIBRARY(handlerID);
    CLIENTLIB_REQUIRE_TEXT(groupName);
    CommandBuilder command(name);
    command.add("name", groupName);
    command.addUInt64(sourceKey, sourceID);
    command.addUInt64(targetKey, targetID);
    command.addUShort("type", static_cast<uint16_t>(groupType));
    return sendBuilt(handlerID, command, returnCode);
}

uint32_t sendAdd(uint64_t handlerID, const char* name, const char* groupName, int groupType,
                 const char* returnCode) {
    CLIENTLIB_REQUIRE_LIBRARY(handlerID);
    CLIENTLIB_REQUIRE_TEXT(groupName);
    CommandBuilder command(name);
    command.add("name", groupName);
    command.addUShort("type", static_cast<uint16_t>(groupType));
    return sendBuilt(handlerID, command, returnCode);
}

uint32_t sendDel(uint64_t handlerID, const char* name, const char* key, uint64_t id, int force,
                 const char* returnCode) {
    CLIENTLIB_REQUIRE_LIBRARY(handlerID);
    CommandBuilder command(name);
    command.addUInt64(key, id);
    command.addUShort("force", static_cast<uint16_t>(force));
    return sendBuilt(handlerID, command, returnCode);
}

uint32_t sendRename(uint64_t handlerID, const char* name, const char* key, uint64_t id, const char* groupName,
                    const char* returnCode) {
    CLIENTLIB_REQUIRE_LIBRARY(handlerID);
    CLIENTLIB_REQUIRE_TEXT(groupName);
    CommandBuilder command(name);
    command.addUInt64(key, id);
    command.add("name", groupName);
    return sendBuilt(handlerID, command, returnCode);
}

// Group permission edits: the group id, the bare continueonerror flag, then
// the records.
uint32_t sendGroupPermissions(uint64_t handlerID, const char* name, const char* key, uint64_t groupID,
                              int continueOnError, const PermissionArrays& arrays, const char* returnCode) {
    CLIENTLIB_REQUIRE_LIBRARY(handlerID);
    CommandBuilder command(name);
    command.addUInt64(key, groupID);
    if (continueOnError != 0) command.addRaw("continueonerror");
    addPermissionRecords(command, arrays);
    return sendBuilt(handlerID, command, returnCode);
}

// Permission edits of a channel, a client or a client in a channel: one or
// two leading ids, then the records.
uint32_t sendPermissions(uint64_t handlerID, const char* name, const char* key1, uint64_t id1, const char* key2,
                         uint64_t id2, const PermissionArrays& arrays, const char* returnCode) {
    CLIENTLIB_REQUIRE_LIBRARY(handlerID);
    CommandBuilder command(name);
    command.addUInt64(key1, id1);
    if (key2) command.addUInt64(key2, id2);
    addPermissionRecords(command, arrays);
    return sendBuilt(handlerID, command, returnCode);
}

}  // namespace

unsigned int vmxclient_requestServerGroupList(uint64 serverConnectionHandlerID, const char* returnCode) {
    return sendNamed(serverConnectionHandlerID, "servergrouplist", returnCode);
}

unsigned int vmxclient_requestServerGroupCopy(uint64 serverConnectionHandlerID, const char* groupName, int groupType,
                                              uint64 sourceServerGroupID, uint64 targetServerGroupID,
                                              const char* returnCode) {
    return sendCopy(serverConnectionHandlerID, "servergroupcopy", groupName, groupType, "ssgid", sourceServerGroupID,
                    "tsgid", targetServerGroupID, returnCode);
}

unsigned int vmxclient_requestServerGroupAdd(uint64 serverConnectionHandlerID, const char* groupName, int groupType,
                                             const char* returnCode) {
    return sendAdd(serverConnectionHandlerID, "servergroupadd", groupName, groupType, returnCode);
}

unsigned int vmxclient_requestServerGroupDel(uint64 serverConnectionHandlerID, uint64 serverGroupID, int force,
                                             const char* returnCode) {
    return sendDel(serverConnectionHandlerID, "servergroupdel", "sgid", serverGroupID, force, returnCode);
}

unsigned int vmxclient_requestServerGroupAddClient(uint64 serverConnectionHandlerID, uint64 serverGroupID,
                                                   uint64 clientDatabaseID, const char* returnCode) {
    return sendTwoIDs(serverConnectionHandlerID, "servergroupaddclient", "sgid", serverGroupID, "cldbid",
                      clientDatabaseID, returnCode);
}

unsigned int vmxclient_requestServerGroupDelClient(uint64 serverConnectionHandlerID, uint64 serverGroupID,
                                                   uint64 clientDatabaseID, const char* returnCode) {
    return sendTwoIDs(serverConnectionHandlerID, "servergroupdelclient", "sgid", serverGroupID, "cldbid",
                      clientDatabaseID, returnCode);
}

unsigned int vmxclient_requestServerGroupsByClientID(uint64 serverConnectionHandlerID, uint64 clientDatabaseID,
                                                     const char* returnCode) {
    return sendOneID(serverConnectionHandlerID, "servergroupsbyclientid", "cldbid", clientDatabaseID, returnCode);
}

unsigned int vmxclient_requestServerGroupAddPerm(uint64 serverConnectionHandlerID, uint64 serverGroupID,
                                                 int continueonerror, const unsigned int* permissionIDArray,
                                                 const int* permissionValueArray, const int* permissionNegatedArray,
                                                 const int* permissionSkipArray, int arraySize,
                                                 const char* returnCode) {
    return sendGroupPermissions(
        serverConnectionHandlerID, "servergroupaddperm", "sgid", serverGroupID, continueonerror,
        {permissionIDArray, permissionValueArray, permissionNegatedArray, permissionSkipArray, arraySize},
        returnCode);
}

unsigned int vmxclient_requestServerGroupDelPerm(uint64 serverConnectionHandlerID, uint64 serverGroupID,
                                                 int continueOnError, const unsigned int* permissionIDArray,
                                                 int arraySize, const char* returnCode) {
    return sendGroupPermissions(serverConnectionHandlerID, "servergroupdelperm", "sgid", serverGroupID,
                                continueOnError, {permissionIDArray, nullptr, nullptr, nullptr, arraySize},
                                returnCode);
}

unsigned int vmxclient_requestServerGroupPermList(uint64 serverConnectionHandlerID, uint64 serverGroupID,
                                                  const char* returnCode) {
    return sendOneID(serverConnectionHandlerID, "servergrouppermlist", "sgid", serverGroupID, returnCode);
}

unsigned int vmxclient_requestServerGroupClientList(uint64 serverConnectionHandlerID, uint64 serverGroupID,
                                                    int withNames, const char* returnCode) {
    CLIENTLIB_REQUIRE_LIBRARY(serverConnectionHandlerID);
    CommandBuilder command("servergroupclientlist");
    command.addUInt64("sgid", serverGroupID);
    if (withNames != 0) command.addRaw("-names");
    return sendBuilt(serverConnectionHandlerID, command, returnCode);
}

unsigned int vmxclient_requestServerGroupRename(uint64 serverConnectionHandlerID, uint64 serverGroupID,
                                                const char* groupName, const char* returnCode) {
    return sendRename(serverConnectionHandlerID, "servergrouprename", "sgid", serverGroupID, groupName, returnCode);
}

unsigned int vmxclient_requestChannelGroupList(uint64 serverConnectionHandlerID, const char* returnCode) {
    return sendNamed(serverConnectionHandlerID, "channelgrouplist", returnCode);
}

unsigned int vmxclient_requestChannelGroupCopy(uint64 serverConnectionHandlerID, const char* groupName,
                                               int groupType, uint64 sourceChannelGroupID,
                                               uint64 targetChannelGroupID, const char* returnCode) {
    return sendCopy(serverConnectionHandlerID, "channelgroupcopy", groupName, groupType, "scgid",
                    sourceChannelGroupID, "tcgid", targetChannelGroupID, returnCode);
}

unsigned int vmxclient_requestChannelGroupAdd(uint64 serverConnectionHandlerID, const char* groupName,
                                              int groupType, const char* returnCode) {
    return sendAdd(serverConnectionHandlerID, "channelgroupadd", groupName, groupType, returnCode);
}

unsigned int vmxclient_requestChannelGroupDel(uint64 serverConnectionHandlerID, uint64 channelGroupID, int force,
                                              const char* returnCode) {
    return sendDel(serverConnectionHandlerID, "channelgroupdel", "cgid", channelGroupID, force, returnCode);
}

unsigned int vmxclient_requestChannelGroupAddPerm(uint64 serverConnectionHandlerID, uint64 channelGroupID,
                                                  int continueonerror, const unsigned int* permissionIDArray,
                                                  const int* permissionValueArray, int arraySize,
                                                  const char* returnCode) {
    return sendGroupPermissions(serverConnectionHandlerID, "channelgroupaddperm", "cgid", channelGroupID,
                                continueonerror, {permissionIDArray, permissionValueArray, nullptr, nullptr, arraySize},
                                returnCode);
}

unsigned int vmxclient_requestChannelGroupDelPerm(uint64 serverConnectionHandlerID, uint64 channelGroupID,
                                                  int continueOnError, const unsigned int* permissionIDArray,
                                                  int arraySize, const char* returnCode) {
    return sendGroupPermissions(serverConnectionHandlerID, "channelgroupdelperm", "cgid", channelGroupID,
                                continueOnError, {permissionIDArray, nullptr, nullptr, nullptr, arraySize},
                                returnCode);
}

unsigned int vmxclient_requestChannelGroupPermList(uint64 serverConnectionHandlerID, uint64 channelGroupID,
                                                   const char* returnCode) {
    return sendOneID(serverConnectionHandlerID, "channelgrouppermlist", "cgid", channelGroupID, returnCode);
}

unsigned int vmxclient_requestChannelGroupRename(uint64 serverConnectionHandlerID, uint64 channelGroupID,
                                                 const char* groupName, const char* returnCode) {
    return sendRename(serverConnectionHandlerID, "channelgrouprename", "cgid", channelGroupID, groupName,
                      returnCode);
}

unsigned int vmxclient_requestChannelGroupClientList(uint64 serverConnectionHandlerID, uint64 channelID,
                                                     uint64 clientDatabaseID, uint64 channelGroupID,
                                                     const char* returnCode) {
    CLIENTLIB_REQUIRE_LIBRARY(serverConnectionHandlerID);
    CommandBuilder command("channelgroupclientlist");
    command.addUInt64("cid", channelID);
    command.addUInt64("cgid", channelGroupID);
    command.addUInt64("cldbid", clientDatabaseID);
    return sendBuilt(serverConnectionHandlerID, command, returnCode);
}

unsigned int vmxclient_requestSetClientChannelGroup(uint64 serverConnectionHandlerID,
                                                    const uint64* channelGroupIDArray, const uint64* channelIDArray,
                                                    const uint64* clientDatabaseIDArray, int arraySize,
                                                    const char* returnCode) {
    CLIENTLIB_REQUIRE_LIBRARY(serverConnectionHandlerID);
    CommandBuilder command("setclientchannelgroup");
    if (channelGroupIDArray && channelIDArray && clientDatabaseIDArray) {
        for (int i = 0; i < arraySize; ++i) {
            command.addUInt64("cgid", channelGroupIDArray[i]);
            command.addUInt64("cid", channelIDArray[i]);
            command.addUInt64("cldbid", clientDatabaseIDArray[i]);
            command.addSeparator();
        }
    }
    return sendBuilt(serverConnectionHandlerID, command, returnCode);
}

unsigned int vmxclient_requestChannelAddPerm(uint64 serverConnectionHandlerID, uint64 channelID,
                                             const unsigned int* permissionIDArray, const int* permissionValueArray,
                                             int arraySize, const char* returnCode) {
    return sendPermissions(serverConnectionHandlerID, "channeladdperm", "cid", channelID, nullptr, 0,
                           {permissionIDArray, permissionValueArray, nullptr, nullptr, arraySize}, returnCode);
}

unsigned int vmxclient_requestChannelDelPerm(uint64 serverConnectionHandlerID, uint64 channelID,
                                             const unsigned int* permissionIDArray, int arraySize,
                                             const char* returnCode) {
    return sendPermissions(serverConnectionHandlerID, "channeldelperm", "cid", channelID, nullptr, 0,
                           {permissionIDArray, nullptr, nullptr, nullptr, arraySize}, returnCode);
}

unsigned int vmxclient_requestChannelPermList(uint64 serverConnectionHandlerID, uint64 channelID,
                                              const char* returnCode) {
    return sendOneID(serverConnectionHandlerID, "channelpermlist", "cid", channelID, returnCode);
}

unsigned int vmxclient_requestClientAddPerm(uint64 serverConnectionHandlerID, uint64 clientDatabaseID,
                                            const unsigned int* permissionIDArray, const int* permissionValueArray,
                                            const int* permissionSkipArray, int arraySize, const char* returnCode) {
    return sendPermissions(serverConnectionHandlerID, "clientaddperm", "cldbid", clientDatabaseID, nullptr, 0,
                           {permissionIDArray, permissionValueArray, nullptr, permissionSkipArray, arraySize},
                           returnCode);
}

unsigned int vmxclient_requestClientDelPerm(uint64 serverConnectionHandlerID, uint64 clientDatabaseID,
                                            const unsigned int* permissionIDArray, int arraySize,
                                            const char* returnCode) {
    return sendPermissions(serverConnectionHandlerID, "clientdelperm", "cldbid", clientDatabaseID, nullptr, 0,
                           {permissionIDArray, nullptr, nullptr, nullptr, arraySize}, returnCode);
}

unsigned int vmxclient_requestClientPermList(uint64 serverConnectionHandlerID, uint64 clientDatabaseID,
                                             const char* returnCode) {
    return sendOneID(serverConnectionHandlerID, "clientpermlist", "cldbid", clientDatabaseID, returnCode);
}

unsigned int vmxclient_requestChannelClientAddPerm(uint64 serverConnectionHandlerID, uint64 channelID,
                                                   uint64 clientDatabaseID, const unsigned int* permissionIDArray,
                                                   const int* permissionValueArray, int arraySize,
                                                   const char* returnCode) {
    return sendPermissions(serverConnectionHandlerID, "channelclientaddperm", "cid", channelID, "cldbid",
                           clientDatabaseID, {permissionIDArray, permissionValueArray, nullptr, nullptr, arraySize},
                           returnCode);
}

unsigned int vmxclient_requestChannelClientDelPerm(uint64 serverConnectionHandlerID, uint64 channelID,
                                                   uint64 clientDatabaseID, const unsigned int* permissionIDArray,
                                                   int arraySize, const char* returnCode) {
    return sendPermissions(serverConnectionHandlerID, "channelclientdelperm", "cid", channelID, "cldbid",
                           clientDatabaseID, {permissionIDArray, nullptr, nullptr, nullptr, arraySize}, returnCode);
}

unsigned int vmxclient_requestChannelClientPermList(uint64 serverConnectionHandlerID, uint64 channelID,
                                                    uint64 clientDatabaseID, const char* returnCode) {
    return sendTwoIDs(serverConnectionHandlerID, "channelclientpermlist", "cid", channelID, "cldbid",
                      clientDatabaseID, returnCode);
}

unsigned int vmxclient_requestPermissionList(uint64 serverConnectionHandlerID, const char* returnCode) {
    return sendNamed(serverConnectionHandlerID, "permissionlist", returnCode);
}

unsigned int vmxclient_requestPermissionOverview(uint64 serverConnectionHandlerID, uint64 clientDBID,
                                                 uint64 channelID, const char* returnCode) {
    CLIENTLIB_REQUIRE_LIBRARY(serverConnectionHandlerID);
    CommandBuilder command("permoverview");
    command.addUInt64("cldbid", clientDBID);
    command.addUInt64("cid", channelID);
    command.addInt("permid", 0);
    return sendBuilt(serverConnectionHandlerID, command, returnCode);
}
