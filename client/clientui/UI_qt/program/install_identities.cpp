// Identities: the store of the secrets file behind the main window's
// identity seam, the connect dialog and the server tabs, the identities
// window, the security level and phonetic nickname dialogs; the contact
// list behind the tree, the tabs, the info frame and the rich-text views.
#include "program/install.h"

#include "identities/friendfoelist_seams.h"
#include "identities/identitymanager_seams.h"
#include "serverview/seams/serverviewseams.h"
#include "shell/seams/mainwindowseams.h"

namespace program {

void installIdentities() {
    MainWindowSeams::current().identities = std::make_shared<StoreIdentitySeam>();
    // The tab seam's identity half is the store's; the contacts add theirs.
    friendfoeseams::install();
}

}  // namespace program
