#pragma once
// Helpers shared by the notification handlers of ServerConnectionHandler:
// the file transfer engine they drive, the record walk, event raising, the
// clean-up after a leaving client and the log lines that stand for broken
// expectations about what the server sent.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "client/clientlib/include/vmxclient/vmxclient_callbacks.h"
#include "common/errorcodes.h"
#include "common/filetransfer/filetransferengine.h"
#include "common/parameter/parameterparser.h"

class PacketHandler;
class DecodeManager;

namespace notify {

// The decoding state of a client on the voice path, when one is attached:
// reset it (the client can no longer be heard), or ask whether its voice is
// being decoded. Without a decode manager nothing is decoded.
void resetClientDecoding(DecodeManager* decodeManager, uint64_t handlerId, uint16_t clientID);
bool isClientDecoding(DecodeManager* decodeManager, uint64_t handlerId, uint16_t clientID);

// The transfer notifications on a given engine. `packetHandler` gives the
// server's address when the notification names none; without one the
// transfer cannot start (reported). Return 0 or the first parser error.
uint32_t startUpload(ParameterParser& pp, FileTransferEngine& engine, PacketHandler* packetHandler, uint64_t handlerId,
                     const ExtraEventCallbackTable* events);
uint32_t startDownload(ParameterParser& pp, FileTransferEngine& engine, PacketHandler* packetHandler,
                       uint64_t handlerId, const ExtraEventCallbackTable* events);
uint32_t statusFileTransfer(ParameterParser& pp, FileTransferEngine& engine, uint64_t handlerId,
                            const ExtraEventCallbackTable* events);
// The server's error answer refused the start of a transfer: ended as if the
// server had ended it with that status (reported with the server's text and
// size 0, local file kept). A transfer that has ended meanwhile (halted by
// its owner) has had its report and gets none.
void refusedTransferStart(FileTransferEngine& engine, uint16_t clientTransferID, uint32_t error,
                          const std::string& message, uint64_t handlerId, const ExtraEventCallbackTable* events);

}  // namespace notify

// The slot `name` of a callback table that may be absent; null when either is.
#define VMX_EVENT_SLOT(name) (m_pEventCallbacks != nullptr ? m_pEventCallbacks->name : nullptr)
#define VMX_EXTRA_SLOT(name) (m_pExtraEventCallbacks != nullptr ? m_pExtraEventCallbacks->name : nullptr)

namespace notify {

// Log channel of the handler.
inline constexpr const char* kChannel = "SCHandler";

// A failed expectation about the server's data, logged in the assertion form
// with the caller's source path and line (the compilers' builtins as default
// arguments: std::source_location is missing from the clang the fuzzers are
// built with). These conditions come from the network, so they are reported
// at ERROR and processing goes on; they must never reach the process-ending
// assertion path.
void logBrokenExpectation(const char* condition, uint64_t handlerId, const char* file = __builtin_FILE(),
                          int line = __builtin_LINE());

// Whether a notification that changes the model may run: the connection must
// be far enough along for the model to exist, and the model must be there.
// 0, or ERROR_not_connected.
// A missing model is logged at the notification handler that asked, and the
// notification then ends there: going on, as if the model were there, would
// read and change a model that does not exist and end the process.
inline uint32_t modelReady(int32_t connectStatus, const void* model, uint64_t handlerId,
                           const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (connectStatus < STATUS_CONNECTION_ESTABLISHING) return ERROR_not_connected;
    if (model == nullptr) {
        logBrokenExpectation("m_pChanClients", handlerId, file, line);
        return ERROR_not_connected;
    }
    return 0;
}

// The records of a notification, first record first. A notification that
// holds nothing but its command name has no record.
class Records {
public:
    explicit Records(const ParameterParser& whole);
    bool empty() const { return m_empty; }
    // The next record's parser, nullptr after the last.
    ParameterParser* next();

private:
    ParameterPieces m_pieces;
    bool m_empty;
};

// Reads the fields of one record in order and keeps the first parser error.
// After an error every later read is skipped and yields an empty value, so a
// handler reads all of its fields, then checks error() once before raising:
// nothing is raised for a record that failed to parse.
class FieldReader {
public:
    explicit FieldReader(ParameterParser& rec) : m_rec(rec) {}
    std::string text(std::string_view key) { return read(key, &ParameterParser::getParamAsString); }
    uint64_t u64(std::string_view key) { return read(key, &ParameterParser::getParamAsUInt64); }
    uint32_t u32(std::string_view key) { return read(key, &ParameterParser::getParamAsUInt); }
    int32_t i32(std::string_view key) { return read(key, &ParameterParser::getParamAsInt); }
    uint16_t anyId(std::string_view key) { return read(key, &ParameterParser::getParamAsAnyID); }
    bool flag(std::string_view key) { return read(key, &ParameterParser::getParamAsBool); }
    bool has(std::string_view key) { return m_error == 0 && m_rec.hasParam(key, m_hint); }
    // The empty text when the key is absent.
    std::string optionalText(std::string_view key) { return has(key) ? text(key) : std::string(); }
    uint32_t error() const { return m_error; }

private:
    template <typename T>
    T read(std::string_view key, T (ParameterParser::*get)(std::string_view, uint64_t&)) {
        if (m_error != 0) return T{};
        T value = (m_rec.*get)(key, m_hint);
        m_error = m_rec.getErrorCode();
        return value;
    }

    ParameterParser& m_rec;
    uint64_t m_hint = 0;
    uint32_t m_error = 0;
};

// Calls an event slot when it is set.
template <typename Fn, typename... Args>
inline void raise(Fn fn, Args&&... args) {
    if (fn != nullptr) fn(std::forward<Args>(args)...);
}

// Null for an absent or empty text, as events with an optional identifier want.
inline const char* textOrNull(const std::string& text, bool present) {
    return (present && !text.empty()) ? text.c_str() : nullptr;
}

// Drops what the handler keeps about a client that leaves the view.
// A client shown as talking stops being so at once: the user sees it gone.
// Its streams still play out and end later; their counts move to
// `endedStreams`, so those ends are expected rather than broken counts.
// Client ids are reused by the server, so whatever is kept under the id
// would otherwise be attributed to the next client that gets it.
template <typename TalkMap, typename InfoCache, typename WhisperTimes, typename IdSet>
void forgetLeavingClient(uint16_t clientID, TalkMap& talkStatus, TalkMap& endedStreams, InfoCache& connectionInfo,
                         WhisperTimes& ignoredWhisperTimes, IdSet& allowedWhispers, uint64_t handlerId,
                         const EventCallbackTable* events) {
    auto talk = talkStatus.find(clientID);
    if (talk != talkStatus.end()) {
        const auto status = talk->second;
        talkStatus.erase(talk);
        if (status.m_TalkingNormally > 0 || status.m_Whispering > 0) {
            auto& ended = endedStreams[clientID];
            ended.m_TalkingNormally += status.m_TalkingNormally;
            ended.m_Whispering += status.m_Whispering;
        }
        auto slot = events != nullptr ? events->onTalkStatusChangeEvent : nullptr;
        if (status.m_TalkingNormally > 0) raise(slot, handlerId, static_cast<int>(STATUS_NOT_TALKING), 0, clientID);
        if (status.m_Whispering > 0) raise(slot, handlerId, static_cast<int>(STATUS_NOT_TALKING), 1, clientID);
    }
    connectionInfo.erase(clientID);
    ignoredWhisperTimes.erase(clientID);
    allowedWhispers.erase(clientID);
}

}  // namespace notify
