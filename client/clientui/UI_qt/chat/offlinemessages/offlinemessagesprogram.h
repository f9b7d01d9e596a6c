#pragma once
// The program's wiring of the offline-message windows: the main window
// opens inboxes through its seam, and the windows find a connection's server
// tab through the window's tab manager.

struct MainWindowSeams;

namespace offlinemessagesprogram {

void install(MainWindowSeams& seams);

}  // namespace offlinemessagesprogram
