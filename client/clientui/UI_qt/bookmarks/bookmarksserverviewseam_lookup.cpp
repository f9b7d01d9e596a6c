// The tab's address lookup: VMDNS, SRV and plain DNS off the UI thread,
// answered through the tab's event loop; a tab that is gone first gets
// nothing.

#include "bookmarksserverviewseam.h"

#include "lookupreceiver.h"

void BookmarksServerViewSeam::lookup(const QString& address, quint16 port, bool known, QObject* receiver,
                                     LookupDone done)
{
    // `known`: resolved before without VMDNS, so the short wait applies.
    LookupReceiver::lookup(address, port, known, receiver, std::move(done));
}
