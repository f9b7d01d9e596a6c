// The frame every public function shares: before initialisation each answers
// 0x0709 with exactly one WARNING line carrying the handler id it was given,
// and with an unknown handler id each answers 0x0707 without a line and
// without touching its out-parameters.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "client/clientlib/include/vmxclient/vmxclient.h"
#include "common/log/loguser.h"

namespace {

struct CapturedLine {
    std::string message;
    int level;
    std::string channel;
    uint64_t id;
};

std::mutex g_linesLock;
std::vector<CapturedLine> g_lines;

void captureLine(const char* message, int level, const char* channel, uint64_t id, const char*, const char*) {
    std::lock_guard<std::mutex> guard(g_linesLock);
    g_lines.push_back({message, level, channel, id});
}

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearLines();
        m_sink = std::make_unique<LogUser>(&captureLine);
    }
    void TearDown() override {
        vmxclient_destroyClientLib();
        m_sink.reset();
    }
    static void clearLines() {
        std::lock_guard<std::mutex> guard(g_linesLock);
        g_lines.clear();
    }
    static std::vector<CapturedLine> lines() {
        std::lock_guard<std::mutex> guard(g_linesLock);
        return g_lines;
    }

    std::unique_ptr<LogUser> m_sink;
};

// Out-parameters that a wrongly written function would touch; each call
// writes through these and the test checks they kept their marks.
struct Outs {
    char* text = reinterpret_cast<char*>(0x1);
    uint64 u64 = 0xDEADBEEF;
    int i = 0x5A5A;
    unsigned int u = 0x5A5A;
    anyID clid = 0x5A5A;
    double d = 1234.5;
    float f = 12.5f;
    anyID* clids = reinterpret_cast<anyID*>(0x1);
    uint64* ids = reinterpret_cast<uint64*>(0x1);
    bool untouched() const {
        return text == reinterpret_cast<char*>(0x1) && u64 == 0xDEADBEEF && i == 0x5A5A && u == 0x5A5A &&
               clid == 0x5A5A && d == 1234.5 && f == 12.5f && clids == reinterpret_cast<anyID*>(0x1) &&
               ids == reinterpret_cast<uint64*>(0x1);
    }
};

struct FrameCase {
    const char* name;
    std::function<unsigned int(uint64, Outs&)> call;
};

const uint64 kChannels[] = {1, 2, 0};
const anyID kClients[] = {3, 4, 0};
const unsigned int kPermIds[] = {7};
const int kPermValues[] = {1};
const char* kPath[] = {"Lobby", ""};

// Every public function that takes a handler id, called with otherwise
// valid arguments.
std::vector<FrameCase> handlerFunctions() {
    return {
        {"stopConnection", [](uint64 h, Outs&) { return vmxclient_stopConnection(h, "bye"); }},
        {"startConnection",
         [](uint64 h, Outs&) { return vmxclient_startConnection(h, "1Vabc", "127.0.0.1", 9987, "n", kPath, 0, "", "", "hw"); }},
        {"startConnectionPlugin",
         [](uint64 h, Outs&) { return vmxclient_startConnectionPlugin(h, "1Vabc", "127.0.0.1", 9987, "n", kPath, "", ""); }},
        {"startConnectionInternal",
         [](uint64 h, Outs&) {
             return vmxclient_startConnectionInternal(h, "1Vabc", "127.0.0.1", 9987, "n", nullptr, 0, "", "", "hw", nullptr);
         }},
        {"requestClientMove", [](uint64 h, Outs&) { return vmxclient_requestClientMove(h, 3, 2, "pw", nullptr); }},
        {"requestClientVariables", [](uint64 h, Outs&) { return vmxclient_requestClientVariables(h, 3, nullptr); }},
        {"requestClientKickFromChannel", [](uint64 h, Outs&) { return vmxclient_requestClientKickFromChannel(h, 3, "r", nullptr); }},
        {"requestClientKickFromServer", [](uint64 h, Outs&) { return vmxclient_requestClientKickFromServer(h, 3, "r", nullptr); }},
        {"requestChannelDelete", [](uint64 h, Outs&) { return vmxclient_requestChannelDelete(h, 2, 0, nullptr); }},
        {"requestChannelMove", [](uint64 h, Outs&) { return vmxclient_requestChannelMove(h, 2, 0, 0, nullptr); }},
        {"requestSendPrivateTextMsg", [](uint64 h, Outs&) { return vmxclient_requestSendPrivateTextMsg(h, "hi", 3, nullptr); }},
        {"requestSendChannelTextMsg", [](uint64 h, Outs&) { return vmxclient_requestSendChannelTextMsg(h, "hi", 2, nullptr); }},
        {"requestSendServerTextMsg", [](uint64 h, Outs&) { return vmxclient_requestSendServerTextMsg(h, "hi", nullptr); }},
        {"requestConnectionInfo", [](uint64 h, Outs&) { return vmxclient_requestConnectionInfo(h, 3, nullptr); }},
        {"requestClientPoke", [](uint64 h, Outs&) { return vmxclient_requestClientPoke(h, 3, "hi", nullptr); }},
        {"clientChatClosed", [](uint64 h, Outs&) { return vmxclient_clientChatClosed(h, "uid", 3, nullptr); }},
        {"clientChatComposing", [](uint64 h, Outs&) { return vmxclient_clientChatComposing(h, 3, nullptr); }},
        {"requestServerLog", [](uint64 h, Outs&) { return vmxclient_requestServerLog(h, 10, 0, 0, 0, nullptr); }},
        {"requestServerTemporaryPasswordAdd",
         [](uint64 h, Outs&) { return vmxclient_requestServerTemporaryPasswordAdd(h, "pw", "d", 60, 0, "", nullptr); }},
        {"requestServerTemporaryPasswordDel", [](uint64 h, Outs&) { return vmxclient_requestServerTemporaryPasswordDel(h, "pw", nullptr); }},
        {"requestServerTemporaryPasswordList", [](uint64 h, Outs&) { return vmxclient_requestServerTemporaryPasswordList(h, nullptr); }},
        {"requestClientSetWhisperList",
         [](uint64 h, Outs&) { return vmxclient_requestClientSetWhisperList(h, 5, kChannels, kClients, nullptr); }},
        {"requestChannelSubscribe", [](uint64 h, Outs&) { return vmxclient_requestChannelSubscribe(h, kChannels, nullptr); }},
        {"requestChannelSubscribeAll", [](uint64 h, Outs&) { return vmxclient_requestChannelSubscribeAll(h, nullptr); }},
        {"requestChannelUnsubscribe", [](uint64 h, Outs&) { return vmxclient_requestChannelUnsubscribe(h, kChannels, nullptr); }},
        {"requestChannelUnsubscribeAll", [](uint64 h, Outs&) { return vmxclient_requestChannelUnsubscribeAll(h, nullptr); }},
        {"requestChannelDescription", [](uint64 h, Outs&) { return vmxclient_requestChannelDescription(h, 2, nullptr); }},
        {"requestMuteClients", [](uint64 h, Outs&) { return vmxclient_requestMuteClients(h, kClients, nullptr); }},
        {"requestUnmuteClients", [](uint64 h, Outs&) { return vmxclient_requestUnmuteClients(h, kClients, nullptr); }},
        {"requestClientIDs", [](uint64 h, Outs&) { return vmxclient_requestClientIDs(h, "uid", nullptr); }},
        {"requestClientDBIDfromUID", [](uint64 h, Outs&) { return vmxclient_requestClientDBIDfromUID(h, "uid", nullptr); }},
        {"requestClientNamefromUID", [](uint64 h, Outs&) { return vmxclient_requestClientNamefromUID(h, "uid", nullptr); }},
        {"requestClientNamefromDBID", [](uint64 h, Outs&) { return vmxclient_requestClientNamefromDBID(h, 9, nullptr); }},
        {"requestClientUIDfromClientID", [](uint64 h, Outs&) { return vmxclient_requestClientUIDfromClientID(h, 3, nullptr); }},
        {"requestClientEditDescription", [](uint64 h, Outs&) { return vmxclient_requestClientEditDescription(h, 3, "d", nullptr); }},
        {"requestClientSetIsTalker", [](uint64 h, Outs&) { return vmxclient_requestClientSetIsTalker(h, 3, 1, nullptr); }},
        {"requestIsTalker", [](uint64 h, Outs&) { return vmxclient_requestIsTalker(h, 1, "m", nullptr); }},
        {"requestClientDBList", [](uint64 h, Outs&) { return vmxclient_requestClientDBList(h, 0, 10, nullptr); }},
        {"requestClientDBDelete", [](uint64 h, Outs&) { return vmxclient_requestClientDBDelete(h, 9, nullptr); }},
        {"requestClientDBFind", [](uint64 h, Outs&) { return vmxclient_requestClientDBFind(h, "p", 0, nullptr); }},
        {"sendPluginCommand", [](uint64 h, Outs&) { return vmxclient_sendPluginCommand(h, "p", "d", kClients, 1, nullptr); }},
        {"requestSendRawCommand", [](uint64 h, Outs&) { return vmxclient_requestSendRawCommand(h, "clientpoke clid=3 msg=hi", nullptr); }},
        {"verifyServerPassword", [](uint64 h, Outs&) { return vmxclient_verifyServerPassword(h, "pw", nullptr); }},
        {"verifyChannelPassword", [](uint64 h, Outs&) { return vmxclient_verifyChannelPassword(h, 2, "pw", nullptr); }},
        {"banClient", [](uint64 h, Outs&) { return vmxclient_banClient(h, 3, 0, nullptr, nullptr); }},
        {"banClientDBID", [](uint64 h, Outs&) { return vmxclient_banClientDBID(h, 9, 0, nullptr, nullptr); }},
        {"banClientUID", [](uint64 h, Outs&) { return vmxclient_banClientUID(h, "uid", 0, nullptr, nullptr); }},
        {"banAdd", [](uint64 h, Outs&) { return vmxclient_banAdd(h, "ip", nullptr, nullptr, 0, nullptr, nullptr); }},
        {"banDel", [](uint64 h, Outs&) { return vmxclient_banDel(h, 1, nullptr); }},
        {"banDelAll", [](uint64 h, Outs&) { return vmxclient_banDelAll(h, nullptr); }},
        {"requestBanList", [](uint64 h, Outs&) { return vmxclient_requestBanList(h, nullptr); }},
        {"requestComplainAdd", [](uint64 h, Outs&) { return vmxclient_requestComplainAdd(h, 9, "m", nullptr); }},
        {"requestComplainDel", [](uint64 h, Outs&) { return vmxclient_requestComplainDel(h, 9, 8, nullptr); }},
        {"requestComplainDelAll", [](uint64 h, Outs&) { return vmxclient_requestComplainDelAll(h, 9, nullptr); }},
        {"requestComplainList", [](uint64 h, Outs&) { return vmxclient_requestComplainList(h, 0, nullptr); }},
        {"requestSetServerQueryLogin", [](uint64 h, Outs&) { return vmxclient_requestSetServerQueryLogin(h, 9, "n", "", nullptr); }},
        {"privilegeKeyUse", [](uint64 h, Outs&) { return vmxclient_privilegeKeyUse(h, "k", nullptr); }},
        {"requestPrivilegeKeyAdd", [](uint64 h, Outs&) { return vmxclient_requestPrivilegeKeyAdd(h, 0, 6, 0, "d", nullptr); }},
        {"requestPrivilegeKeyDelete", [](uint64 h, Outs&) { return vmxclient_requestPrivilegeKeyDelete(h, "k", nullptr); }},
        {"requestPrivilegeKeyList", [](uint64 h, Outs&) { return vmxclient_requestPrivilegeKeyList(h, nullptr); }},
        {"requestServerGroupList", [](uint64 h, Outs&) { return vmxclient_requestServerGroupList(h, nullptr); }},
        {"requestServerGroupCopy", [](uint64 h, Outs&) { return vmxclient_requestServerGroupCopy(h, "g", 1, 6, 0, nullptr); }},
        {"requestServerGroupAdd", [](uint64 h, Outs&) { return vmxclient_requestServerGroupAdd(h, "g", 1, nullptr); }},
        {"requestServerGroupDel", [](uint64 h, Outs&) { return vmxclient_requestServerGroupDel(h, 6, 0, nullptr); }},
        {"requestServerGroupAddClient", [](uint64 h, Outs&) { return vmxclient_requestServerGroupAddClient(h, 6, 9, nullptr); }},
        {"requestServerGroupDelClient", [](uint64 h, Outs&) { return vmxclient_requestServerGroupDelClient(h, 6, 9, nullptr); }},
        {"requestServerGroupsByClientID", [](uint64 h, Outs&) { return vmxclient_requestServerGroupsByClientID(h, 9, nullptr); }},
        {"requestServerGroupAddPerm",
         [](uint64 h, Outs&) {
             return vmxclient_requestServerGroupAddPerm(h, 6, 0, kPermIds, kPermValues, kPermValues, kPermValues, 1, nullptr);
         }},
        {"requestServerGroupDelPerm", [](uint64 h, Outs&) { return vmxclient_requestServerGroupDelPerm(h, 6, 0, kPermIds, 1, nullptr); }},
        {"requestServerGroupPermList", [](uint64 h, Outs&) { return vmxclient_requestServerGroupPermList(h, 6, nullptr); }},
        {"requestServerGroupClientList", [](uint64 h, Outs&) { return vmxclient_requestServerGroupClientList(h, 6, 1, nullptr); }},
        {"requestServerGroupRename", [](uint64 h, Outs&) { return vmxclient_requestServerGroupRename(h, 6, "g", nullptr); }},
        {"requestChannelGroupList", [](uint64 h, Outs&) { return vmxclient_requestChannelGroupList(h, nullptr); }},
        {"requestChannelGroupCopy", [](uint64 h, Outs&) { return vmxclient_requestChannelGroupCopy(h, "g", 1, 5, 0, nullptr); }},
        {"requestChannelGroupAdd", [](uint64 h, Outs&) { return vmxclient_requestChannelGroupAdd(h, "g", 1, nullptr); }},
        {"requestChannelGroupDel", [](uint64 h, Outs&) { return vmxclient_requestChannelGroupDel(h, 5, 0, nullptr); }},
        {"requestChannelGroupAddPerm",
         [](uint64 h, Outs&) { return vmxclient_requestChannelGroupAddPerm(h, 5, 0, kPermIds, kPermValues, 1, nullptr); }},
        {"requestChannelGroupDelPerm", [](uint64 h, Outs&) { return vmxclient_requestChannelGroupDelPerm(h, 5, 0, kPermIds, 1, nullptr); }},
        {"requestChannelGroupPermList", [](uint64 h, Outs&) { return vmxclient_requestChannelGroupPermList(h, 5, nullptr); }},
        {"requestChannelGroupRename", [](uint64 h, Outs&) { return vmxclient_requestChannelGroupRename(h, 5, "g", nullptr); }},
        {"requestChannelGroupClientList",
         [](uint64 h, Outs&) { return vmxclient_requestChannelGroupClientList(h, 2, 9, 5, nullptr); }},
        {"requestSetClientChannelGroup",
         [](uint64 h, Outs&) { return vmxclient_requestSetClientChannelGroup(h, kChannels, kChannels, kChannels, 2, nullptr); }},
        {"requestChannelAddPerm", [](uint64 h, Outs&) { return vmxclient_requestChannelAddPerm(h, 2, kPermIds, kPermValues, 1, nullptr); }},
        {"requestChannelDelPerm", [](uint64 h, Outs&) { return vmxclient_requestChannelDelPerm(h, 2, kPermIds, 1, nullptr); }},
        {"requestChannelPermList", [](uint64 h, Outs&) { return vmxclient_requestChannelPermList(h, 2, nullptr); }},
        {"requestClientAddPerm",
         [](uint64 h, Outs&) { return vmxclient_requestClientAddPerm(h, 9, kPermIds, kPermValues, kPermValues, 1, nullptr); }},
        {"requestClientDelPerm", [](uint64 h, Outs&) { return vmxclient_requestClientDelPerm(h, 9, kPermIds, 1, nullptr); }},
        {"requestClientPermList", [](uint64 h, Outs&) { return vmxclient_requestClientPermList(h, 9, nullptr); }},
        {"requestChannelClientAddPerm",
         [](uint64 h, Outs&) { return vmxclient_requestChannelClientAddPerm(h, 2, 9, kPermIds, kPermValues, 1, nullptr); }},
        {"requestChannelClientDelPerm",
         [](uint64 h, Outs&) { return vmxclient_requestChannelClientDelPerm(h, 2, 9, kPermIds, 1, nullptr); }},
        {"requestChannelClientPermList", [](uint64 h, Outs&) { return vmxclient_requestChannelClientPermList(h, 2, 9, nullptr); }},
        {"requestPermissionList", [](uint64 h, Outs&) { return vmxclient_requestPermissionList(h, nullptr); }},
        {"requestPermissionOverview", [](uint64 h, Outs&) { return vmxclient_requestPermissionOverview(h, 9, 2, nullptr); }},
        {"getClientSelfVariableAsInt", [](uint64 h, Outs& o) { return vmxclient_getClientSelfVariableAsInt(h, 5, &o.i); }},
        {"getClientSelfVariableAsString", [](uint64 h, Outs& o) { return vmxclient_getClientSelfVariableAsString(h, 1, &o.text); }},
        {"getClientVariableAsInt", [](uint64 h, Outs& o) { return vmxclient_getClientVariableAsInt(h, 3, 5, &o.i); }},
        {"getClientVariableAsUInt64", [](uint64 h, Outs& o) { return vmxclient_getClientVariableAsUInt64(h, 3, 5, &o.u64); }},
        {"getClientVariableAsString", [](uint64 h, Outs& o) { return vmxclient_getClientVariableAsString(h, 3, 1, &o.text); }},
        {"getChannelVariableAsInt", [](uint64 h, Outs& o) { return vmxclient_getChannelVariableAsInt(h, 2, 4, &o.i); }},
        {"getChannelVariableAsUInt64", [](uint64 h, Outs& o) { return vmxclient_getChannelVariableAsUInt64(h, 2, 8, &o.u64); }},
        {"getChannelVariableAsString", [](uint64 h, Outs& o) { return vmxclient_getChannelVariableAsString(h, 2, 0, &o.text); }},
        {"getServerVariableAsInt", [](uint64 h, Outs& o) { return vmxclient_getServerVariableAsInt(h, 5, &o.i); }},
        {"getServerVariableAsUInt64", [](uint64 h, Outs& o) { return vmxclient_getServerVariableAsUInt64(h, 5, &o.u64); }},
        {"getServerVariableAsString", [](uint64 h, Outs& o) { return vmxclient_getServerVariableAsString(h, 1, &o.text); }},
        {"getConnectionVariableAsUInt64", [](uint64 h, Outs& o) { return vmxclient_getConnectionVariableAsUInt64(h, 3, 0, &o.u64); }},
        {"getConnectionVariableAsDouble", [](uint64 h, Outs& o) { return vmxclient_getConnectionVariableAsDouble(h, 3, 0, &o.d); }},
        {"getConnectionVariableAsString", [](uint64 h, Outs& o) { return vmxclient_getConnectionVariableAsString(h, 3, 0, &o.text); }},
        {"getServerConnectionVariableAsUInt64",
         [](uint64 h, Outs& o) { return vmxclient_getServerConnectionVariableAsUInt64(h, 0, &o.u64); }},
        {"getServerConnectionVariableAsFloat", [](uint64 h, Outs& o) { return vmxclient_getServerConnectionVariableAsFloat(h, 0, &o.f); }},
        {"getClientID", [](uint64 h, Outs& o) { return vmxclient_getClientID(h, &o.clid); }},
        {"getConnectionStatus", [](uint64 h, Outs& o) { return vmxclient_getConnectionStatus(h, &o.i); }},
        {"cleanUpConnectionInfo", [](uint64 h, Outs&) { return vmxclient_cleanUpConnectionInfo(h, 3); }},
        {"getChannelOfClient", [](uint64 h, Outs& o) { return vmxclient_getChannelOfClient(h, 3, &o.u64); }},
        {"getParentChannelOfChannel", [](uint64 h, Outs& o) { return vmxclient_getParentChannelOfChannel(h, 2, &o.u64); }},
        {"getChannelEmptySecs", [](uint64 h, Outs& o) { return vmxclient_getChannelEmptySecs(h, 2, &o.i); }},
        {"getClientList", [](uint64 h, Outs& o) { return vmxclient_getClientList(h, &o.clids); }},
        {"getChannelList", [](uint64 h, Outs& o) { return vmxclient_getChannelList(h, &o.ids); }},
        {"getChannelClientList", [](uint64 h, Outs& o) { return vmxclient_getChannelClientList(h, 2, &o.clids); }},
        {"getChannelIDFromChannelNames",
         [](uint64 h, Outs& o) { return vmxclient_getChannelIDFromChannelNames(h, const_cast<char**>(kPath), &o.u64); }},
        {"setServerVariableAsInt", [](uint64 h, Outs&) { return vmxclient_setServerVariableAsInt(h, 1, 5, 10); }},
        {"setServerVariableAsUInt64", [](uint64 h, Outs&) { return vmxclient_setServerVariableAsUInt64(h, 1, 5, 10); }},
        {"setServerVariableAsString", [](uint64 h, Outs&) { return vmxclient_setServerVariableAsString(h, 1, 1, "n"); }},
        {"flushServerUpdates", [](uint64 h, Outs&) { return vmxclient_flushServerUpdates(h, 1, nullptr); }},
        {"setClientSelfVariableAsInt", [](uint64 h, Outs&) { return vmxclient_setClientSelfVariableAsInt(h, 5, 1); }},
        {"setClientSelfVariableAsString", [](uint64 h, Outs&) { return vmxclient_setClientSelfVariableAsString(h, 1, "n"); }},
        {"flushClientSelfUpdates", [](uint64 h, Outs&) { return vmxclient_flushClientSelfUpdates(h, nullptr); }},
        {"setChannelVariableAsInt", [](uint64 h, Outs&) { return vmxclient_setChannelVariableAsInt(h, 2, 4, 1); }},
        {"setChannelVariableAsUInt64", [](uint64 h, Outs&) { return vmxclient_setChannelVariableAsUInt64(h, 2, 8, 1); }},
        {"setChannelVariableAsString", [](uint64 h, Outs&) { return vmxclient_setChannelVariableAsString(h, 2, 0, "n"); }},
        {"flushChannelUpdates", [](uint64 h, Outs&) { return vmxclient_flushChannelUpdates(h, 2, nullptr); }},
        {"flushChannelCreation", [](uint64 h, Outs&) { return vmxclient_flushChannelCreation(h, 0, nullptr); }},
        {"requestCreatePrivateChannel", [](uint64 h, Outs&) { return vmxclient_requestCreatePrivateChannel(h, 0, nullptr); }},
        {"requestMessageAdd", [](uint64 h, Outs&) { return vmxclient_requestMessageAdd(h, "uid", "s", "m", nullptr); }},
        {"requestMessageDel", [](uint64 h, Outs&) { return vmxclient_requestMessageDel(h, 1, nullptr); }},
        {"requestMessageGet", [](uint64 h, Outs&) { return vmxclient_requestMessageGet(h, 1, nullptr); }},
        {"requestMessageList", [](uint64 h, Outs&) { return vmxclient_requestMessageList(h, nullptr); }},
        {"requestMessageUpdateFlag", [](uint64 h, Outs&) { return vmxclient_requestMessageUpdateFlag(h, 1, 1, nullptr); }},
        {"requestServerVariables", [](uint64 h, Outs&) { return vmxclient_requestServerVariables(h); }},
        {"requestServerConnectionInfo", [](uint64 h, Outs&) { return vmxclient_requestServerConnectionInfo(h, nullptr); }},
        {"destroyServerConnectionHandler", [](uint64 h, Outs&) { return vmxclient_destroyServerConnectionHandler(h); }},
    };
}

#if VMX_TEST_FILETRANSFER_FUNCTIONS
const char* kFiles[] = {"a.txt", nullptr};

// File-transfer requests: the full frame.
std::vector<FrameCase> fileTransferRequests() {
    return {
        {"requestFileList", [](uint64 h, Outs&) { return vmxclient_requestFileList(h, 2, "", "/", nullptr); }},
        {"requestFileInfo", [](uint64 h, Outs&) { return vmxclient_requestFileInfo(h, 2, "", "/a.txt", nullptr); }},
        {"requestDeleteFile", [](uint64 h, Outs&) { return vmxclient_requestDeleteFile(h, 2, "", kFiles, nullptr); }},
        {"requestCreateDirectory", [](uint64 h, Outs&) { return vmxclient_requestCreateDirectory(h, 2, "", "/d", nullptr); }},
        {"requestRenameFile",
         [](uint64 h, Outs&) { return vmxclient_requestRenameFile(h, 2, "", 0, "", "/a.txt", "/b.txt", nullptr); }},
    };
}

// Upload, download and halt ask the engine before they look the handler up
// (the transfer comes first), so only their library check is common.
std::vector<FrameCase> fileTransferEngineFirst() {
    return {
        {"haltTransfer", [](uint64 h, Outs&) { return vmxclient_haltTransfer(h, 1, 0, nullptr); }},
        {"sendFile", [](uint64 h, Outs& o) { return vmxclient_sendFile(h, 2, "", "/a.txt", 0, 0, "/tmp", &o.clid, nullptr); }},
        {"requestFile",
         [](uint64 h, Outs& o) { return vmxclient_requestFile(h, 2, "", "/a.txt", 0, 0, "/tmp", &o.clid, nullptr); }},
    };
}

// The transfer status functions take a transfer id, the speed limits
// nothing: their line carries 0.
std::vector<FrameCase> fileTransferLibraryOnly() {
    return {
        {"getTransferFileName", [](uint64, Outs& o) { return vmxclient_getTransferFileName(1, &o.text); }},
        {"getTransferFilePath", [](uint64, Outs& o) { return vmxclient_getTransferFilePath(1, &o.text); }},
        {"getTransferFileSize", [](uint64, Outs& o) { return vmxclient_getTransferFileSize(1, &o.u64); }},
        {"getTransferFileSizeDone", [](uint64, Outs& o) { return vmxclient_getTransferFileSizeDone(1, &o.u64); }},
        {"isTransferSender", [](uint64, Outs& o) { return vmxclient_isTransferSender(1, &o.i); }},
        {"getTransferStatus", [](uint64, Outs& o) { return vmxclient_getTransferStatus(1, &o.i); }},
        {"getCurrentTransferSpeed", [](uint64, Outs& o) { return vmxclient_getCurrentTransferSpeed(1, &o.f); }},
        {"getAverageTransferSpeed", [](uint64, Outs& o) { return vmxclient_getAverageTransferSpeed(1, &o.f); }},
        {"getTransferRunTime", [](uint64, Outs& o) { return vmxclient_getTransferRunTime(1, &o.u64); }},
        {"setInstanceSpeedLimitUp", [](uint64, Outs&) { return vmxclient_setInstanceSpeedLimitUp(1024); }},
        {"setInstanceSpeedLimitDown", [](uint64, Outs&) { return vmxclient_setInstanceSpeedLimitDown(1024); }},
    };
}
#endif

// Functions with a library check but no handler id: their line carries 0.
std::vector<FrameCase> libraryOnlyFunctions() {
    return {
        {"spawnNewServerConnectionHandler", [](uint64, Outs& o) { return vmxclient_spawnNewServerConnectionHandler(0, &o.u64); }},
        {"getServerConnectionHandlerList", [](uint64, Outs& o) { return vmxclient_getServerConnectionHandlerList(&o.ids); }},
        {"createIdentity", [](uint64, Outs& o) { return vmxclient_createIdentity(&o.text); }},
        {"improveIdentitySecurityLevel", [](uint64, Outs& o) { return vmxclient_improveIdentitySecurityLevel("1Vabc", 8, &o.text); }},
        {"getIdentitySecurityLevel", [](uint64, Outs& o) { return vmxclient_getIdentitySecurityLevel("1Vabc", &o.u); }},
        {"getClientPropertyNumberByName", [](uint64, Outs& o) { return vmxclient_getClientPropertyNumberByName("client_nickname", &o.u64); }},
        {"getChannelPropertyNumberByName", [](uint64, Outs& o) { return vmxclient_getChannelPropertyNumberByName("channel_name", &o.u64); }},
        {"getServerPropertyNumberByName",
         [](uint64, Outs& o) { return vmxclient_getServerPropertyNumberByName("virtualserver_name", &o.u64); }},
        {"setExtraCallbacks",
         [](uint64, Outs&) {
             static PrivateChannelCallbackTable table{};
             return vmxclient_setExtraCallbacks(&table);
         }},
    };
}

// Each call answers 0x0709 with exactly one WARNING line on "ClientLib"
// whose handler id column shows `lineId`.
void expectUninitialisedAnswers(const std::vector<FrameCase>& cases, uint64 passedId, uint64 lineId) {
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> guard(g_linesLock);
            g_lines.clear();
        }
        Outs outs;
        EXPECT_EQ(c.call(passedId, outs), 0x0709u);
        EXPECT_TRUE(outs.untouched());
        std::vector<CapturedLine> seen;
        {
            std::lock_guard<std::mutex> guard(g_linesLock);
            seen = g_lines;
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].message, "calling clientlib functions on uninitialized clientLib");
        EXPECT_EQ(seen[0].level, 2);
        EXPECT_EQ(seen[0].channel, "ClientLib");
        EXPECT_EQ(seen[0].id, lineId);
    }
}

TEST_F(FrameTest, EveryHandlerFunctionBeforeInitialisationAnswers0709WithOneLineCarryingTheId) {
    expectUninitialisedAnswers(handlerFunctions(), 5, 5);
}

TEST_F(FrameTest, EveryLibraryOnlyFunctionBeforeInitialisationAnswers0709WithHandlerIdZero) {
    expectUninitialisedAnswers(libraryOnlyFunctions(), 0, 0);
}

// After destruction the library is as uninitialised as before it was made:
// the id of a handler that was alive when the library went answers 0x0709,
// not 0x0707, and nothing of the old object is reached.
TEST_F(FrameTest, AfterDestructionEveryFunctionAnswers0709Again) {
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
    uint64 spawned = 0;
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &spawned), 0u);
    ASSERT_EQ(vmxclient_destroyClientLib(), 0u);
    clearLines();
    expectUninitialisedAnswers(handlerFunctions(), spawned, spawned);
    expectUninitialisedAnswers(libraryOnlyFunctions(), 0, 0);
}

#if VMX_TEST_FILETRANSFER_FUNCTIONS
TEST_F(FrameTest, EveryFileTransferFunctionBeforeInitialisationAnswers0709) {
    expectUninitialisedAnswers(fileTransferRequests(), 5, 5);
    expectUninitialisedAnswers(fileTransferEngineFirst(), 5, 5);
    expectUninitialisedAnswers(fileTransferLibraryOnly(), 0, 0);
}
#endif

// Every function that looks its handler up before anything else.
std::vector<FrameCase> lookedUpFunctions() {
    std::vector<FrameCase> cases = handlerFunctions();
#if VMX_TEST_FILETRANSFER_FUNCTIONS
    for (FrameCase& c : fileTransferRequests()) cases.push_back(std::move(c));
#endif
    return cases;
}

TEST_F(FrameTest, EveryHandlerFunctionWithAnUnknownIdAnswers0707SilentlyAndLeavesOutputsAlone) {
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
    uint64 spawned = 0;
    ASSERT_EQ(vmxclient_spawnNewServerConnectionHandler(0, &spawned), 0u);
    // Never issued, zero, and an id that differs from a live one only above
    // the low 32 bits.
    for (uint64 unknown : {uint64{0}, uint64{99}, spawned + (uint64{1} << 32)}) {
        for (const FrameCase& c : lookedUpFunctions()) {
            SCOPED_TRACE(std::string(c.name) + " id " + std::to_string(unknown));
            clearLines();
            Outs outs;
            EXPECT_EQ(c.call(unknown, outs), 0x0707u);
            EXPECT_TRUE(outs.untouched());
            for (const auto& line : lines()) EXPECT_NE(line.channel, "ClientLib") << line.message;
        }
    }
    EXPECT_EQ(vmxclient_destroyServerConnectionHandler(spawned), 0u);
}

TEST_F(FrameTest, FunctionsOutsideTheFrameWorkWithoutALibrary) {
    char* text = nullptr;
    EXPECT_EQ(vmxclient_freeMemory(nullptr), 0u);
    ASSERT_EQ(vmxclient_getClientLibVersion(&text), 0u);
    ASSERT_NE(text, nullptr);
    EXPECT_GT(std::strlen(text), 0u);
    // The same text with the library as without it.
    ASSERT_EQ(vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./"), 0u);
    char* withLibrary = nullptr;
    ASSERT_EQ(vmxclient_getClientLibVersion(&withLibrary), 0u);
    EXPECT_STREQ(withLibrary, text);
    vmxclient_freeMemory(withLibrary);
    vmxclient_destroyClientLib();
    vmxclient_freeMemory(text);
    uint64 build = 0;
    EXPECT_EQ(vmxclient_getClientLibVersionNumber(&build), 0u);

    struct MessageCase {
        unsigned int code;
        const char* text;
    };
    for (const MessageCase& m : {MessageCase{0, "ok"}, MessageCase{0x0707, "invalid server connection handler ID"},
                                 MessageCase{0x0709, "client library not initialized"},
                                 MessageCase{0xBEEF, "unknown error code"}}) {
        char* message = nullptr;
        ASSERT_EQ(vmxclient_getErrorMessage(m.code, &message), 0u);
        EXPECT_STREQ(message, m.text);
        vmxclient_freeMemory(message);
    }

    char* unescaped = nullptr;
    ASSERT_EQ(vmxclient_unescapeCommandText("a\\sb\\/c", &unescaped), 0u);
    EXPECT_STREQ(unescaped, "a b/c");
    vmxclient_freeMemory(unescaped);

    // 20 bytes of 0x00 in base64 become 40 "a"s; 16 bytes are refused.
    char* fileName = reinterpret_cast<char*>(0x1);
    EXPECT_EQ(vmxclient_uniqueIdentifierToFileName("AAAAAAAAAAAAAAAAAAAAAA==", &fileName), 0x0604u);
    EXPECT_EQ(fileName, reinterpret_cast<char*>(0x1));
    ASSERT_EQ(vmxclient_uniqueIdentifierToFileName("AAAAAAAAAAAAAAAAAAAAAAAAAAA=", &fileName), 0u);
    EXPECT_STREQ(fileName, std::string(40, 'a').c_str());
    vmxclient_freeMemory(fileName);

    char* html = nullptr;
    ASSERT_EQ(vmxclient_bbcodeTagsToHtml("[B]bold[/B]", &html), 0u);
    EXPECT_STREQ(html, "<b>bold</b>");
    vmxclient_freeMemory(html);
    html = nullptr;
    ASSERT_EQ(vmxclient_bbcodeListsToHtml("[LIST][*]one[/LIST]", &html), 0u);
    EXPECT_NE(std::string(html).find("<ul>"), std::string::npos) << html;
    vmxclient_freeMemory(html);

    // Stopping a search that does not run is harmless.
    EXPECT_EQ(vmxclient_stopIdentityImprovement(), 0u);
    char* uid = reinterpret_cast<char*>(0x1);
    EXPECT_EQ(vmxclient_identityStringToUniqueIdentifier("no separator", &uid), 0x0207u);
    EXPECT_EQ(uid, reinterpret_cast<char*>(0x1));

    // No library line from any of them.
    for (const auto& line : lines()) EXPECT_NE(line.channel, "ClientLib") << line.message;
}

TEST_F(FrameTest, LogMessageWorksWithoutLibraryAndRefusesLevelsOutsideTheTable) {
    EXPECT_EQ(vmxclient_logMessage("from outside", 4, "Plugin", 7), 0u);
    auto seen = lines();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, "from outside");
    EXPECT_EQ(seen[0].level, 4);
    EXPECT_EQ(seen[0].channel, "Plugin");
    EXPECT_EQ(seen[0].id, 7u);
    clearLines();
    for (unsigned int level : {6u, 100u, 0xFFFFFFFFu}) {
        EXPECT_EQ(vmxclient_logMessage("bad level", level, "Plugin", 0), 0x0602u);
    }
    EXPECT_TRUE(lines().empty());
}

}  // namespace
