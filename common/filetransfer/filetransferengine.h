#pragma once
// What a server connection needs of the file transfer engine when the server
// answers a transfer request. The connection handler knows only this
// interface; the engine (FileManager) implements it.

#include <cstdint>
#include <string>

class FileTransferEngine {
public:
    virtual ~FileTransferEngine() = default;
    virtual uint32_t setTransferSeekPosition(uint16_t clientTransferID, uint64_t position) = 0;
    virtual uint32_t setTransferFileSize(uint16_t clientTransferID, uint64_t size) = 0;
    virtual uint32_t setServerTransferID(uint16_t clientTransferID, uint16_t serverTransferID) = 0;
    virtual uint32_t startTransfer(uint16_t clientTransferID, const std::string& key, const std::string& address,
                                   uint32_t port) = 0;
    virtual uint32_t stopTransfer(uint16_t clientTransferID, bool deleteFile, uint32_t stopCode) = 0;
};
