/*
 * Creates one ChatServerViewAdapter and shares it between both seams, so the main window's adapter
 * and the server views work on the same object.
 */
#include "chatprogram.h"

#include <memory>

#include "chatserverviewadapter.h"
#include "chatwindowadapter.h"
#include "serverview/seams/serverviewseams.h"

namespace chatprogram {

void install() {
    auto viewChat = std::make_shared<ChatServerViewAdapter>();
    ServerViewSeams::current().chat = viewChat;
    MainWindowSeams::current().chatTabs = std::make_shared<ChatWindowAdapter>(viewChat);
}

}  // namespace chatprogram
