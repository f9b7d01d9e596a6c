#include "infolimits.h"
// The limits are compile-time constants; this unit keeps the target
// buildable before any other source of the folder exists.
