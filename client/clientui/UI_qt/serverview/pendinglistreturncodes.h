#pragma once
// The return codes of the list requests (file lists, permission overviews)
// the interface itself has sent and whose answers have not ended, for the
// whole process. On servers that echo return codes in list answers, an
// answer whose code is not here was asked for by a plug-in and goes to the
// plug-ins only. A code two requests await (two tabs number their codes
// alike) stays until both have ended. UI thread only.

#include <QString>

#include <vmxclient/vmxclient_types.h>

class PendingListReturnCodes {
public:
    static void add(const QString& returnCode);
    static void remove(const QString& returnCode);
    static bool contains(const QString& returnCode);
    // The interface's own answer: its code is pending, or the server is too
    // old to echo list return codes.
    static bool belongsToInterface(uint64 scHandlerID, const QString& returnCode);
    // Tests.
    static void clear();

    // From this server build on, list answers carry the request's return code.
    static constexpr quint64 kFirstBuildWithListReturnCodes = 14124;
};
