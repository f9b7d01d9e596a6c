#pragma once
// What the main window calls of the bookmarks and connect dialogs
// subsystem, which is built after it: the connect dialog, the address
// lookup's housekeeping and the toolbar customization. Empty hooks mean the
// subsystem is absent: no window opens and there is nothing to free.

#include <functional>

class QDialog;
class QWidget;

namespace connectionhooks {

// Builds the connect dialog with the window as parent, its request already
// connected to the window's onConnectDataFilledRequest.
using ConnectDialogFactory = std::function<QDialog*(QWidget* window)>;
inline ConnectDialogFactory& connectDialogFactory() {
    static ConnectDialogFactory factory;
    return factory;
}

// Run by the window's 10 s timer: frees finished address lookups.
inline std::function<void()>& lookupHousekeeping() {
    static std::function<void()> housekeeping;
    return housekeeping;
}

// Run by the window's teardown, as its last step: ends the address
// lookups (their finished connectors go with the deferred deletions the
// application's event loop still makes as it ends).
inline std::function<void()>& endLookups() {
    static std::function<void()> end;
    return end;
}

// Opens (or raises) the toolbar customization window for the window.
inline std::function<void(QWidget* window)>& customizeToolbar() {
    static std::function<void(QWidget* window)> open;
    return open;
}

}  // namespace connectionhooks
