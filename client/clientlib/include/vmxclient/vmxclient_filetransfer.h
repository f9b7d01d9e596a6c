#ifndef VMXCLIENT_FILETRANSFER_H
#define VMXCLIENT_FILETRANSFER_H
/* File transfers and the files a server keeps per channel.
 *
 * A transfer is named by its client transfer id, handed out by
 * vmxclient_sendFile and vmxclient_requestFile. Its progress arrives as the
 * onFileTransferStatusEvent callback; the status functions below may be
 * called at any time, also for a while after the transfer ended.
 * Remote file names are paths inside the channel's files with "/" as
 * separator. Sizes in bytes, speeds in bytes per second, run time in
 * milliseconds. Speed limits in bytes per second; all ones means unlimited. */

#include <stdint.h>

#include "vmxclient.h"

#ifdef __cplusplus
extern "C" {
#endif

VMXCLIENT_API unsigned int vmxclient_getTransferFileName(anyID transferID, char** result);
VMXCLIENT_API unsigned int vmxclient_getTransferFilePath(anyID transferID, char** result);
VMXCLIENT_API unsigned int vmxclient_getTransferFileSize(anyID transferID, uint64* result);
VMXCLIENT_API unsigned int vmxclient_getTransferFileSizeDone(anyID transferID, uint64* result);
VMXCLIENT_API unsigned int vmxclient_isTransferSender(anyID transferID, int* result);
VMXCLIENT_API unsigned int vmxclient_getTransferStatus(anyID transferID, int* result);
VMXCLIENT_API unsigned int vmxclient_getCurrentTransferSpeed(anyID transferID, float* result);
VMXCLIENT_API unsigned int vmxclient_getAverageTransferSpeed(anyID transferID, float* result);
VMXCLIENT_API unsigned int vmxclient_getTransferRunTime(anyID transferID, uint64* result);

VMXCLIENT_API unsigned int vmxclient_sendFile(uint64 serverConnectionHandlerID, uint64 channelID,
                                              const char* channelPW, const char* file, int overwrite, int resume,
                                              const char* sourceDirectory, anyID* result, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestFile(uint64 serverConnectionHandlerID, uint64 channelID,
                                                 const char* channelPW, const char* file, int overwrite, int resume,
                                                 const char* destinationDirectory, anyID* result,
                                                 const char* returnCode);
/* 0 on success, also when the transfer was stopped locally. */
VMXCLIENT_API unsigned int vmxclient_haltTransfer(uint64 serverConnectionHandlerID, anyID transferID,
                                                  int deleteUnfinishedFile, const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestFileList(uint64 serverConnectionHandlerID, uint64 channelID,
                                                     const char* channelPW, const char* path,
                                                     const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestFileInfo(uint64 serverConnectionHandlerID, uint64 channelID,
                                                     const char* channelPW, const char* file,
                                                     const char* returnCode);
/* file: array of names ending with a null entry. */
VMXCLIENT_API unsigned int vmxclient_requestDeleteFile(uint64 serverConnectionHandlerID, uint64 channelID,
                                                       const char* channelPW, const char** file,
                                                       const char* returnCode);
VMXCLIENT_API unsigned int vmxclient_requestCreateDirectory(uint64 serverConnectionHandlerID, uint64 channelID,
                                                            const char* channelPW, const char* directoryPath,
                                                            const char* returnCode);
/* toChannelID 0: rename within the channel. */
VMXCLIENT_API unsigned int vmxclient_requestRenameFile(uint64 serverConnectionHandlerID, uint64 fromChannelID,
                                                       const char* channelPW, uint64 toChannelID,
                                                       const char* toChannelPW, const char* oldFile,
                                                       const char* newFile, const char* returnCode);

VMXCLIENT_API unsigned int vmxclient_setInstanceSpeedLimitUp(uint64 newLimit);
VMXCLIENT_API unsigned int vmxclient_setInstanceSpeedLimitDown(uint64 newLimit);

#ifdef __cplusplus
}
#endif

#endif
