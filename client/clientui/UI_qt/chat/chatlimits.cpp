#include "chatlimits.h"
