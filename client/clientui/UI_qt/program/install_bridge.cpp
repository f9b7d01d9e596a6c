// The library's events reach the window through the real event bridge; the
// tree's item type travels in queued signals, and the foundation's channel
// questions are answered from the current tab's tree.
#include "program/install.h"

#include <QCoreApplication>
#include <QMetaType>

#include "bridge/bridgeevtconverterseam.h"
#include "foundation/seams.h"
#include "serverview/serverview.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/seams/serverviewmanager.h"
#include "tree/channeltreeservice.h"
#include "tree/treeitem.h"

namespace program {

namespace {

// The channel tree of the main window's current server tab, null without
// a window or a tab.
const TreeModel* currentTreeModel() {
    MainWindow* window = MainWindow::running();
    ServerViewManager* tabs = window != nullptr ? window->serverViewManager() : nullptr;
    auto* view = tabs != nullptr ? qobject_cast<ServerView*>(tabs->getCurrentServerView()) : nullptr;
    return view != nullptr ? view->treeModel() : nullptr;
}

}  // namespace

void installBridge() {
    MainWindowSeams::current().evtConverter = std::make_shared<BridgeEvtConverterSeam>();
    // The library lives once per process: a window starts it, the program
    // shuts it down as the application object goes, after the last window.
    qAddPostRoutine([] {
        if (const auto& converter = MainWindowSeams::current().evtConverter) converter->shutDown();
    });
}

void installTree() {
    qRegisterMetaType<ItemType>("ItemType");
    // A channel dragged from the tree onto a default-channel field gives
    // its path in the current tab.
    static const ChannelTreeService channels(&currentTreeModel);
    foundationseams::setChannelTree(&channels);
}

}  // namespace program
