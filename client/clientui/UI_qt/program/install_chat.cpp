// The chat tabs of every connection in the window's chat area, and the
// offline-message inboxes the window opens through the chat's registry.
#include "program/install.h"

#include "chat/chatprogram.h"
#include "chat/offlinemessages/offlinemessagesprogram.h"
#include "shell/seams/mainwindowseams.h"

namespace program {

void installChat() {
    offlinemessagesprogram::install(MainWindowSeams::current());
    chatprogram::install();
}

}  // namespace program
