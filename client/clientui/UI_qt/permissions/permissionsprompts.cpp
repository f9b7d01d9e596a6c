/*
 * Passes the editor's beep, clipboard and confirmation calls to the desktop through one shared
 * object, built on first use and replaceable; installing null builds a new default, so current()
 * can dereference it unchecked.
 */
#include "permissionsprompts.h"

#include <QApplication>
#include <QClipboard>

#include "bookmarks/areyousuredialog.h"

namespace {

std::shared_ptr<PermissionsPrompts>& slot()
{
    static std::shared_ptr<PermissionsPrompts> prompts = std::make_shared<PermissionsPrompts>();
    return prompts;
}

}  // namespace

void PermissionsPrompts::beep() { QApplication::beep(); }

void PermissionsPrompts::setClipboardText(const QString& text) { QApplication::clipboard()->setText(text); }

int PermissionsPrompts::ask(const QString& title, const QString& text, const QString& key, QWidget* parent)
{
    return AreYouSureDialog::ask(title, text, key, parent);
}

// The reference lasts only while its object does: setCurrent() drops the slot's share of the old
// one, so fetch it anew for each call.
PermissionsPrompts& PermissionsPrompts::current() { return *slot(); }

void PermissionsPrompts::setCurrent(std::shared_ptr<PermissionsPrompts> prompts)
{
    slot() = prompts ? std::move(prompts) : std::make_shared<PermissionsPrompts>();
}
