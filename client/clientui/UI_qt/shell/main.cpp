// The program's entry: hands the real command line to the start-up.
#include "shell/startup.h"
#include "shell/startupmainwindow.h"

#ifdef VMX_PROGRAM_HAVE_TREE
#include "tree/treeitem.h"
#endif

int main(int argc, char** argv) {
#ifdef VMX_PROGRAM_HAVE_TREE
    qRegisterMetaType<ItemType>("ItemType");
#endif
    return startup::run(argc, argv, [](QWidget* parent) -> MainWindowHost* { return new StartupMainWindow(parent); });
}
