// The server's answers to file transfers, file listings, plug-in commands,
// private-chat typing and offline messages. Only the transfer start and
// status notifications act (on the file transfer engine); the others are
// read and reported. None of them takes a lock of the handler or touches its
// model.

#include <memory>
#include <string>

#include "client/clientlib/serverconnectionhandler.h"
#include "client/clientlib/serverconnectionhandler_notify.h"
#include "common/connection.h"
#include "common/errorcodes.h"
#include "common/packethandler.h"

using notify::raise;

namespace {

// Address text meaning "the voice server's own address".
constexpr const char* kAnyAddress = "0.0.0.0";

// What a transfer start notification carries in common for both directions.
struct TransferStart {
    uint16_t clientTransferID = 0;
    uint16_t serverTransferID = 0;
    std::string key;
    uint32_t port = 0;
    std::string address = kAnyAddress;
};

uint32_t readTransferStart(ParameterParser& pp, uint64_t& h, TransferStart& t) {
    t.clientTransferID = pp.getParamAsAnyID("clientftfid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    t.serverTransferID = pp.getParamAsAnyID("serverftfid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    t.key = pp.getParamAsString("ftkey", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    t.port = pp.getParamAsUInt("port", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    if (pp.hasParam("ip", h)) {
        t.address = pp.getParamAsString("ip", h);
        if (pp.getErrorCode()) return pp.getErrorCode();
        // A server with several addresses lists them; the first is used.
        const size_t comma = t.address.find(',');
        if (!t.address.empty() && comma != std::string::npos) t.address.resize(comma);
        // An empty value ("ip=", or a list starting with a comma) names no
        // address; taken as one, the transfer failed with "could not open file
        // transfer connection". It means the same as no value: the server's own.
        if (t.address.empty()) t.address = kAnyAddress;
    }
    return 0;
}

}  // namespace

namespace {

void reportTransferStatus(const ExtraEventCallbackTable* events, uint16_t clientTransferID, uint32_t code,
                          uint64_t handlerId) {
    if (events) {
        raise(events->onFileTransferStatusEvent, clientTransferID, code, errorCodeToMessage(code).c_str(),
              static_cast<uint64_t>(0), handlerId);
    }
}

// Shared tail of both start notifications: resolve the address and start.
void startTransferAt(FileTransferEngine& engine, PacketHandler* packetHandler, TransferStart& t, uint64_t handlerId,
                     const ExtraEventCallbackTable* events) {
    if (t.address == kAnyAddress) {
        std::shared_ptr<Connection> connection =
            packetHandler ? packetHandler->getConnection(PacketHandler::SERVER_CONNECTION_KEY) : nullptr;
        if (!connection) {
            reportTransferStatus(events, t.clientTransferID, ERROR_could_not_open_file_transfer_connection, handlerId);
            return;
        }
        t.address = connection->getPeerAddressText();
    }
    const uint32_t err = engine.startTransfer(t.clientTransferID, t.key, t.address, t.port);
    // A transfer that is gone already was ended by its owner; nobody waits
    // for a report about it.
    if (err != 0 && err != ERROR_invalid_file_transfer_id)
        reportTransferStatus(events, t.clientTransferID, err, handlerId);
}

}  // namespace

uint32_t notify::startUpload(ParameterParser& pp, FileTransferEngine& engine, PacketHandler* packetHandler,
                             uint64_t handlerId, const ExtraEventCallbackTable* events) {
    TransferStart t;
    uint64_t h = 0;
    if (uint32_t err = readTransferStart(pp, h, t)) return err;
    const uint64_t seekPosition = pp.getParamAsUInt64("seekpos", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    if (uint32_t err = engine.setTransferSeekPosition(t.clientTransferID, seekPosition)) {
        // The transfer stays as it was: neither server id nor start.
        reportTransferStatus(events, t.clientTransferID, err, handlerId);
        return 0;
    }
    engine.setServerTransferID(t.clientTransferID, t.serverTransferID);
    startTransferAt(engine, packetHandler, t, handlerId, events);
    return 0;
}

uint32_t notify::startDownload(ParameterParser& pp, FileTransferEngine& engine, PacketHandler* packetHandler,
                               uint64_t handlerId, const ExtraEventCallbackTable* events) {
    TransferStart t;
    uint64_t h = 0;
    if (uint32_t err = readTransferStart(pp, h, t)) return err;
    const uint64_t size = pp.getParamAsUInt64("size", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    engine.setTransferFileSize(t.clientTransferID, size);
    engine.setServerTransferID(t.clientTransferID, t.serverTransferID);
    startTransferAt(engine, packetHandler, t, handlerId, events);
    return 0;
}

namespace {

// The server has ended the transfer (or refused its start): reported with
// the server's status, then the local side follows without a further report
// and keeps its file.
void endTransferAsServerSays(FileTransferEngine& engine, uint16_t clientTransferID, uint32_t status,
                             const std::string& msg, uint64_t size, uint64_t handlerId,
                             const ExtraEventCallbackTable* events) {
    if (events) raise(events->onFileTransferStatusEvent, clientTransferID, status, msg.c_str(), size, handlerId);
    engine.stopTransfer(clientTransferID, false, 0);
}

}  // namespace

uint32_t notify::statusFileTransfer(ParameterParser& pp, FileTransferEngine& engine, uint64_t handlerId,
                                    const ExtraEventCallbackTable* events) {
    uint64_t h = 0;
    const uint16_t clientTransferID = pp.getParamAsAnyID("clientftfid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    const uint32_t status = pp.getParamAsUInt("status", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    const std::string msg = pp.getParamAsString("msg", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    const uint64_t size = pp.getParamAsUInt64("size", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    endTransferAsServerSays(engine, clientTransferID, status, msg, size, handlerId, events);
    return 0;
}

void notify::refusedTransferStart(FileTransferEngine& engine, uint16_t clientTransferID, uint32_t error,
                                  const std::string& message, uint64_t handlerId,
                                  const ExtraEventCallbackTable* events) {
    if (!engine.hasUnfinishedTransfer(clientTransferID)) return;
    endTransferAsServerSays(engine, clientTransferID, error, message, 0, handlerId, events);
}

uint32_t ServerConnectionHandler::processStartUpload(ParameterParser& pp) {
    // A library without a file transfer engine cannot take part in a transfer.
    if (m_pFileManager == nullptr) return ERROR_undefined_error;
    return notify::startUpload(pp, *m_pFileManager, m_pPacketHandler.get(), m_serverConnectionHandlerID,
                               m_pExtraEventCallbacks);
}

uint32_t ServerConnectionHandler::processStartDownload(ParameterParser& pp) {
    // A library without a file transfer engine cannot take part in a transfer.
    if (m_pFileManager == nullptr) return ERROR_undefined_error;
    return notify::startDownload(pp, *m_pFileManager, m_pPacketHandler.get(), m_serverConnectionHandlerID,
                                 m_pExtraEventCallbacks);
}

uint32_t ServerConnectionHandler::processStatusFileTransfer(ParameterParser& pp) {
    // A library without a file transfer engine cannot take part in a transfer.
    if (m_pFileManager == nullptr) return ERROR_undefined_error;
    return notify::statusFileTransfer(pp, *m_pFileManager, m_serverConnectionHandlerID, m_pExtraEventCallbacks);
}

uint32_t ServerConnectionHandler::processFileList(ParameterParser& pp) {
    notify::Records records(pp);
    ParameterParser* first = records.next();
    if (first == nullptr) return ERROR_parameter_not_found;
    uint64_t h = 0;
    const uint64_t cid = first->getParamAsUInt64("cid", h);
    if (first->getErrorCode()) return first->getErrorCode();
    const std::string path = first->getParamAsString("path", h);
    if (first->getErrorCode()) return first->getErrorCode();
    std::string returnCode;
    uint64_t rh = 0;
    if (first->hasParam("return_code", rh)) {
        returnCode = first->getParamAsString("return_code", rh);
        if (first->getErrorCode()) return first->getErrorCode();
    }
    for (ParameterParser* rec = first; rec != nullptr; rec = records.next()) {
        uint64_t eh = 0;
        const std::string name = rec->getParamAsString("name", eh);
        if (rec->getErrorCode()) return rec->getErrorCode();
        const uint64_t size = rec->getParamAsUInt64("size", eh);
        if (rec->getErrorCode()) return rec->getErrorCode();
        const uint64_t datetime = rec->getParamAsUInt64("datetime", eh);
        if (rec->getErrorCode()) return rec->getErrorCode();
        const int32_t type = rec->getParamAsInt("type", eh);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint64_t incomplete = 0;
        if (rec->hasParam("incompletesize", eh)) {
            incomplete = rec->getParamAsUInt64("incompletesize", eh);
            if (rec->getErrorCode()) return rec->getErrorCode();
        }
        raise(VMX_EXTRA_SLOT(onFileListEvent), m_serverConnectionHandlerID, cid, path.c_str(), name.c_str(), size,
              datetime, static_cast<int>(static_cast<uint8_t>(type)), incomplete, returnCode.c_str());
    }
    return 0;
}

uint32_t ServerConnectionHandler::processFileListFinished(ParameterParser& pp) {
    uint64_t h = 0;
    const uint64_t cid = pp.getParamAsUInt64("cid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    const std::string path = pp.getParamAsString("path", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    raise(VMX_EXTRA_SLOT(onFileListFinishedEvent), m_serverConnectionHandlerID, cid, path.c_str());
    return 0;
}

uint32_t ServerConnectionHandler::processFileInfo(ParameterParser& pp) {
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        uint64_t h = 0;
        const uint64_t cid = rec->getParamAsUInt64("cid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        const std::string name = rec->getParamAsString("name", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        const uint64_t size = rec->getParamAsUInt64("size", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        const uint64_t datetime = rec->getParamAsUInt64("datetime", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        raise(VMX_EXTRA_SLOT(onFileInfoEvent), m_serverConnectionHandlerID, cid, name.c_str(), size, datetime);
    }
    return 0;
}

uint32_t ServerConnectionHandler::processPluginCmd(ParameterParser& pp) {
    uint64_t h = 0;
    const std::string name = pp.getParamAsString("name", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    const std::string data = pp.getParamAsString("data", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    raise(VMX_EXTRA_SLOT(onPluginCommandEvent), m_serverConnectionHandlerID, name.c_str(), data.c_str());
    return 0;
}

uint32_t ServerConnectionHandler::processClientChatComposing(ParameterParser& pp) {
    uint64_t h = 0;
    const uint16_t clid = pp.getParamAsAnyID("clid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    const bool hasUid = pp.hasParam("cluid", h);
    const std::string uid = hasUid ? pp.getParamAsString("cluid", h) : std::string();
    if (pp.getErrorCode()) return pp.getErrorCode();
    raise(VMX_EXTRA_SLOT(onClientChatComposingEvent), m_serverConnectionHandlerID, clid,
          notify::textOrNull(uid, hasUid));
    return 0;
}

uint32_t ServerConnectionHandler::processMessage(ParameterParser& pp) {
    uint64_t h = 0;
    const uint64_t id = pp.getParamAsUInt64("msgid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    const std::string uid = pp.getParamAsString("cluid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    const std::string subject = pp.getParamAsString("subject", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    const std::string message = pp.getParamAsString("message", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    const uint64_t timestamp = pp.getParamAsUInt64("timestamp", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    raise(VMX_EXTRA_SLOT(onMessageGetEvent), m_serverConnectionHandlerID, id, uid.c_str(), subject.c_str(),
          message.c_str(), timestamp);
    return 0;
}

uint32_t ServerConnectionHandler::processMessageList(ParameterParser& pp) {
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        uint64_t h = 0;
        const uint64_t id = rec->getParamAsUInt64("msgid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        const std::string uid = rec->getParamAsString("cluid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        const std::string subject = rec->getParamAsString("subject", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        const uint64_t timestamp = rec->getParamAsUInt64("timestamp", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        const int32_t read = rec->getParamAsInt("flag_read", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        raise(VMX_EXTRA_SLOT(onMessageListEvent), m_serverConnectionHandlerID, id, uid.c_str(), subject.c_str(),
              timestamp, read);
    }
    return 0;
}
