// The program's entry: hands the real command line to the start-up, which
// builds the main window.
#include "shell/mainwindow.h"
#include "shell/startup.h"

#ifdef VMX_PROGRAM_HAVE_TREE
#include "tree/treeitem.h"
#endif

int main(int argc, char** argv) {
#ifdef VMX_PROGRAM_HAVE_TREE
    qRegisterMetaType<ItemType>("ItemType");
#endif
    return startup::run(argc, argv, [](QWidget* parent) -> MainWindowHost* { return new MainWindow(parent); });
}
