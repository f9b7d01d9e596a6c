// Password, ban, complaint, server-query login and privilege-key requests.

#include "client/clientlib/include/vmxclient/vmxclient.h"

#include "client/clientlib/clientlib_frame.h"
#include "common/errorcodes.h"
#include "common/parameter/commandbuilder.h"

namespace {

using clientlib::sendNamedRequest;
using clientlib::sendRequestWithID;
using clientlib::sendRequest;

// The optional tail of every ban: the duration only when set, the reason
// whenever one is given (an empty one as the bare key).
void addBanTail(CommandBuilder& command, uint64_t timeInSeconds, const char* banReason) {
    if (timeInSeconds != 0) command.addUInt64("time", timeInSeconds);
    if (banReason) command.add("banreason", banReason);
}

}  // namespace

unsigned int vmxclient_verifyServerPassword(uint64 serverConnectionHandlerID, const char* serverPassword,
                                            const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(serverPassword);
    CommandBuilder command("verifyserverpassword");
    command.add("password", handler->hashPassword(serverPassword));
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_verifyChannelPassword(uint64 serverConnectionHandlerID, uint64 channelID,
                                             const char* channelPassword, const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(channelPassword);
    CommandBuilder command("verifychannelpassword");
    command.addUInt64("cid", channelID);
    command.add("password", handler->hashPassword(channelPassword));
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_banClient(uint64 serverConnectionHandlerID, anyID clientID, uint64 timeInSeconds,
                                 const char* banReason, const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CommandBuilder command("banclient");
    command.addUShort("clid", clientID);
    addBanTail(command, timeInSeconds, banReason);
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_banClientDBID(uint64 serverConnectionHandlerID, uint64 clientDBID, uint64 timeInSeconds,
                                     const char* banReason, const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CommandBuilder command("banclient");
    command.addUInt64("cldbid", clientDBID);
    addBanTail(command, timeInSeconds, banReason);
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_banClientUID(uint64 serverConnectionHandlerID, const char* clientUniqueIdentity,
                                    uint64 timeInSeconds, const char* banReason, const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(clientUniqueIdentity);
    CommandBuilder command("banclient");
    command.add("uid", clientUniqueIdentity);
    addBanTail(command, timeInSeconds, banReason);
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_banAdd(uint64 serverConnectionHandlerID, const char* ipRegExp, const char* nameRegexp,
                              const char* uniqueIdentity, uint64 timeInSeconds, const char* banReason,
                              const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CommandBuilder command("banadd");
    if (ipRegExp) command.add("ip", ipRegExp);
    if (nameRegexp) command.add("name", nameRegexp);
    if (uniqueIdentity && uniqueIdentity[0] != '\0') command.add("uid", uniqueIdentity);
    addBanTail(command, timeInSeconds, banReason);
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_banDel(uint64 serverConnectionHandlerID, uint64 banID, const char* returnCode) {
    return sendRequestWithID(serverConnectionHandlerID, "bandel", "banid", banID, returnCode);
}

unsigned int vmxclient_banDelAll(uint64 serverConnectionHandlerID, const char* returnCode) {
    return sendNamedRequest(serverConnectionHandlerID, "bandelall", returnCode);
}

unsigned int vmxclient_requestBanList(uint64 serverConnectionHandlerID, const char* returnCode) {
    return sendNamedRequest(serverConnectionHandlerID, "banlist", returnCode);
}

unsigned int vmxclient_requestComplainAdd(uint64 serverConnectionHandlerID, uint64 targetClientDatabaseID,
                                          const char* complainReason, const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(complainReason);
    CommandBuilder command("complainadd");
    command.addUInt64("tcldbid", targetClientDatabaseID);
    command.add("message", complainReason);
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_requestComplainDel(uint64 serverConnectionHandlerID, uint64 targetClientDatabaseID,
                                          uint64 fromClientDatabaseID, const char* returnCode) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    CommandBuilder command("complaindel");
    command.addUInt64("tcldbid", targetClientDatabaseID);
    command.addUInt64("fcldbid", fromClientDatabaseID);
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_requestComplainDelAll(uint64 serverConnectionHandlerID, uint64 targetClientDatabaseID,
                                             const char* returnCode) {
    return sendRequestWithID(serverConnectionHandlerID, "complaindelall", "tcldbid", targetClientDatabaseID,
                             returnCode);
}

unsigned int vmxclient_requestComplainList(uint64 serverConnectionHandlerID, uint64 targetClientDatabaseID,
                                           const char* returnCode) {
    return sendRequestWithID(serverConnectionHandlerID, "complainlist", "tcldbid", targetClientDatabaseID, returnCode);
}

unsigned int vmxclient_requestSetServerQueryLogin(uint64 serverConnectionHandlerID, uint64 clientDatabaseID,
                                                  const char* loginName, const char* loginPassword,
                                                  const char* returnCode) {
    CLIENTLIB_REQUIRE_LIBRARY(serverConnectionHandlerID);
    CLIENTLIB_REQUIRE_TEXT(loginName);
    CLIENTLIB_REQUIRE_TEXT(loginPassword);
    // Built before the lookup: nothing in it needs the handler, and an unknown
    // id drops it unsent.
    CommandBuilder command("clientsetserverquerylogin");
    command.addUInt64("cldbid", clientDatabaseID);
    command.add("client_login_name", loginName);
    command.add("client_login_password", loginPassword);
    CLIENTLIB_LOOKUP(serverConnectionHandlerID, handler);
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_privilegeKeyUse(uint64 serverConnectionHandlerID, const char* tokenKey,
                                       const char* returnCode) {
    CLIENTLIB_REQUIRE_LIBRARY(serverConnectionHandlerID);
    CLIENTLIB_REQUIRE_TEXT(tokenKey);
    CommandBuilder command("tokenuse");
    command.add("token", tokenKey);
    CLIENTLIB_LOOKUP(serverConnectionHandlerID, handler);
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_requestPrivilegeKeyAdd(uint64 serverConnectionHandlerID, int tokenType, uint64 tokenID1,
                                              uint64 tokenID2, const char* tokenDescription,
                                              const char* returnCode) {
    CLIENTLIB_REQUIRE_LIBRARY(serverConnectionHandlerID);
    CLIENTLIB_REQUIRE_TEXT(tokenDescription);
    CommandBuilder command("tokenadd");
    command.addUShort("tokentype", static_cast<uint16_t>(tokenType));
    command.addUInt64("tokenid1", tokenID1);
    command.addUInt64("tokenid2", tokenID2);
    command.add("tokendescription", tokenDescription);
    CLIENTLIB_LOOKUP(serverConnectionHandlerID, handler);
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_requestPrivilegeKeyDelete(uint64 serverConnectionHandlerID, const char* tokenKey,
                                                 const char* returnCode) {
    CLIENTLIB_REQUIRE_LIBRARY(serverConnectionHandlerID);
    CLIENTLIB_REQUIRE_TEXT(tokenKey);
    CommandBuilder command("tokendelete");
    command.add("token", tokenKey);
    CLIENTLIB_LOOKUP(serverConnectionHandlerID, handler);
    return sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_requestPrivilegeKeyList(uint64 serverConnectionHandlerID, const char* returnCode) {
    CLIENTLIB_REQUIRE_LIBRARY(serverConnectionHandlerID);
    const CommandBuilder command("tokenlist");
    CLIENTLIB_LOOKUP(serverConnectionHandlerID, handler);
    return sendRequest(*handler, command, returnCode);
}
