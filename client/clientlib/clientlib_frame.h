#pragma once
// What every public function shares: the library check, the handler lookup
// and the memory handed out to callers.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/clientlib/clientlib_private.h"
#include "client/clientlib/serverconnectionhandler.h"

class CommandBuilder;

namespace clientlib {

// Logs the one WARNING line of a call on an uninitialised library and
// returns 0x0709.
uint32_t reportNotInitialized(uint64_t serverConnectionHandlerID);

// A new zero-terminated copy from the allocator vmxclient_freeMemory uses;
// null when the allocation fails.
char* allocateText(const std::string& text);

// Writes a new copy to *out; 0, or 0x0602 for a null out-parameter. The text
// is only copied when the caller's operation succeeded.
uint32_t handOutText(const std::string& text, char** out);

// One block of count + 1 elements with a final 0.
template <typename T>
uint32_t handOutIdArray(const std::vector<T>& ids, T** out) {
    if (!out) return 0x0602;
    T* block = static_cast<T*>(std::malloc((ids.size() + 1) * sizeof(T)));
    if (!block) return 0x0001;
    if (!ids.empty()) std::memcpy(block, ids.data(), ids.size() * sizeof(T));
    block[ids.size()] = 0;
    *out = block;
    return 0;
}

// Ids of a caller's array up to its 0 entry (none for a null array).
template <typename T>
std::vector<T> readIdArray(const T* ids) {
    std::vector<T> out;
    if (!ids) return out;
    for (; *ids != 0; ++ids) out.push_back(*ids);
    return out;
}

// Names of a caller's path array up to its first empty text, joined by "/";
// each escaped unless `escaped` says they already are.
std::string joinChannelPath(const char* const* names, bool escaped);

// The send of a server request: refused below the connected state, the
// caller's return code attached.
uint32_t sendRequest(ServerConnectionHandler& handler, const CommandBuilder& command, const char* returnCode);

// Whole requests of the commonest shapes, frame included: a command of only
// its name, one with a single numeric key, and one with a single text key (a
// null text is refused with 0x0602).
uint32_t sendNamedRequest(uint64_t handlerID, const char* name, const char* returnCode);
uint32_t sendRequestWithID(uint64_t handlerID, const char* name, const char* key, uint64_t id,
                           const char* returnCode);
uint32_t sendRequestWithText(uint64_t handlerID, const char* name, const char* key, const char* text,
                             const char* returnCode);

}  // namespace clientlib

// Library check (0x0709 with its log line) and handler lookup (0x0707, no
// line); `handler` is a shared reference held until the function returns.
#define CLIENTLIB_REQUIRE_LIBRARY(handlerID)                                        \
    do {                                                                            \
        if (!smile) return clientlib::reportNotInitialized(handlerID);              \
    } while (0)

#define CLIENTLIB_LOOKUP(handlerID, handler)                                        \
    uint32_t handler##LookupError_ = 0;                                             \
    std::shared_ptr<ServerConnectionHandler> handler =                              \
        smile->getServerConnectionHandler((handlerID), handler##LookupError_);      \
    if (!handler) return handler##LookupError_

#define CLIENTLIB_FRAME(handlerID, handler)                                         \
    CLIENTLIB_REQUIRE_LIBRARY(handlerID);                                           \
    CLIENTLIB_LOOKUP(handlerID, handler)

// Texts the caller must give; a null one is refused rather than read.
#define CLIENTLIB_REQUIRE_TEXT(text)                                                \
    do {                                                                            \
        if (!(text)) return 0x0602u;                                                \
    } while (0)
