// Bookmarks, their menu, the connect dialog, the lookup's housekeeping and
// the toolbar editor.
#include "program/install.h"

#include "bookmarks/bookmarksprogramhost.h"
#include "bookmarks/bookmarksseam.h"
#include "bookmarks/connectionservices.h"
#include "bookmarks/serverviewprompts.h"
#include "bookmarks/vmdnswrapper.h"
#include "serverview/seams/serverviewseams.h"
#include "shell/seams/mainwindowseams.h"

namespace program {

BookmarksProgramHost& bookmarksHost() {
    static BookmarksProgramHost host;
    return host;
}

void installBookmarks() {
    BookmarksHost::setCurrent(&bookmarksHost());
    MainWindowSeams::current().bookmarks = std::make_shared<BookmarksMainWindowSeam>();
    connectionservices::install(MainWindowSeams::current());
    // The server view's questions and notices in the program's dialogs.
    ServerViewSeams::current().prompts = std::make_shared<ServerViewPrompts>();
}

// Lookups still under way end before the program does.
void shutDownBookmarks() { VMDNSWrapper::destroy(); }

}  // namespace program
