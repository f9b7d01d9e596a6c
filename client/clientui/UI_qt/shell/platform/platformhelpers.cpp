#include "shell/platform/platformhelpers.h"

#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "shell/platform/linuxplatform.h"

#include <QWidget>
#include <QWindow>

#include <vmxclient/vmxclient.h>

namespace platform {
namespace {

PlatformHelpers* g_installed = nullptr;

}  // namespace

PlatformHelpers& helpers() {
    static LinuxPlatform machine;
    return g_installed ? *g_installed : machine;
}

void setHelpers(PlatformHelpers* installed) { g_installed = installed; }

void setStaysOnTop(QWidget* window, bool on) {
    if (window == nullptr || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    QWindow* handle = window->testAttribute(Qt::WA_WState_Created) ? window->windowHandle() : nullptr;
    if (handle == nullptr) {
        // No native window yet: it is made with the flag.
        window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        return;
    }
    // Not through the widget's flags: changing them makes a new native
    // window, hidden and shown again, and the windows transient for the old
    // one (an open Options dialog) are left without a parent and fall
    // beneath the window that now stays on top.
    window->overrideWindowFlags(window->windowFlags().setFlag(Qt::WindowStaysOnTopHint, on));
    handle->setFlag(Qt::WindowStaysOnTopHint, on);
}

void logMemoryUsage() {
    const std::optional<quint64> bytes = helpers().residentMemoryBytes();
    if (!bytes)
        return;
    // The line belongs to no channel.
    uilog::write(LogLevel_INFO, QStringLiteral("Memory usage: ") + formatByteSize(*bytes), QString());
}

}  // namespace platform
