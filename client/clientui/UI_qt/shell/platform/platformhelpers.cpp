#include "shell/platform/platformhelpers.h"

#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "shell/platform/linuxplatform.h"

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

void logMemoryUsage() {
    const std::optional<quint64> bytes = helpers().residentMemoryBytes();
    if (!bytes)
        return;
    // The line belongs to no channel.
    uilog::write(LogLevel_INFO, QStringLiteral("Memory usage: ") + formatByteSize(*bytes), QString());
}

}  // namespace platform
