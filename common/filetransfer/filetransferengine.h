#pragma once
// What a server connection needs of the file transfer engine when the server
// answers a transfer request. The connection handler knows only this
// interface; the engine (FileManager) implements it.

#include <cstdint>
#include <string>
#include <utility>

class FileTransferEngine {
public:
    virtual ~FileTransferEngine() = default;
    virtual uint32_t setTransferSeekPosition(uint16_t clientTransferID, uint64_t position) = 0;
    virtual uint32_t setTransferFileSize(uint16_t clientTransferID, uint64_t size) = 0;
    virtual uint32_t setServerTransferID(uint16_t clientTransferID, uint16_t serverTransferID) = 0;
    virtual uint32_t startTransfer(uint16_t clientTransferID, const std::string& key, const std::string& address,
                                   uint32_t port) = 0;
    virtual uint32_t stopTransfer(uint16_t clientTransferID, bool deleteFile, uint32_t stopCode) = 0;
    // Whether the transfer has not ended yet (an ended one has had its last
    // report). An engine that cannot tell says yes.
    virtual bool hasUnfinishedTransfer(uint16_t /*clientTransferID*/) { return true; }
    // A connection's figures as pairs (received, sent): the current bytes per
    // second of its running transfers, and the bytes moved so far. An engine
    // without transfers answers zeros.
    virtual std::pair<uint64_t, uint64_t> getConnectionTransferStats(uint64_t /*handlerID*/, uint32_t& error) {
        error = 0;
        return {0, 0};
    }
    virtual std::pair<uint64_t, uint64_t> sumTransferStats(uint64_t /*handlerID*/, uint32_t& error) {
        error = 0;
        return {0, 0};
    }
};
