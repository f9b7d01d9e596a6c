#include "pendinglistreturncodes.h"

#include <QSet>

#include "foundation/textformat.h"

namespace {
QSet<QString>& codes() {
    static QSet<QString> set;
    return set;
}
}  // namespace

void PendingListReturnCodes::add(const QString& returnCode) { codes().insert(returnCode); }
void PendingListReturnCodes::remove(const QString& returnCode) { codes().remove(returnCode); }
bool PendingListReturnCodes::contains(const QString& returnCode) { return codes().contains(returnCode); }
void PendingListReturnCodes::clear() { codes().clear(); }

bool PendingListReturnCodes::belongsToInterface(uint64 scHandlerID, const QString& returnCode) {
    if (contains(returnCode)) return true;
    // An unknown build (-1) counts as the largest.
    return static_cast<quint64>(getServerBuildNumber(scHandlerID)) < kFirstBuildWithListReturnCodes;
}
