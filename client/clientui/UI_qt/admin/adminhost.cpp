#include "admin/adminhost.h"

#include <QApplication>
#include <QColorDialog>

QColor AdminHost::chooseColor(const QColor& initial, QWidget* parent) { return QColorDialog::getColor(initial, parent); }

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
