// Functions outside every frame, the frame helpers, and the library's
// lifecycle, handlers and identities.

#include "client/clientlib/include/vmxclient/vmxclient.h"

#include "client/clientlib/clientlib_constants.h"
#include "client/clientlib/clientlib_frame.h"
#include "client/clientlib/clientlib_identity.h"
#include "common/bbcode.h"
#include "common/commandtext.h"
#include "common/common_crypt_functions.h"
#include "common/cryptosetup.h"
#include "common/encryption/keymanager.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/parameter/commandbuilder.h"
#include "common/version.h"

namespace clientlib {

uint32_t reportNotInitialized(uint64_t serverConnectionHandlerID) {
    logMessage(clientlibconstants::kNotInitializedMessage, LogLevel_WARNING, clientlibconstants::kLogChannel,
               serverConnectionHandlerID);
    return ERROR_client_library_not_initialized;
}

char* allocateText(const std::string& text) {
    char* block = static_cast<char*>(std::malloc(text.size() + 1));
    if (!block) return nullptr;
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    return block;
}

uint32_t handOutText(const std::string& text, char** out) {
    if (!out) return ERROR_invalid_parameter;
    char* block = allocateText(text);
    if (!block) return ERROR_undefined_error;
    *out = block;
    return ERROR_ok;
}

std::string joinChannelPath(const char* const* names, bool escaped) {
    std::string path;
    if (!names) return path;
    for (size_t i = 0; names[i] && names[i][0] != '\0'; ++i) {
        if (i != 0) path += '/';
        path += escaped ? std::string(names[i]) : escapeCommandText(names[i]);
    }
    return path;
}

uint32_t sendRequest(ServerConnectionHandler& handler, const CommandBuilder& command, const char* returnCode) {
    return handler.sendCommand(command, returnCode, nullptr, false, false);
}

uint32_t sendNamedRequest(uint64_t handlerID, const char* name, const char* returnCode) {
    CLIENTLIB_FRAME(handlerID, handler);
    return sendRequest(*handler, CommandBuilder(name), returnCode);
}

uint32_t sendRequestWithID(uint64_t handlerID, const char* name, const char* key, uint64_t id,
                           const char* returnCode) {
    CLIENTLIB_FRAME(handlerID, handler);
    CommandBuilder command(name);
    command.addUInt64(key, id);
    return sendRequest(*handler, command, returnCode);
}

uint32_t sendRequestWithText(uint64_t handlerID, const char* name, const char* key, const char* text,
                             const char* returnCode) {
    CLIENTLIB_FRAME(handlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(text);
    CommandBuilder command(name);
    command.add(key, text);
    return sendRequest(*handler, command, returnCode);
}

}  // namespace clientlib

using clientlib::handOutText;

// ---- outside every frame

unsigned int vmxclient_freeMemory(void* pointer) {
    std::free(pointer);
    return ERROR_ok;
}

unsigned int vmxclient_getClientLibVersion(char** result) {
    // Works without the library object: the text is the same either way.
    return handOutText(smile ? smile->getVersionString() : buildLibraryVersionString(), result);
}

unsigned int vmxclient_getClientLibVersionNumber(uint64* result) {
    if (!result) return ERROR_invalid_parameter;
    *result = getClientLibBuildNumber();
    return ERROR_ok;
}

unsigned int vmxclient_getErrorMessage(unsigned int errorCode, char** error) {
    return handOutText(errorCodeToMessage(errorCode), error);
}

unsigned int vmxclient_unescapeCommandText(const char* text, char** result) {
    CLIENTLIB_REQUIRE_TEXT(text);
    return handOutText(unescapeCommandText(std::string_view(text)), result);
}

unsigned int vmxclient_bbcodeTagsToHtml(const char* text, char** result) {
    CLIENTLIB_REQUIRE_TEXT(text);
    return handOutText(convertBBCodeTags(text), result);
}

unsigned int vmxclient_bbcodeListsToHtml(const char* text, char** result) {
    CLIENTLIB_REQUIRE_TEXT(text);
    return handOutText(convertBBCodeLists(text), result);
}

unsigned int vmxclient_bbcodeToHtmlExtended(const char* text, char** result) {
    CLIENTLIB_REQUIRE_TEXT(text);
    return handOutText(convertBBCodeExtended(text), result);
}

unsigned int vmxclient_uniqueIdentifierToFileName(const char* uniqueIdentifier, char** result) {
    CLIENTLIB_REQUIRE_TEXT(uniqueIdentifier);
    uint32_t error = 0;
    std::string name = uniqueIdToFileName(uniqueIdentifier, error);
    if (error != 0) return error;
    return handOutText(name, result);
}

unsigned int vmxclient_identityStringToUniqueIdentifier(const char* identityString, char** result) {
    CLIENTLIB_REQUIRE_TEXT(identityString);
    // Documented to work without the library object: the digests and the key
    // import need the crypto set-up, which is made here when the library has
    // not made it yet (it is idempotent).
    registerCryptoFacilities();
    auto parsed = clientlib::parseIdentityText(identityString);
    if (!parsed) return ERROR_could_not_validate_client_identity;
    return handOutText(sha1Base64(parsed->key->getPublicKey()), result);
}

// ---- lifecycle

unsigned int vmxclient_initClientLib(const struct EventCallbackTable* functionPointers,
                                     const struct ExtraEventCallbackTable* extraFunctionPointers,
                                     unsigned int usedLogTypes, const char* logFileFolder,
                                     const char* resourcesFolder) {
    if (smile) return ERROR_ok;
    smile = new ClientLibPrivate(functionPointers, extraFunctionPointers, usedLogTypes, logFileFolder,
                                 resourcesFolder);
    return ERROR_ok;
}

unsigned int vmxclient_destroyClientLib(void) {
    if (smile) {
        // Public functions called from threads the teardown is still
        // stopping see the object until it is gone.
        delete smile;
    }
    smile = nullptr;
    return ERROR_ok;
}

unsigned int vmxclient_setExtraCallbacks(const struct PrivateChannelCallbackTable* callbacks) {
    CLIENTLIB_REQUIRE_LIBRARY(0);
    if (!callbacks) return ERROR_invalid_parameter;
    smile->setExtraCallbacks(callbacks);
    return ERROR_ok;
}

unsigned int vmxclient_spawnNewServerConnectionHandler(unsigned int port, uint64* result) {
    CLIENTLIB_REQUIRE_LIBRARY(0);
    if (!result || port > clientlibconstants::kHighestPort) return ERROR_invalid_parameter;
    const uint64_t id = smile->takeNextServerConnectionHandlerID();
    uint32_t error = 0;
    // Built without the library lock: the constructor binds the socket.
    auto handler = smile->createServerConnectionHandler(id, port, error);
    if (error != 0 || !handler) {
        if (handler) handler->destroy();
        return error != 0 ? error : ERROR_undefined_error;
    }
    smile->insertServerConnectionHandler(id, std::move(handler));
    *result = id;
    return ERROR_ok;
}

unsigned int vmxclient_destroyServerConnectionHandler(uint64 serverConnectionHandlerID) {
    CLIENTLIB_REQUIRE_LIBRARY(serverConnectionHandlerID);
    auto handler = smile->removeServerConnectionHandler(serverConnectionHandlerID);
    if (!handler) return ERROR_invalid_server_connection_handler_id;
    // Dropped outside the lock; a call still inside the handler keeps it
    // alive until that call returns, and its teardown closes its devices.
    // Nothing more happens here: this may run inside one of the handler's
    // own callbacks, with its locks held, where closing devices would take
    // the sound locks in the wrong order.
    handler.reset();
    return ERROR_ok;
}

unsigned int vmxclient_getServerConnectionHandlerList(uint64** result) {
    CLIENTLIB_REQUIRE_LIBRARY(0);
    return clientlib::handOutIdArray<uint64_t>(smile->getServerConnectionHandlerIDs(),
                                               reinterpret_cast<uint64_t**>(result));
}

// ---- identities

unsigned int vmxclient_createIdentity(char** result) {
    // The key pair needs the library's random source; without the library
    // the call gets the frame's answer instead of touching it.
    CLIENTLIB_REQUIRE_LIBRARY(0);
    if (!result) return ERROR_invalid_parameter;
    RandomNumber* random = smile->getRandomNumber();
    if (!random) return ERROR_undefined_error;
    auto key = KeyManager::createKeyPair(*random);
    if (!key) return ERROR_undefined_error;
    const uint64_t counter =
        improveIdentitySecurityLevel(key->getPublicKey(), 0, clientlibconstants::kRequiredSecurityLevel);
    return handOutText(clientlib::buildIdentityText(key->getIdentityKey(), counter), result);
}

unsigned int vmxclient_improveIdentitySecurityLevel(const char* identity, unsigned int level, char** result) {
    CLIENTLIB_REQUIRE_LIBRARY(0);
    CLIENTLIB_REQUIRE_TEXT(identity);
    if (!result) return ERROR_invalid_parameter;
    auto parsed = clientlib::parseIdentityText(identity);
    if (!parsed) return ERROR_could_not_validate_client_identity;
    const int32_t wanted = level > 128 ? 128 : static_cast<int32_t>(level);
    const uint64_t counter = improveIdentitySecurityLevel(parsed->key->getPublicKey(), parsed->counter, wanted);
    return handOutText(clientlib::buildIdentityText(parsed->keyText, counter), result);
}

unsigned int vmxclient_getIdentitySecurityLevel(const char* identity, unsigned int* result) {
    CLIENTLIB_REQUIRE_LIBRARY(0);
    CLIENTLIB_REQUIRE_TEXT(identity);
    if (!result) return ERROR_invalid_parameter;
    auto parsed = clientlib::parseIdentityText(identity);
    if (!parsed) return ERROR_could_not_validate_client_identity;
    *result = static_cast<unsigned int>(getSecurityLevel(parsed->key->getPublicKey(), parsed->counter));
    return ERROR_ok;
}

unsigned int vmxclient_stopIdentityImprovement(void) {
    abortSecurityLevelSearch();
    return ERROR_ok;
}
