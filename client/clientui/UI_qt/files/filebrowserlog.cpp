#include "filebrowserlog.h"

#include <vmxclient/vmxclient.h>

#include "foundation/uilog.h"

namespace fblog {

void write(int level, const QString& text, uint64 scHandlerID) {
    // CRITICAL ends the process in the library; no line of ours may do that.
    if (level <= LogLevel_CRITICAL) level = LogLevel_ERROR;
    uilog::write(level, text, QStringLiteral("FileBrowser"));
    Q_UNUSED(scHandlerID);
}

void plain(int level, const QString& text) {
    if (level <= LogLevel_CRITICAL) level = LogLevel_ERROR;
    uilog::write(level, text, QString());
}

}  // namespace fblog
