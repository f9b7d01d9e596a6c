// The public file-transfer functions: status of local transfers, starting
// and halting them, and the requests about a channel's files.

#include "client/clientlib/include/vmxclient/vmxclient_filetransfer.h"

#include "client/clientlib/clientlib_constants.h"
#include "client/clientlib/clientlib_frame.h"
#include "common/errorcodes.h"
#include "common/filetransfer/filemanager.h"
#include "common/log/log.h"
#include "common/parameter/commandbuilder.h"

namespace {

// The library object's file manager, or null (after the guard's log line)
// when the library has none.
FileManager* engine(uint64_t handlerID) {
    FileManager* manager = smile->fileManager();
    if (manager == nullptr) {
        logMessage("FileTransfers are disabled in this build, yet filetransfer functions were called",
                   LogLevel_WARNING, clientlibconstants::kLogChannel, handlerID);
    }
    return manager;
}

#define FILETRANSFER_GUARD(handlerID, manager)                  \
    CLIENTLIB_REQUIRE_LIBRARY(handlerID);                       \
    FileManager* manager = engine(handlerID);                   \
    if (manager == nullptr) return ERROR_not_implemented

// The wire form of a channel password; an empty one stays empty (bare key).
std::string wirePassword(const ServerConnectionHandler& handler, const char* password) {
    const std::string text = password != nullptr ? password : "";
    return text.empty() ? std::string() : handler.hashPassword(text);
}

// "a/b/c.txt" -> folder part "a/b/" and name part "c.txt".
void splitRemotePath(const std::string& remote, std::string& folder, std::string& name) {
    const size_t slash = remote.rfind('/');
    if (slash == std::string::npos) {
        folder.clear();
        name = remote;
    } else {
        folder = remote.substr(0, slash + 1);
        name = remote.substr(slash + 1);
    }
}

// The requests about a channel's files all open with the channel and its
// password.
void addChannel(CommandBuilder& command, const ServerConnectionHandler& handler, uint64_t channelID,
                const char* channelPW) {
    command.addUInt64("cid", channelID);
    command.add("cpw", wirePassword(handler, channelPW));
}

// A transfer whose start command could not be sent (no connection, an
// unknown handler) ends at once, without a status: the caller was told it
// failed. Kept registered, it held its file "in use" (a retried download
// was refused with 0x080a), a minute later reported a connection time-out
// for an id its caller had already given up, and the empty partial file of
// an overwrite was later read as a mark to replace the user's file. A fresh
// download's partial file goes with it; a resumed one keeps the bytes it
// already had.
uint32_t abandonStart(FileManager& manager, anyID id, bool removePartialFile, uint32_t error) {
    manager.stopTransfer(id, removePartialFile, 0);
    return error;
}

template <typename T, typename Get>
uint32_t numberQuery(T* result, Get get) {
    FILETRANSFER_GUARD(0, manager);
    CLIENTLIB_REQUIRE_TEXT(result);
    uint32_t error = 0;
    const T value = get(*manager, error);
    *result = error == 0 ? value : T(0);
    return error;
}

template <typename Get>
uint32_t textQuery(char** result, Get get) {
    FILETRANSFER_GUARD(0, manager);
    CLIENTLIB_REQUIRE_TEXT(result);
    uint32_t error = 0;
    const std::string value = get(*manager, error);
    if (error != 0) return error;
    return clientlib::handOutText(value, result);
}

}  // namespace

extern "C" {

unsigned int vmxclient_getTransferFileName(anyID id, char** result) {
    return textQuery(result, [id](FileManager& m, uint32_t& e) { return m.getTransferFileName(id, e); });
}

unsigned int vmxclient_getTransferFilePath(anyID id, char** result) {
    return textQuery(result, [id](FileManager& m, uint32_t& e) { return m.getTransferFilePath(id, e); });
}

unsigned int vmxclient_getTransferFileSize(anyID id, uint64* result) {
    return numberQuery<uint64>(result,
                               [id](FileManager& m, uint32_t& e) { return m.getTransferFileSize(id, e); });
}

unsigned int vmxclient_getTransferFileSizeDone(anyID id, uint64* result) {
    return numberQuery<uint64>(result,
                               [id](FileManager& m, uint32_t& e) { return m.getTransferSeekPosition(id, e); });
}

unsigned int vmxclient_isTransferSender(anyID id, int* result) {
    return numberQuery<int>(result,
                            [id](FileManager& m, uint32_t& e) { return m.isTransferSender(id, e) ? 1 : 0; });
}

unsigned int vmxclient_getTransferStatus(anyID id, int* result) {
    return numberQuery<int>(result,
                            [id](FileManager& m, uint32_t& e) { return int(m.getTransferStatus(id, e)); });
}

unsigned int vmxclient_getCurrentTransferSpeed(anyID id, float* result) {
    return numberQuery<float>(result,
                              [id](FileManager& m, uint32_t& e) { return m.getTransferCurrentSpeed(id, e); });
}

unsigned int vmxclient_getAverageTransferSpeed(anyID id, float* result) {
    return numberQuery<float>(result,
                              [id](FileManager& m, uint32_t& e) { return m.getTransferAverageSpeed(id, e); });
}

unsigned int vmxclient_getTransferRunTime(anyID id, uint64* result) {
    return numberQuery<uint64>(result,
                               [id](FileManager& m, uint32_t& e) { return m.getTransferRunTime(id, e); });
}

unsigned int vmxclient_sendFile(uint64 handlerID, uint64 channelID, const char* channelPW, const char* file,
                                int overwrite, int resume, const char* sourceDirectory, anyID* result,
                                const char* returnCode) {
    FILETRANSFER_GUARD(handlerID, manager);
    CLIENTLIB_REQUIRE_TEXT(file);
    CLIENTLIB_REQUIRE_TEXT(sourceDirectory);
    CLIENTLIB_REQUIRE_TEXT(result);
    std::string folder, name;
    splitRemotePath(file, folder, name);
    uint32_t error = 0;
    const anyID id = manager->sendFile(sourceDirectory, name, handlerID, error, folder);
    *result = id;
    if (error != 0) return error;
    const uint64_t size = manager->getTransferFileSize(id, error);
    if (error != 0) return abandonStart(*manager, id, false, error);
    uint32_t lookupError = 0;
    std::shared_ptr<ServerConnectionHandler> handler = smile->getServerConnectionHandler(handlerID, lookupError);
    if (!handler) return abandonStart(*manager, id, false, lookupError);
    CommandBuilder command("ftinitupload");
    command.addUShort("clientftfid", id);
    command.add("name", file);
    command.addUInt64("size", size);
    command.addUInt64("cid", channelID);
    command.add("cpw", wirePassword(*handler, channelPW));
    command.addUShort("overwrite", uint16_t(overwrite));
    command.addUShort("resume", uint16_t(resume));
    const uint32_t sent = handler->sendTransferStart(command, returnCode, id);
    return sent != 0 ? abandonStart(*manager, id, false, sent) : 0;
}

unsigned int vmxclient_requestFile(uint64 handlerID, uint64 channelID, const char* channelPW, const char* file,
                                   int overwrite, int resume, const char* destinationDirectory, anyID* result,
                                   const char* returnCode) {
    FILETRANSFER_GUARD(handlerID, manager);
    CLIENTLIB_REQUIRE_TEXT(file);
    CLIENTLIB_REQUIRE_TEXT(destinationDirectory);
    CLIENTLIB_REQUIRE_TEXT(result);
    std::string folder, name;
    splitRemotePath(file, folder, name);
    uint32_t error = 0;
    const anyID id =
        manager->requestFile(destinationDirectory, name, handlerID, overwrite != 0, resume != 0, error, folder);
    *result = id;
    if (error != 0) return error;
    const bool removePartialFile = resume == 0;
    const uint64_t seekpos = manager->getTransferSeekPosition(id, error);
    if (error != 0) return abandonStart(*manager, id, removePartialFile, error);
    uint32_t lookupError = 0;
    std::shared_ptr<ServerConnectionHandler> handler = smile->getServerConnectionHandler(handlerID, lookupError);
    if (!handler) return abandonStart(*manager, id, removePartialFile, lookupError);
    CommandBuilder command("ftinitdownload");
    command.addUShort("clientftfid", id);
    command.add("name", file);
    command.addUInt64("cid", channelID);
    command.add("cpw", wirePassword(*handler, channelPW));
    command.addUInt64("seekpos", seekpos);
    const uint32_t sent = handler->sendTransferStart(command, returnCode, id);
    return sent != 0 ? abandonStart(*manager, id, removePartialFile, sent) : 0;
}

unsigned int vmxclient_haltTransfer(uint64 handlerID, anyID transferID, int deleteUnfinishedFile,
                                    const char* returnCode) {
    FILETRANSFER_GUARD(handlerID, manager);
    uint32_t error = 0;
    const uint16_t serverID = manager->getServerTransferID(transferID, error);
    if (error != 0) return error;
    const uint32_t status = manager->getTransferStatus(transferID, error);
    if (error != 0) return error;
    if (status != 0 && serverID != 0) {
        manager->setTransferHaltRequested(transferID, deleteUnfinishedFile != 0);
        CLIENTLIB_LOOKUP(handlerID, handler);
        CommandBuilder command("ftstop");
        command.addUShort("serverftfid", serverID);
        command.addUShort("clientftfid", transferID);
        command.addUShort("delete", uint16_t(deleteUnfinishedFile));
        return clientlib::sendRequest(*handler, command, returnCode);
    }
    // Not started with the server: stopped here, and nothing goes to the
    // server, so no answer will come for the return code. The result 3 (one
    // of the "ok" codes) tells the caller so.
    const uint32_t stopped = manager->stopTransfer(transferID, deleteUnfinishedFile != 0, ERROR_file_transfer_canceled);
    return stopped != 0 ? stopped : ERROR_ok_0003;
}

unsigned int vmxclient_requestFileList(uint64 handlerID, uint64 channelID, const char* channelPW, const char* path,
                                       const char* returnCode) {
    FILETRANSFER_GUARD(handlerID, manager);
    (void)manager;
    CLIENTLIB_LOOKUP(handlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(path);
    CommandBuilder command("ftgetfilelist");
    addChannel(command, *handler, channelID, channelPW);
    command.add("path", path);
    return clientlib::sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_requestFileInfo(uint64 handlerID, uint64 channelID, const char* channelPW, const char* file,
                                       const char* returnCode) {
    FILETRANSFER_GUARD(handlerID, manager);
    (void)manager;
    CLIENTLIB_LOOKUP(handlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(file);
    CommandBuilder command("ftgetfileinfo");
    addChannel(command, *handler, channelID, channelPW);
    command.add("name", file);
    return clientlib::sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_requestDeleteFile(uint64 handlerID, uint64 channelID, const char* channelPW,
                                         const char** file, const char* returnCode) {
    FILETRANSFER_GUARD(handlerID, manager);
    (void)manager;
    CLIENTLIB_LOOKUP(handlerID, handler);
    CommandBuilder command("ftdeletefile");
    addChannel(command, *handler, channelID, channelPW);
    if (file != nullptr) {
        for (size_t i = 0; file[i] != nullptr; ++i) {
            if (i > 0) command.addSeparator();
            command.add("name", file[i]);
        }
    }
    return clientlib::sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_requestCreateDirectory(uint64 handlerID, uint64 channelID, const char* channelPW,
                                              const char* directoryPath, const char* returnCode) {
    FILETRANSFER_GUARD(handlerID, manager);
    (void)manager;
    CLIENTLIB_LOOKUP(handlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(directoryPath);
    CommandBuilder command("ftcreatedir");
    addChannel(command, *handler, channelID, channelPW);
    command.add("dirname", directoryPath);
    return clientlib::sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_requestRenameFile(uint64 handlerID, uint64 fromChannelID, const char* channelPW,
                                         uint64 toChannelID, const char* toChannelPW, const char* oldFile,
                                         const char* newFile, const char* returnCode) {
    FILETRANSFER_GUARD(handlerID, manager);
    (void)manager;
    CLIENTLIB_LOOKUP(handlerID, handler);
    CLIENTLIB_REQUIRE_TEXT(oldFile);
    CLIENTLIB_REQUIRE_TEXT(newFile);
    CommandBuilder command("ftrenamefile");
    addChannel(command, *handler, fromChannelID, channelPW);
    if (toChannelID != 0) {
        command.addUInt64("tcid", toChannelID);
        command.add("tcpw", wirePassword(*handler, toChannelPW));
    }
    command.add("oldname", oldFile);
    command.add("newname", newFile);
    return clientlib::sendRequest(*handler, command, returnCode);
}

unsigned int vmxclient_setInstanceSpeedLimitUp(uint64 newLimit) {
    FILETRANSFER_GUARD(0, manager);
    return manager->setInstanceSpeedLimitUp(newLimit);
}

unsigned int vmxclient_setInstanceSpeedLimitDown(uint64 newLimit) {
    FILETRANSFER_GUARD(0, manager);
    return manager->setInstanceSpeedLimitDown(newLimit);
}

}  // extern "C"
