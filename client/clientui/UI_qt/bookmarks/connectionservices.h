#pragma once
// Puts this subsystem's services into the main window's hooks: the connect
// dialog, the stored toolbar layout and the address lookup's housekeeping,
// and the server view's bookmark seam.
// The program calls it once before the window is built.

struct MainWindowSeams;

namespace connectionservices {
void install(MainWindowSeams& seams);
}
