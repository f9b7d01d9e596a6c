#include "easypermissionsprompts.h"

#include <QMessageBox>
#include <QPointer>

#include "easyconfirmdialog.h"
#include "foundation/guardedmodal.h"

namespace {

std::shared_ptr<EasyPermissionsPrompts>& installed() {
    static std::shared_ptr<EasyPermissionsPrompts> prompts = std::make_shared<EasyPermissionsPrompts>();
    return prompts;
}

}  // namespace

bool EasyPermissionsPrompts::removeExtraPermissions(PermissionsManager* manager, const QList<uint>& ids,
                                                    QWidget* parent) {
    auto* dialog = new EasyConfirmDialog(manager, &ids, parent);
    return dialog->exec() == QDialog::Accepted;
}

void EasyPermissionsPrompts::forbidden(QWidget* parent, const QString& title, const QString& text) {
    // The window closes on a lost connection, possibly while the box runs:
    // on the heap, the box goes with it and nothing is left to unwind.
    GuardedModal<QMessageBox> box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box->setWindowModality(Qt::WindowModal);
    box.exec();
}

EasyPermissionsPrompts& EasyPermissionsPrompts::current() { return *installed(); }

void EasyPermissionsPrompts::setCurrent(std::shared_ptr<EasyPermissionsPrompts> prompts) {
    installed() = prompts ? std::move(prompts) : std::make_shared<EasyPermissionsPrompts>();
}
