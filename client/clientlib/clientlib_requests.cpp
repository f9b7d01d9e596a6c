// Client, channel and message requests: each builds one command and hands it
// to the connection; the answer arrives later as the server's notifications.

#include "client/clientlib/include/vmxclient/vmxclient.h"

#include "client/clientlib/clientlib_constants.h"
#include "client/clientlib/clientlib_frame.h"
#include "client/clientlib/clientlib_rawcommand.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/parameter/commandbuilder.h"

namespace {

// Text message target modes.
constexpr uint16_t kTargetClient = 1;
constexpr uint16_t kTargetChannel = 2;
constexpr uint16_t kTargetServer = 3;

using clientlib::sendNamedRequest;
using clientlib::sendRequestWithID;
using clientlib::sendRequestWithText;
using clientlib::sendRequest;

uint32_t sendText(ServerConnectionHandler& handler, const CommandBuilder& command, const char* returnCode) {
    return handler.sendCommandText(command, returnCode);
}

uint32_t sendTextMessage(uint64_t handlerID, const char* message, uint16_t targetMode, const anyID* target,
                         const char* returnCode) {
    // An empty message is refused before anything else, library state
    // included.
    if (!message || message[0] == '\0') return ERROR_invalid_parameter_size;
    CLIENTLIB_FRAME(handlerID, handler);
    CommandBuilder command("sendtextmessage");
    command.addUShort("targetmode", targetMode);
    command.add("msg", message);
    if (target) command.addUShort("target", *target);
    return sendRequest(*handler, command, returnCode);
}

uint32_t sendSubscription(uint64_t handlerID, const char* name, const uint64* channelIDArray,
                          const char* returnCode) {
    CLIENTLIB_FRAME(handlerID, handler);
    if (!channelIDArray) {
        // A caller's mistake, not a broken invariant of the library: logged
        // and refused, never allowed to end the process.
        logMessage(buildAssertionMessage("channelIDArray != 0", __FILE__, __LINE__, ""), LogLevel_ERROR,
                   clientlibconstants::kLogChannel, handlerID);
        return ERROR_invalid_parameter;
    }
    CommandBuilder command(name);
    for (uint64_t id : clientlib::readIdArray<uint64_t>(channelIDArray)) {
        command.addUInt64("cid", id);
        command.addSeparator();
    }
    return sendRequest(*handler, command, returnCode);
}

}  // namespace

unsigned int vmxclient_requestClientMove(uint64 serverConnectionHandlerID, anyID clientID, uint64 newChannelID,
                                         const char* password, const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(password);
    const uint16_t own = handler->getClientID();
    CommandBuilder command("clientmove");
    command.addUInt64("cid", newChannelID);
    command.add("cpw", handler->hashPassword(password));
    command.addUShort("clid", clientID == own ? 0 : clientID);
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_requestClientVariables(uint64 serverConnectionHandlerID, anyID clientID,
                                              const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    if (uint32_t error = handler->markClientVariablesRequested(clientID)) return error;
    CommandBuilder command("clientgetvariables");
    command.addUShort("clid", clientID);
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_requestClientKickFromChannel(uint64 serverConnectionHandlerID, anyID clientID,
                                                    const char* kickReason, const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(kickReason);
    return handler->requestClientKick(clientID, kickReason, REASON_KICK_CHANNEL, returnCode);
}

unsigned int vmxclient_requestClientKickFromServer(uint64 serverConnectionHandlerID, anyID clientID,
                                                   const char* kickReason, const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(kickReason);
    return handler->requestClientKick(clientID, kickReason, REASON_KICK_SERVER, returnCode);
}

unsigned int vmxclient_requestChannelDelete(uint64 serverConnectionHandlerID, uint64 channelID, int force,
                                            const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CommandBuilder command("channeldelete");
    command.addUInt64("cid", channelID);
    if (force != 0) command.addInt("force", 1);
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_requestChannelMove(uint64 serverConnectionHandlerID, uint64 channelID,
                                          uint64 newChannelParentID, uint64 newChannelOrder, const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CommandBuilder command("channelmove");
    command.addUInt64("cid", channelID);
    command.addUInt64("cpid", newChannelParentID);
    command.addUInt64("order", newChannelOrder);
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_requestSendPrivateTextMsg(uint64 serverConnectionHandlerID, const char* message,
                                                 anyID targetClientID, const char* returnCode) {
    return sendTextMessage(serverConnectionHandlerID, message, kTargetClient, &targetClientID,
                           returnCode);
}

unsigned int vmxclient_requestSendChannelTextMsg(uint64 serverConnectionHandlerID, const char* message, uint64,
                                                 const char* returnCode) {
    // The server sends a channel message to the sender's own channel; the
    // command names no target.
    return sendTextMessage(serverConnectionHandlerID, message, kTargetChannel, nullptr, returnCode);
}

unsigned int vmxclient_requestSendServerTextMsg(uint64 serverConnectionHandlerID, const char* message,
                                                const char* returnCode) {
    return sendTextMessage(serverConnectionHandlerID, message, kTargetServer, nullptr, returnCode);
}

unsigned int vmxclient_requestConnectionInfo(uint64 serverConnectionHandlerID, anyID clientID,
                                             const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    return handler->requestConnectionInfo(clientID, returnCode);
}

unsigned int vmxclient_requestClientPoke(uint64 serverConnectionHandlerID, anyID clientID, const char* message,
                                         const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(message);
    CommandBuilder command("clientpoke");
    command.addUShort("clid", clientID);
    command.add("msg", message);
    return sendText(*handler, command, returnCode);
}

unsigned int vmxclient_clientChatClosed(uint64 serverConnectionHandlerID, const char* clientUniqueIdentifier,
                                        anyID clientID, const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(clientUniqueIdentifier);
    CommandBuilder command("clientchatclosed");
    command.addUShort("clid", clientID);
    command.add("cluid", clientUniqueIdentifier);
    return sendText(*handler, command, returnCode);
}

unsigned int vmxclient_clientChatComposing(uint64 serverConnectionHandlerID, anyID clientID,
                                           const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CommandBuilder command("clientchatcomposing");
    command.addUShort("clid", clientID);
    return sendText(*handler, command, returnCode);
}

unsigned int vmxclient_requestServerLog(uint64 serverConnectionHandlerID, int lines, uint64 beginPos, int reverse,
                                        int instance, const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CommandBuilder command("logview");
    command.addInt("lines", lines);
    command.addUInt64("begin_pos", beginPos);
    command.addInt("reverse", reverse);
    command.addInt("instance", instance);
    return sendText(*handler, command, returnCode);
}

unsigned int vmxclient_requestServerTemporaryPasswordAdd(uint64 serverConnectionHandlerID, const char* password,
                                                         const char* description, uint64 duration,
                                                         uint64 targetChannelID, const char* targetChannelPW,
                                                         const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(password);
    CLIENTLIB_REQUIRE_TEXT(description);
    CLIENTLIB_REQUIRE_TEXT(targetChannelPW);
    CommandBuilder command("servertemppasswordadd");
    command.add("pw", password);
    command.add("desc", description);
    command.addUInt64("duration", duration);
    command.addUInt64("tcid", targetChannelID);
    command.add("tcpw", targetChannelPW);
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_requestServerTemporaryPasswordDel(uint64 serverConnectionHandlerID, const char* password,
                                                         const char* returnCode) {
    return sendRequestWithText(serverConnectionHandlerID, "servertemppassworddel", "pw", password, returnCode);
}

unsigned int vmxclient_requestServerTemporaryPasswordList(uint64 serverConnectionHandlerID,
                                                          const char* returnCode) {
    return sendNamedRequest(serverConnectionHandlerID, "servertemppasswordlist", returnCode);
}

unsigned int vmxclient_requestClientSetWhisperList(uint64 serverConnectionHandlerID, anyID clientID,
                                                   const uint64* targetChannelIDArray,
                                                   const anyID* targetClientIDArray, const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    const std::vector<uint64_t> channels = clientlib::readIdArray<uint64_t>(targetChannelIDArray);
    const std::vector<uint16_t> clients = clientlib::readIdArray<uint16_t>(targetClientIDArray);
    const uint16_t own = handler->getClientID();
    if (clientID == 0 || clientID == own) {
        // The own client's targets stay local: the voice path sends them with
        // every whispered packet. No list at all means talking normally again.
        const bool talkNormally = targetChannelIDArray == nullptr && targetClientIDArray == nullptr;
        return handler->setWhisperList(channels, clients, talkNormally);
    }
    if (channels.size() > clientlibconstants::kMaxRemoteWhisperIds ||
        clients.size() > clientlibconstants::kMaxRemoteWhisperIds) {
        return ERROR_invalid_parameter_size;
    }
    CommandBuilder records;
    for (uint64_t id : channels) {
        records.addUInt64("id", id);
        records.addSeparator();
    }
    for (uint16_t id : clients) {
        records.addUShort("id", id);
        records.addSeparator();
    }
    CommandBuilder command("setwhisperlist");
    command.addUShort("clid", clientID);
    command.addUInt64("cidc", channels.size());
    command.addUInt64("clidc", clients.size());
    command.addRaw(records.toString());
    return sendText(*handler, command, returnCode);
}

unsigned int vmxclient_requestChannelSubscribe(uint64 serverConnectionHandlerID, const uint64* channelIDArray,
                                               const char* returnCode) {
    return sendSubscription(serverConnectionHandlerID, "channelsubscribe", channelIDArray, returnCode);
}

unsigned int vmxclient_requestChannelSubscribeAll(uint64 serverConnectionHandlerID, const char* returnCode) {
    return sendNamedRequest(serverConnectionHandlerID, "channelsubscribeall", returnCode);
}

unsigned int vmxclient_requestChannelUnsubscribe(uint64 serverConnectionHandlerID, const uint64* channelIDArray,
                                                 const char* returnCode) {
    return sendSubscription(serverConnectionHandlerID, "channelunsubscribe", channelIDArray, returnCode);
}

unsigned int vmxclient_requestChannelUnsubscribeAll(uint64 serverConnectionHandlerID, const char* returnCode) {
    return sendNamedRequest(serverConnectionHandlerID, "channelunsubscribeall", returnCode);
}

unsigned int vmxclient_requestChannelDescription(uint64 serverConnectionHandlerID, uint64 channelID,
                                                 const char* returnCode) {
    return sendRequestWithID(serverConnectionHandlerID, "channelgetdescription", "cid", channelID, returnCode);
}

unsigned int vmxclient_requestMuteClients(uint64 serverConnectionHandlerID, const anyID* clientIDArray,
                                          const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    if (!clientIDArray) return ERROR_invalid_parameter;
    return handler->requestMuteClients(clientIDArray, returnCode);
}

unsigned int vmxclient_requestUnmuteClients(uint64 serverConnectionHandlerID, const anyID* clientIDArray,
                                            const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    if (!clientIDArray) return ERROR_invalid_parameter;
    return handler->requestUnmuteClients(clientIDArray, returnCode);
}

unsigned int vmxclient_requestClientIDs(uint64 serverConnectionHandlerID, const char* clientUniqueIdentifier,
                                        const char* returnCode) {
    return sendRequestWithText(serverConnectionHandlerID, "clientgetids", "cluid", clientUniqueIdentifier, returnCode);
}

unsigned int vmxclient_requestClientDBIDfromUID(uint64 serverConnectionHandlerID,
                                                const char* clientUniqueIdentifier, const char* returnCode) {
    return sendRequestWithText(serverConnectionHandlerID, "clientgetdbidfromuid", "cluid", clientUniqueIdentifier, returnCode);
}

unsigned int vmxclient_requestClientNamefromUID(uint64 serverConnectionHandlerID,
                                                const char* clientUniqueIdentifier, const char* returnCode) {
    return sendRequestWithText(serverConnectionHandlerID, "clientgetnamefromuid", "cluid", clientUniqueIdentifier, returnCode);
}

unsigned int vmxclient_requestClientNamefromDBID(uint64 serverConnectionHandlerID, uint64 clientDatabaseID,
                                                 const char* returnCode) {
    return sendRequestWithID(serverConnectionHandlerID, "clientgetnamefromdbid", "cldbid", clientDatabaseID, returnCode);
}

unsigned int vmxclient_requestClientUIDfromClientID(uint64 serverConnectionHandlerID, anyID clientID,
                                                    const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CommandBuilder command("clientgetuidfromclid");
    command.addUShort("clid", clientID);
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_requestClientEditDescription(uint64 serverConnectionHandlerID, anyID clientID,
                                                    const char* clientDescription, const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(clientDescription);
    CommandBuilder command("clientedit");
    command.addUShort("clid", clientID);
    command.add("client_description", clientDescription);
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_requestClientSetIsTalker(uint64 serverConnectionHandlerID, anyID clientID, int isTalker,
                                                const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CommandBuilder command("clientedit");
    command.addUShort("clid", clientID);
    command.addUShort("client_is_talker", static_cast<uint16_t>(isTalker));
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_requestIsTalker(uint64 serverConnectionHandlerID, int isTalkerRequest,
                                       const char* isTalkerRequestMessage, const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(isTalkerRequestMessage);
    CommandBuilder command("clientupdate");
    command.addUShort("client_talk_request", static_cast<uint16_t>(isTalkerRequest));
    command.add("client_talk_request_msg", isTalkerRequestMessage);
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_requestClientDBList(uint64 serverConnectionHandlerID, uint64 start, int count,
                                           const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CommandBuilder command("clientdblist");
    command.addUInt64("start", start);
    command.addUShort("duration", static_cast<uint16_t>(count));
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_requestClientDBDelete(uint64 serverConnectionHandlerID, uint64 clientDatabaseID,
                                             const char* returnCode) {
    return sendRequestWithID(serverConnectionHandlerID, "clientdbdelete", "cldbid", clientDatabaseID, returnCode);
}

unsigned int vmxclient_requestClientDBFind(uint64 serverConnectionHandlerID, const char* pattern,
                                           int isUniqueIdentifier, const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(pattern);
    CommandBuilder command("clientdbfind");
    command.add("pattern", pattern);
    if (isUniqueIdentifier != 0) command.addRaw("-uid");
    command.addRaw("-details");
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_sendPluginCommand(uint64 serverConnectionHandlerID, const char* pluginName,
                                         const char* commandText, const anyID* targetIDs, unsigned short targetMode,
                                         const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(pluginName);
    CLIENTLIB_REQUIRE_TEXT(commandText);
    CommandBuilder command("plugincmd");
    command.add("name", pluginName);
    command.add("data", commandText);
    command.addUShort("targetmode", targetMode);
    for (uint16_t id : clientlib::readIdArray<uint16_t>(targetIDs)) {
        command.addUShort("target", id);
        command.addSeparator();
    }
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_requestSendRawCommand(uint64 serverConnectionHandlerID, const char* commandLine,
                                             const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(commandLine);
    const std::string line(commandLine);
    if (!smile->allowedRawCommands().count(clientlib::rawCommandName(line))) return ERROR_command_not_found;
    // The line goes out as written, so it must stay the one command it
    // names: nothing that ends it early or smuggles in a return code of its
    // own (which would route the server's answer to another request).
    if (!clientlib::isSingleRawCommand(line)) return ERROR_invalid_parameter;
    CommandBuilder command;
    command.addRaw(line);
    const uint32_t error = sendRequest(*handler, command, returnCode);
    return error != 0 ? error : ERROR_ok_0004;
}
