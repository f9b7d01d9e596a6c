// Staged edits of the virtual server, a channel and the own client, and the
// flushes that send them. Passwords are hashed on the way in, whichever
// setter stages them, so no password leaves in clear.

#include "client/clientlib/include/vmxclient/vmxclient.h"

#include <algorithm>
#include <initializer_list>

#include "client/clientlib/clientlib_constants.h"
#include "client/clientlib/clientlib_edits.h"
#include "client/clientlib/clientlib_frame.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/properties.h"
#include "common/stringhelp.h"

namespace clientlib {

namespace {

bool contains(std::initializer_list<uint64_t> list, uint64_t flag) {
    return std::find(list.begin(), list.end(), flag) != list.end();
}

}  // namespace

bool isEditableServerProperty(uint64_t flag) {
    return contains({1, 2, 5, 6, 11, 22, 23, 25, 26, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 40,
                     41, 42, 45, 46, 47, 49, 50, 58, 59, 60, 61, 62, 63, 64, 66, 67, 68, 75, 78, 79},
                    flag);
}

bool isEditableClientSelfProperty(uint64_t flag, bool textSetter) {
    if (textSetter && flag == client_badges) return true;
    return contains({1, 5, 6, 7, 10, 15, 38, 39, 41, 53, 55, 57}, flag);
}

bool isEditableChannelProperty(uint64_t flag, EditValueKind kind) {
    switch (kind) {
        case EditValueKind::Int:
            return contains({0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 13, 14, 16, 23, 24, 25, 28, 30}, flag);
        case EditValueKind::UInt64:
            return flag == channel_order;
        case EditValueKind::Text:
            return contains({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 17, 18, 19, 20, 21, 22, 23, 24, 25, 28,
                             30},
                            flag);
    }
    return false;
}

}  // namespace clientlib

using clientlib::EditValueKind;

namespace {

void warn(const char* text, uint64_t handlerID) {
    logMessage(text, LogLevel_WARNING, clientlibconstants::kLogChannel, handlerID);
}

// Stages a channel password: its hash, and the password flag that says
// whether there is one.
uint32_t stageChannelPassword(ServerConnectionHandler& handler, uint64_t channelID, const std::string& password) {
    if (uint32_t error =
            handler.setChannelVariableAsString(channelID, channel_password, handler.hashPassword(password))) {
        return error;
    }
    return handler.setChannelVariableAsInt(channelID, channel_flag_password, password.empty() ? 0 : 1);
}

}  // namespace

// ---- virtual server

unsigned int vmxclient_setServerVariableAsInt(uint64 id, uint64 serverID, uint64 flag, int value) {
    CLIENTLIB_REQUIRE_LIBRARY(id);
    if (!clientlib::isEditableServerProperty(flag)) {
        warn("Setting invalid Server flag", id);
        return ERROR_invalid_parameter;
    }
    CLIENTLIB_LOOKUP(id, handler);
    // A number staged as the server password is hashed like a text one. Sent
    // as its bare decimal text, it would become a password that no login
    // could ever match: logins send the password's hashed form, so the
    // server would be locked to every client.
    if (flag == virtualserver_password) {
        return handler->setServerVariableAsString(serverID, flag, handler->hashPassword(intToString(value)));
    }
    return handler->setServerVariableAsInt(serverID, flag, value);
}

unsigned int vmxclient_setServerVariableAsUInt64(uint64 id, uint64 serverID, uint64 flag, uint64 value) {
    CLIENTLIB_REQUIRE_LIBRARY(id);
    if (!clientlib::isEditableServerProperty(flag)) {
        warn("Setting invalid Server flag", id);
        return ERROR_invalid_parameter;
    }
    CLIENTLIB_LOOKUP(id, handler);
    // Hashed for the reason given in the int setter above.
    if (flag == virtualserver_password) {
        return handler->setServerVariableAsString(serverID, flag, handler->hashPassword(uint64ToString(value)));
    }
    return handler->setServerVariableAsUInt64(serverID, flag, value);
}

unsigned int vmxclient_setServerVariableAsString(uint64 id, uint64 serverID, uint64 flag, const char* value) {
    CLIENTLIB_REQUIRE_LIBRARY(id);
    if (!clientlib::isEditableServerProperty(flag)) {
        warn("Setting invalid Server flag", id);
        return ERROR_invalid_parameter;
    }
    CLIENTLIB_LOOKUP(id, handler);
    CLIENTLIB_REQUIRE_TEXT(value);
    if (flag == virtualserver_password) {
        return handler->setServerVariableAsString(serverID, flag, handler->hashPassword(value));
    }
    return handler->setServerVariableAsString(serverID, flag, value);
}

unsigned int vmxclient_flushServerUpdates(uint64 id, uint64 serverID, const char* returnCode) {
    CLIENTLIB_FRAME(id, handler);
    return handler->flushServerUpdates(serverID, returnCode);
}

// ---- own client

unsigned int vmxclient_setClientSelfVariableAsInt(uint64 id, uint64 flag, int value) {
    CLIENTLIB_FRAME(id, handler);
    if (!clientlib::isEditableClientSelfProperty(flag, false)) {
        warn("Setting invalid flag in setClientSelfVariableAsInt", id);
        return ERROR_invalid_parameter;
    }
    return handler->setClientSelfVariableAsInt(flag, value);
}

unsigned int vmxclient_setClientSelfVariableAsString(uint64 id, uint64 flag, const char* value) {
    CLIENTLIB_FRAME(id, handler);
    if (!clientlib::isEditableClientSelfProperty(flag, true)) {
        warn("Setting invalid flag in vmxclient_setClientSelfVariableAsString", id);
        return ERROR_invalid_parameter;
    }
    CLIENTLIB_REQUIRE_TEXT(value);
    return handler->setClientSelfVariableAsString(flag, value);
}

unsigned int vmxclient_flushClientSelfUpdates(uint64 id, const char* returnCode) {
    CLIENTLIB_FRAME(id, handler);
    return handler->flushClientSelfUpdates(returnCode);
}

// ---- channels

unsigned int vmxclient_setChannelVariableAsInt(uint64 id, uint64 channelID, uint64 flag, int value) {
    CLIENTLIB_REQUIRE_LIBRARY(id);
    if (!clientlib::isEditableChannelProperty(flag, EditValueKind::Int)) {
        warn("Setting invalid flag in setChannelVariableAsInt", id);
        return ERROR_invalid_parameter;
    }
    CLIENTLIB_LOOKUP(id, handler);
    if (flag == channel_password) {
        // A number is a password too: its decimal text is hashed, and the
        // channel then has a password.
        const std::string text = intToString(value);
        if (uint32_t error = handler->setChannelVariableAsString(channelID, flag, handler->hashPassword(text))) {
            return error;
        }
        return handler->setChannelVariableAsInt(channelID, channel_flag_password, 1);
    }
    return handler->setChannelVariableAsInt(channelID, flag, value);
}

unsigned int vmxclient_setChannelVariableAsUInt64(uint64 id, uint64 channelID, uint64 flag, uint64 value) {
    CLIENTLIB_REQUIRE_LIBRARY(id);
    if (!clientlib::isEditableChannelProperty(flag, EditValueKind::UInt64)) {
        warn("Setting invalid flag in setChannelVariableAsUInt64", id);
        return ERROR_invalid_parameter;
    }
    CLIENTLIB_LOOKUP(id, handler);
    return handler->setChannelVariableAsUInt64(channelID, flag, value);
}

unsigned int vmxclient_setChannelVariableAsString(uint64 id, uint64 channelID, uint64 flag, const char* value) {
    CLIENTLIB_REQUIRE_LIBRARY(id);
    if (!clientlib::isEditableChannelProperty(flag, EditValueKind::Text)) {
        warn("Setting invalid flag in vmxclient_setChannelVariableAsString", id);
        return ERROR_invalid_parameter;
    }
    CLIENTLIB_LOOKUP(id, handler);
    CLIENTLIB_REQUIRE_TEXT(value);
    if (flag == channel_password) return stageChannelPassword(*handler, channelID, value);
    return handler->setChannelVariableAsString(channelID, flag, value);
}

unsigned int vmxclient_flushChannelUpdates(uint64 id, uint64 channelID, const char* returnCode) {
    CLIENTLIB_FRAME(id, handler);
    return handler->flushChannelUpdates(channelID, returnCode);
}

unsigned int vmxclient_flushChannelCreation(uint64 id, uint64 channelParentID, const char* returnCode) {
    CLIENTLIB_FRAME(id, handler);
    return handler->flushChannelCreation(channelParentID, returnCode, false);
}

unsigned int vmxclient_requestCreatePrivateChannel(uint64 id, uint64 channelParentID, const char* returnCode) {
    CLIENTLIB_FRAME(id, handler);
    return handler->flushChannelCreation(channelParentID, returnCode, true);
}
