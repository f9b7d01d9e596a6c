// Reads of one connection's model: variables, ids and id lists. Each checks
// the library, finds the handler and forwards to its accessor; out-parameters
// are written only on success.

#include "client/clientlib/include/vmxclient/vmxclient.h"

#include "client/clientlib/clientlib_frame.h"
#include "client/clientlib/serverconnectionhandler_variablereads.h"
#include "common/errorcodes.h"

namespace {

template <typename Out, typename Value, typename Read>
uint32_t readNumber(uint64_t handlerID, Out* result, Read read) {
    CLIENTLIB_FRAME(handlerID, handler);
    if (!result) return ERROR_invalid_parameter;
    Value value{};
    if (uint32_t error = read(*handler, value)) return error;
    *result = static_cast<Out>(value);
    return ERROR_ok;
}

template <typename Read>
uint32_t readText(uint64_t handlerID, char** result, Read read) {
    CLIENTLIB_FRAME(handlerID, handler);
    if (!result) return ERROR_invalid_parameter;
    std::string value;
    if (uint32_t error = read(*handler, value)) return error;
    return clientlib::handOutText(value, result);
}

template <typename T, typename Read>
uint32_t readList(uint64_t handlerID, T** result, Read read) {
    CLIENTLIB_FRAME(handlerID, handler);
    if (!result) return ERROR_invalid_parameter;
    std::vector<T> ids;
    if (uint32_t error = read(*handler, ids)) return error;
    return clientlib::handOutIdArray<T>(ids, result);
}

using H = ServerConnectionHandler;

}  // namespace

unsigned int vmxclient_getClientSelfVariableAsInt(uint64 id, uint64 flag, int* result) {
    return readNumber<int, int32_t>(id, result, [&](H& h, int32_t& v) { return h.getClientSelfVariableAsInt(flag, v); });
}

unsigned int vmxclient_getClientSelfVariableAsString(uint64 id, uint64 flag, char** result) {
    return readText(id, result, [&](H& h, std::string& v) { return h.getClientSelfVariableAsString(flag, v); });
}

unsigned int vmxclient_getClientVariableAsInt(uint64 id, anyID clientID, uint64 flag, int* result) {
    return readNumber<int, int32_t>(id, result, [&](H& h, int32_t& v) {
        return h.readClientVariable(clientID, flag, v, schandlerreads::AsInt{});
    });
}

unsigned int vmxclient_getClientVariableAsUInt64(uint64 id, anyID clientID, uint64 flag, uint64* result) {
    return readNumber<uint64, uint64_t>(id, result, [&](H& h, uint64_t& v) {
        return h.readClientVariable(clientID, flag, v, schandlerreads::AsUInt64{});
    });
}

unsigned int vmxclient_getClientVariableAsString(uint64 id, anyID clientID, uint64 flag, char** result) {
    return readText(id, result, [&](H& h, std::string& v) {
        return h.readClientVariable(clientID, flag, v, schandlerreads::AsString{});
    });
}

unsigned int vmxclient_getChannelVariableAsInt(uint64 id, uint64 channelID, uint64 flag, int* result) {
    return readNumber<int, int32_t>(id, result, [&](H& h, int32_t& v) {
        return h.readChannelVariable(channelID, flag, v, schandlerreads::AsInt{});
    });
}

unsigned int vmxclient_getChannelVariableAsUInt64(uint64 id, uint64 channelID, uint64 flag, uint64* result) {
    return readNumber<uint64, uint64_t>(id, result, [&](H& h, uint64_t& v) {
        return h.readChannelVariable(channelID, flag, v, schandlerreads::AsUInt64{});
    });
}

unsigned int vmxclient_getChannelVariableAsString(uint64 id, uint64 channelID, uint64 flag, char** result) {
    return readText(id, result, [&](H& h, std::string& v) {
        return h.readChannelVariable(channelID, flag, v, schandlerreads::AsString{});
    });
}

unsigned int vmxclient_getServerVariableAsInt(uint64 id, uint64 flag, int* result) {
    return readNumber<int, int32_t>(id, result, [&](H& h, int32_t& v) {
        return h.readServerVariable(flag, v, schandlerreads::AsInt{});
    });
}

unsigned int vmxclient_getServerVariableAsUInt64(uint64 id, uint64 flag, uint64* result) {
    return readNumber<uint64, uint64_t>(id, result, [&](H& h, uint64_t& v) {
        return h.readServerVariable(flag, v, schandlerreads::AsUInt64{});
    });
}

unsigned int vmxclient_getServerVariableAsString(uint64 id, uint64 flag, char** result) {
    return readText(id, result, [&](H& h, std::string& v) {
        return h.readServerVariable(flag, v, schandlerreads::AsString{});
    });
}

unsigned int vmxclient_getConnectionVariableAsUInt64(uint64 id, anyID clientID, uint64 flag, uint64* result) {
    // The handler leaves 0 in the value on every error; the caller's
    // variable is written only on success all the same.
    return readNumber<uint64, uint64_t>(
        id, result, [&](H& h, uint64_t& v) { return h.getConnectionVariableAsUInt64(clientID, flag, v); });
}

unsigned int vmxclient_getConnectionVariableAsDouble(uint64 id, anyID clientID, uint64 flag, double* result) {
    return readNumber<double, double>(
        id, result, [&](H& h, double& v) { return h.getConnectionVariableAsDouble(clientID, flag, v); });
}

unsigned int vmxclient_getConnectionVariableAsString(uint64 id, anyID clientID, uint64 flag, char** result) {
    return readText(id, result,
                    [&](H& h, std::string& v) { return h.getConnectionVariableAsString(clientID, flag, v); });
}

unsigned int vmxclient_getServerConnectionVariableAsUInt64(uint64 id, uint64 flag, uint64* result) {
    return readNumber<uint64, uint64_t>(
        id, result, [&](H& h, uint64_t& v) { return h.getServerConnectionVariableAsUInt64(flag, v); });
}

unsigned int vmxclient_getServerConnectionVariableAsFloat(uint64 id, uint64 flag, float* result) {
    return readNumber<float, float>(id, result,
                                    [&](H& h, float& v) { return h.getServerConnectionVariableAsFloat(flag, v); });
}

unsigned int vmxclient_getServerLicenseType(uint64 id, int* licenseType, int* /*reserved*/) {
    CLIENTLIB_FRAME(id, handler);
    if (!licenseType) return ERROR_invalid_parameter;
    int32_t status = STATUS_DISCONNECTED;
    handler->getConnectionStatus(status);
    if (status < STATUS_CONNECTED) return ERROR_not_connected;
    return ERROR_not_implemented;
}

unsigned int vmxclient_getClientID(uint64 id, anyID* result) {
    return readNumber<anyID, uint16_t>(id, result, [&](H& h, uint16_t& v) {
        v = h.getClientID();
        return 0u;
    });
}

unsigned int vmxclient_getConnectionStatus(uint64 id, int* result) {
    return readNumber<int, int32_t>(id, result, [&](H& h, int32_t& v) { return h.getConnectionStatus(v); });
}

unsigned int vmxclient_cleanUpConnectionInfo(uint64 id, anyID clientID) {
    CLIENTLIB_FRAME(id, handler);
    return handler->cleanUpConnectionInfo(clientID);
}

unsigned int vmxclient_getChannelOfClient(uint64 id, anyID clientID, uint64* result) {
    return readNumber<uint64, uint64_t>(id, result,
                                        [&](H& h, uint64_t& v) { return h.getChannelOfClient(clientID, v); });
}

unsigned int vmxclient_getParentChannelOfChannel(uint64 id, uint64 channelID, uint64* result) {
    return readNumber<uint64, uint64_t>(
        id, result, [&](H& h, uint64_t& v) { return h.getParentChannelOfChannel(channelID, v); });
}

unsigned int vmxclient_getChannelEmptySecs(uint64 id, uint64 channelID, int* result) {
    return readNumber<int, uint32_t>(id, result,
                                     [&](H& h, uint32_t& v) { return h.getChannelEmptySecs(channelID, v); });
}

unsigned int vmxclient_getClientList(uint64 id, anyID** result) {
    return readList<uint16_t>(id, result, [&](H& h, std::vector<uint16_t>& v) { return h.getClientList(v); });
}

unsigned int vmxclient_getChannelList(uint64 id, uint64** result) {
    return readList<uint64_t>(id, reinterpret_cast<uint64_t**>(result),
                              [&](H& h, std::vector<uint64_t>& v) { return h.getChannelList(v); });
}

unsigned int vmxclient_getChannelClientList(uint64 id, uint64 channelID, anyID** result) {
    return readList<uint16_t>(id, result,
                              [&](H& h, std::vector<uint16_t>& v) { return h.getChannelClientList(channelID, v); });
}

unsigned int vmxclient_getChannelIDFromChannelNames(uint64 id, char** channelNameArray, uint64* result) {
    CLIENTLIB_REQUIRE_LIBRARY(id);
    const std::string path = clientlib::joinChannelPath(channelNameArray, false);
    CLIENTLIB_LOOKUP(id, handler);
    if (!result) return ERROR_invalid_parameter;
    uint64_t channelID = 0;
    if (uint32_t error = handler->getChannelIDFromChannelNames(path, channelID)) return error;
    *result = channelID;
    return ERROR_ok;
}
