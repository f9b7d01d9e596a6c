// The library's events reach the window through the real event bridge; the
// tree's item type travels in queued signals.
#include "program/install.h"

#include <QCoreApplication>
#include <QMetaType>

#include "bridge/bridgeevtconverterseam.h"
#include "shell/seams/mainwindowseams.h"
#include "tree/treeitem.h"

namespace program {

void installBridge() {
    MainWindowSeams::current().evtConverter = std::make_shared<BridgeEvtConverterSeam>();
    // The library lives once per process: a window starts it, the program
    // shuts it down as the application object goes, after the last window.
    qAddPostRoutine([] {
        if (const auto& converter = MainWindowSeams::current().evtConverter) converter->shutDown();
    });
}

void installTree() { qRegisterMetaType<ItemType>("ItemType"); }

}  // namespace program
