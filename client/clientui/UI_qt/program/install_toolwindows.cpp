// The tool windows: the updater with its server-version notice, the style
// sheet inspector, the about box, change log, news pages and server list;
// the URL catcher and its window; the client log's buffer and window.
#include "program/install.h"

#include "serverview/seams/serverviewseams.h"
#include "shell/seams/mainwindowseams.h"
#include "toolwindows/clientlogdata.h"
#include "toolwindows/toolwindowsseams.h"

namespace program {

void installToolWindows() {
    MainWindowSeams& seams = MainWindowSeams::current();
    seams.updater = std::make_shared<UpdaterProgramSeam>();
    seams.styleSheetHelper = std::make_shared<StyleSheetHelperProgramSeam>();
    seams.toolWindows = std::make_shared<ToolWindowsProgramSeam>();
    seams.clientLog = ClientLogData::createInstance();
    ServerViewSeams::current().toolWindows = std::make_shared<ServerViewToolWindowsProgramSeam>();
}

}  // namespace program
