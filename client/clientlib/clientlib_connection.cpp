// Logging, and starting and stopping connections.

#include "client/clientlib/include/vmxclient/vmxclient.h"

#include <sstream>

#include "client/clientlib/clientlib_constants.h"
#include "client/clientlib/clientlib_frame.h"
#include "client/clientlib/clientlib_identity.h"
#include "common/encryption/keymanager.h"
#include "common/errorcodes.h"
#include "common/log/log.h"

unsigned int vmxclient_logMessage(const char* logMessageText, unsigned int severity, const char* channel,
                                  uint64 logID) {
    if (severity > clientlibconstants::kHighestLogLevel) return ERROR_invalid_parameter;
    std::ostringstream text;
    if (logMessageText) text << logMessageText;
    logMessage(text.str(), static_cast<int>(severity), channel ? std::string(channel) : std::string(), logID);
    return ERROR_ok;
}

unsigned int vmxclient_startConnectionInternal(uint64 serverConnectionHandlerID, const char* identity,
                                               const char* ip, unsigned int port, const char* nickname,
                                               const char** defaultChannelArray, unsigned int escapedPath,
                                               const char* defaultChannelPassword, const char* serverPassword,
                                               const char* hardwareID, const char* metaData) {
    CLIENTLIB_REQUIRE_LIBRARY(serverConnectionHandlerID);
    const std::string defaultChannel = clientlib::joinChannelPath(defaultChannelArray, escapedPath != 0);
    CLIENTLIB_LOOKUP(serverConnectionHandlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(identity);
    CLIENTLIB_REQUIRE_TEXT(ip);
    CLIENTLIB_REQUIRE_TEXT(nickname);
    CLIENTLIB_REQUIRE_TEXT(defaultChannelPassword);
    CLIENTLIB_REQUIRE_TEXT(serverPassword);
    CLIENTLIB_REQUIRE_TEXT(hardwareID);
    // A port the UDP layer cannot address would otherwise wrap silently.
    if (port > clientlibconstants::kHighestPort) return ERROR_invalid_parameter;

    auto parsed = clientlib::parseIdentityText(identity);
    if (!parsed) return ERROR_could_not_validate_client_identity;
    if (!hasSecurityLevel(parsed->key->getPublicKey(), parsed->counter, clientlibconstants::kRequiredSecurityLevel)) {
        return ERROR_could_not_validate_client_identity;
    }
    return handler->startConnection(std::move(parsed->key), parsed->counter, ip, static_cast<uint16_t>(port),
                                    nickname, defaultChannel, defaultChannelPassword, serverPassword, hardwareID,
                                    metaData);
}

unsigned int vmxclient_startConnection(uint64 serverConnectionHandlerID, const char* identity, const char* ip,
                                       unsigned int port, const char* nickname, const char** defaultChannelArray,
                                       unsigned int escapedPath, const char* defaultChannelPassword,
                                       const char* serverPassword, const char* hardwareID) {
    return vmxclient_startConnectionInternal(serverConnectionHandlerID, identity, ip, port, nickname,
                                             defaultChannelArray, escapedPath, defaultChannelPassword,
                                             serverPassword, hardwareID, nullptr);
}

unsigned int vmxclient_startConnectionPlugin(uint64 serverConnectionHandlerID, const char* identity, const char* ip,
                                             unsigned int port, const char* nickname,
                                             const char** defaultChannelArray, const char* defaultChannelPassword,
                                             const char* serverPassword) {
    return vmxclient_startConnectionInternal(serverConnectionHandlerID, identity, ip, port, nickname,
                                             defaultChannelArray, 0, defaultChannelPassword, serverPassword, "",
                                             nullptr);
}

unsigned int vmxclient_stopConnection(uint64 serverConnectionHandlerID, const char* quitMessage) {
    CLIENTLIB_FRAME(serverConnectionHandlerID, handler);
    return handler->stopConnection(quitMessage ? std::string(quitMessage) : std::string());
}
