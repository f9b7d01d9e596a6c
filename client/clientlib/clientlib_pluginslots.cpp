// Library functions that exist for the plug-in function table: property
// numbers by the names plug-ins use, and the server's id of a transfer.

#include "client/clientlib/include/vmxclient/vmxclient.h"

#include "client/clientlib/clientlib_frame.h"
#include "common/errorcodes.h"

#if defined(VMXCLIENT_HAVE_FILETRANSFER)
#include "common/filetransfer/filemanager.h"
#endif

extern "C" {

unsigned int vmxclient_getClientVariableIDByName(const char* variableName, uint64* result) {
    return vmxclient_getClientPropertyNumberByName(variableName, result);
}

unsigned int vmxclient_getChannelVariableIDByName(const char* variableName, uint64* result) {
    return vmxclient_getChannelPropertyNumberByName(variableName, result);
}

unsigned int vmxclient_getServerVariableIDByName(const char* variableName, uint64* result) {
    return vmxclient_getServerPropertyNumberByName(variableName, result);
}

unsigned int vmxclient_getServerTransferID(anyID transferID, anyID* result) {
    CLIENTLIB_REQUIRE_LIBRARY(0);
    if (result == nullptr) return ERROR_invalid_parameter;
#if defined(VMXCLIENT_HAVE_FILETRANSFER)
    FileManager* manager = smile->fileManager();
    if (manager == nullptr) return ERROR_not_implemented;
    uint32_t error = 0;
    const uint16_t id = manager->getServerTransferID(transferID, error);
    if (error != 0) return error;
    *result = id;
    return ERROR_ok;
#else
    (void)transferID;
    return ERROR_not_implemented;
#endif
}

}  // extern "C"
