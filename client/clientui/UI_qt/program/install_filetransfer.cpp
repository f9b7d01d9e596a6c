// The transfer machinery behind the seams of the file browser, the server
// view and the main window: batches started from the browser run through
// the library, the main window's status handler finishes their records and
// its File Transfers window shows them.
#include "program/install.h"

#include "files/filetransferseams.h"
#include "files/filetransferservices.h"
#include "serverview/seams/serverviewseams.h"
#include "shell/seams/mainwindowseams.h"

namespace program {

void installFileTransfers() {
    TransferManagerSeam::install(std::make_shared<TransferManagerService>());
    ServerViewSeams::current().fileTransfer = std::make_shared<ServerViewTransfers>();
    MainWindowSeams::current().transfers = std::make_shared<MainWindowTransfers>();
}

}  // namespace program
