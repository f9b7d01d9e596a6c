// The program's entry: installs the crash handler before anything else can
// fail, then runs the program as its composition puts it together (every
// subsystem's services, the start-up with the main window, the event loop,
// the orderly end; program/composition.h).
#include "program/composition.h"
#include "shell/crashhandler.h"

int main(int argc, char** argv) {
    crashhandler::installCrashHandler();
    return program::run(argc, argv);
}
