// The administration dialogs behind the server view's seam: every tab opens
// its channel dialog and its administration windows through it.
#include "program/install.h"

#include <memory>

#include "admin/admindialogs.h"
#include "serverview/seams/serverviewseams.h"

namespace program {

void installAdmin() { ServerViewSeams::current().adminDialogs = std::make_shared<AdminDialogs>(); }

}  // namespace program
