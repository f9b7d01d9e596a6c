#pragma once
// The answer a return-code callback receives. It refers to the caller's data
// and lives only during the call; a callback never keeps it.

#include <QString>

struct ECBData {
    // The server's error text; clearing it tells the caller to report nothing.
    QString& errorMessage;
    unsigned int error;  // 0 is success
    // The permission whose lack failed the request; null for a plain error.
    const unsigned int* failedPermissionID;
    const QString& returnCode;
};
