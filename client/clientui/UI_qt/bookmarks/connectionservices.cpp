/*
 * Fills the global hooks with functions that create the connect dialog and look after address
 * lookups, and adds the toolbar and bookmark services. The hooks hold captureless lambdas, so
 * nothing here has to be kept alive for them.
 */
#include "connectionservices.h"

#include "bookmarksserverviewseam.h"

#include "connectdialog.h"
#include "customizetoolbar.h"
#include "shell/mainwindow.h"
#include "shell/seams/connectionhooks.h"
#include "shell/seams/mainwindowseams.h"
#include "serverview/seams/serverviewseams.h"
#include "vmdnswrapper.h"

namespace connectionservices {

void install(MainWindowSeams& seams) {
    // Lets ConnectInfo be carried by queued signal connections.
    qRegisterMetaType<ConnectInfo>("ConnectInfo");
    CustomizeToolbar::installInto(seams);
    connectionhooks::connectDialogFactory() = [](QWidget* window) -> QDialog* {
        // The dialog deletes itself on closing. With a window that is not a MainWindow it is still
        // made, but its request goes nowhere.
        auto* dialog = new ConnectDialog(window);
        if (auto* mainWindow = qobject_cast<MainWindow*>(window))
            QObject::connect(dialog, &ConnectDialog::connectDataEntered, mainWindow,
                             qOverload<const ConnectInfo&, bool>(&MainWindow::onConnectDataFilledRequest));
        return dialog;
    };
    connectionhooks::lookupHousekeeping() = [] { VMDNSWrapper::cleanup(); };
    connectionhooks::endLookups() = [] { VMDNSWrapper::destroy(); };
    // What the server tabs learn about their servers reaches the bookmarks.
    ServerViewSeams::current().bookmarks = std::make_shared<BookmarksServerViewSeam>();
}

}  // namespace connectionservices
