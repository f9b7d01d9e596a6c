#pragma once
// The few operating-system facts the settings store needs beyond Qt.

#include <QtGlobal>

// The numeric id of the user running the process.
quint32 settingsCurrentUserId();
