// Identities: the store of the secrets file behind the main window's
// identity seam, the connect dialog and the server tabs, the identities
// window, the security level and phonetic nickname dialogs.
#include "program/install.h"

#include "identities/identitymanager_seams.h"
#include "serverview/seams/serverviewseams.h"
#include "shell/seams/mainwindowseams.h"

namespace program {

void installIdentities() {
    MainWindowSeams::current().identities = std::make_shared<StoreIdentitySeam>();
    ServerViewSeams::current().identities = std::make_shared<StoreSvIdentities>();
}

}  // namespace program
