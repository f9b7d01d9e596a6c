// Offline messages, server requests and property names.

#include "client/clientlib/include/vmxclient/vmxclient.h"

#include "client/clientlib/clientlib_frame.h"
#include "common/errorcodes.h"
#include "common/parameter/commandbuilder.h"
#include "common/propertytables.h"
#include "common/variablesprototype.h"

namespace {

// Message requests: built first, then the frame, then the unchecked send.
uint32_t sendMessageRequest(uint64_t handlerID, const CommandBuilder& command, const char* returnCode) {
    CLIENTLIB_FRAME(handlerID, handler);
    return handler->sendCommandText(command, returnCode);
}

uint32_t lookUpProperty(const VariablesPrototype& table, const char* name, uint64* result) {
    CLIENTLIB_REQUIRE_LIBRARY(0);
    CLIENTLIB_REQUIRE_TEXT(name);
    if (!result) return ERROR_invalid_parameter;
    const uint64_t number = table.findIndexByName(name);
    *result = number;
    return number == VariablesPrototype::kNotFound ? ERROR_convert_error : ERROR_ok;
}

}  // namespace

unsigned int vmxclient_requestMessageAdd(uint64 serverConnectionHandlerID, const char* toClientUID,
                                         const char* subject, const char* message, const char* returnCode) {
    CLIENTLIB_REQUIRE_TEXT(toClientUID);
    CLIENTLIB_REQUIRE_TEXT(subject);
    CLIENTLIB_REQUIRE_TEXT(message);
    CommandBuilder command("messageadd");
    command.add("cluid", toClientUID);
    command.add("subject", subject);
    command.add("message", message);
    return sendMessageRequest(serverConnectionHandlerID, command, returnCode);
}

unsigned int vmxclient_requestMessageDel(uint64 serverConnectionHandlerID, uint64 messageID,
                                         const char* returnCode) {
    CommandBuilder command("messagedel");
    command.addUInt64("msgid", messageID);
    return sendMessageRequest(serverConnectionHandlerID, command, returnCode);
}

unsigned int vmxclient_requestMessageGet(uint64 serverConnectionHandlerID, uint64 messageID,
                                         const char* returnCode) {
    CommandBuilder command("messageget");
    command.addUInt64("msgid", messageID);
    return sendMessageRequest(serverConnectionHandlerID, command, returnCode);
}

unsigned int vmxclient_requestMessageList(uint64 serverConnectionHandlerID, const char* returnCode) {
    return sendMessageRequest(serverConnectionHandlerID, CommandBuilder("messagelist"), returnCode);
}

unsigned int vmxclient_requestMessageUpdateFlag(uint64 serverConnectionHandlerID, uint64 messageID, int flag,
                                                const char* returnCode) {
    CommandBuilder command("messageupdateflag");
    command.addUInt64("msgid", messageID);
    command.addUShort("flag", static_cast<uint16_t>(flag));
    return sendMessageRequest(serverConnectionHandlerID, command, returnCode);
}

// Server requests: built first as the message requests are, then the frame,
// then the send that checks the return code.
unsigned int vmxclient_requestServerVariables(uint64 serverConnectionHandlerID) {
    const CommandBuilder command("servergetvariables");
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    return clientlib::sendRequest(*handler, command, nullptr);
}

unsigned int vmxclient_requestServerConnectionInfo(uint64 serverConnectionHandlerID, const char* returnCode) {
    const CommandBuilder command("serverrequestconnectioninfo");
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    return clientlib::sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_getClientPropertyNumberByName(const char* propertyName, uint64* result) {
    return lookUpProperty(getClientPrototype(), propertyName, result);
}

unsigned int vmxclient_getChannelPropertyNumberByName(const char* propertyName, uint64* result) {
    return lookUpProperty(getChannelPrototype(), propertyName, result);
}

unsigned int vmxclient_getServerPropertyNumberByName(const char* propertyName, uint64* result) {
    return lookUpProperty(getVirtualServerPrototype(), propertyName, result);
}
