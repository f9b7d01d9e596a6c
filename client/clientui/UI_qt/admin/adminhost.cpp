#include "admin/adminhost.h"

#include <QApplication>
#include <QColorDialog>

#include "foundation/guardedmodal.h"

QColor AdminHost::chooseColor(const QColor& initial, QWidget* parent) {
    // On the heap, watched: a parent deleted while the dialog runs (its
    // window closed by a lost connection) takes the dialog along, which is
    // a cancel.
    GuardedModal<QColorDialog> dialog(initial, parent);
    const std::optional<int> result = dialog.exec();
    if (!result || *result != QDialog::Accepted) return {};
    return dialog->selectedColor();
}

void AdminHost::beep() { QApplication::beep(); }

namespace {
AdminHost*& installed()
{
    static AdminHost* host = nullptr;
    return host;
}
}  // namespace

AdminHost& AdminHost::current()
{
    static AdminHost standard;
    return installed() != nullptr ? *installed() : standard;
}

void AdminHost::setCurrent(AdminHost* host) { installed() = host; }
