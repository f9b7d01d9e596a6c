// The administration dialogs behind the server view's seam: every tab opens
// its channel dialog and its administration windows through it.
#include "program/install.h"

#include <memory>

#include "admin/admindialogs.h"
#include "admin/adminwindows.h"
#include "serverview/seams/serverviewseams.h"
#include "shell/seams/mainwindowseams.h"

namespace program {

void installAdmin()
{
    ServerViewSeams::current().adminDialogs = std::make_shared<AdminDialogs>();
    MainWindowSeams::current().adminWindows = std::make_shared<AdminWindows>();
}

}  // namespace program
