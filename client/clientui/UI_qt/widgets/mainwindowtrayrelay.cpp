#include "widgets/mainwindowtrayrelay.h"

MainWindowTrayRelay* MainWindowTrayRelay::instance() {
    // Lives as long as the process; no window outlives it.
    static MainWindowTrayRelay* relay = new MainWindowTrayRelay();
    return relay;
}
