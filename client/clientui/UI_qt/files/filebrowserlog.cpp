#include "filebrowserlog.h"

#include <vmxclient/vmxclient.h>

#include "foundation/uilog.h"

namespace fblog {

void write(int level, const QString& text, uint64 scHandlerID) {
    // CRITICAL ends the process in the library; no line of ours may do that.
    if (level <= LogLevel_CRITICAL) level = LogLevel_ERROR;
    // The line names the connection it is about: without the id, a log of
    // several servers could not tell whose browser wrote it.
    uilog::write(level, text, QStringLiteral("FileBrowser"), scHandlerID);
}

void plain(int level, const QString& text) {
    if (level <= LogLevel_CRITICAL) level = LogLevel_ERROR;
    uilog::write(level, text, QString());
}

}  // namespace fblog
