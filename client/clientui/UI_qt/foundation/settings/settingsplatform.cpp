/*
 * Asks the system for the process's real, not effective, user id.
 */
#include "foundation/settings/settingsplatform.h"

#include <unistd.h>

quint32 settingsCurrentUserId() { return static_cast<quint32>(::getuid()); }
