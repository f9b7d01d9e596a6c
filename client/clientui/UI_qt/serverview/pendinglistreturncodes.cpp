#include "pendinglistreturncodes.h"

#include <QHash>

#include "foundation/textformat.h"

namespace {
// Each code with the number of requests awaiting it. Every tab numbers its
// return codes itself, so two tabs asking at once can hold the same code; a
// plain set forgot the code when the first answer ended, and the second
// tab's answer was then taken for a plug-in's and lost.
QHash<QString, int>& codes() {
    static QHash<QString, int> s_ownRequestReturnCodes;
    return s_ownRequestReturnCodes;
}
}  // namespace

void PendingListReturnCodes::add(const QString& returnCode) { ++codes()[returnCode]; }

void PendingListReturnCodes::remove(const QString& returnCode) {
    const auto it = codes().find(returnCode);
    if (it == codes().end()) return;
    if (--it.value() <= 0) codes().erase(it);
}

bool PendingListReturnCodes::contains(const QString& returnCode) { return codes().contains(returnCode); }
void PendingListReturnCodes::clear() { codes().clear(); }

bool PendingListReturnCodes::belongsToInterface(uint64 scHandlerID, const QString& returnCode) {
    if (contains(returnCode)) return true;
    // An unknown build (-1) counts as the largest.
    return static_cast<quint64>(getServerBuildNumber(scHandlerID)) < kFirstBuildWithListReturnCodes;
}
