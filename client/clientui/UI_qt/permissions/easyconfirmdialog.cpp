#include "easyconfirmdialog.h"

#include "permissionsmanager.h"
#include "shell/morelessbutton.h"

EasyConfirmDialog::EasyConfirmDialog(PermissionsManager* permissionsManager, const QList<uint>* permissionIDs,
                                     QWidget* parent)
    : QDialog(parent) {
    // The form wires the unfolding and the two answers.
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    moreButton->setTexts(tr("&More info"), tr("&Less info"));
    moreWidget->hide();
    if (!PermissionsManager::advancedPermissions()) {
        moreButton->hide();
        return;
    }
    QStringList names;
    for (uint id : *permissionIDs)
        names << (permissionsManager != nullptr ? permissionsManager->getPermissionName(id)
                                                : PermissionsManager::invalidPermissionName(id));
    // The names are the server's: as plain text, so markup in one can
    // neither format the list nor make it load a local file as an image.
    permissionsListTextEdit->setPlainText(names.join(QLatin1Char('\n')));
}
