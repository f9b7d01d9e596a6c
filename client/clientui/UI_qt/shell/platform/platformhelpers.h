#pragma once
// The operating-system questions the interface asks, behind one interface:
// the Linux answers live in LinuxPlatform, tests install FakePlatform.
// Folder lookups are the foundation's (foundation/paths.h).

#include <QByteArray>
#include <QIcon>
#include <QString>

#include <optional>

class QWidget;
class TrayHost;

class PlatformHelpers {
public:
    virtual ~PlatformHelpers() = default;

    // The processor has SSE (always so on x86-64).
    virtual bool hasSSE() const = 0;
    // The two machine parts of the hardware identifier: the first physical
    // Ethernet adapter's address as 12 upper-case hex digits (empty when
    // none qualifies) and an application-specific hash of the machine id.
    // A part whose source cannot be read is left as it was.
    virtual void getHardwareIdParts(QByteArray& adapterAddress, QByteArray& productId) const = 0;
    // The active window of the desktop is full-screen (a game, a video), so
    // pop-ups stay away. False where that cannot be known.
    virtual bool isForegroundWindowFullscreen() const = 0;
    // Raises and activates the window, optionally keeping it on top. A
    // window hidden into the tray is brought back through the host.
    virtual void bringWindowToFront(QWidget* window, bool stayOnTop, TrayHost* host) = 0;
    // The desktop's icon for files with this suffix; null when it has none.
    virtual QIcon fileTypeIcon(const QString& suffix) const = 0;
    // The process's resident memory in bytes; nothing when unreadable.
    virtual std::optional<quint64> residentMemoryBytes() const = 0;
};

namespace platform {

// The installed helpers (LinuxPlatform until something else is installed).
PlatformHelpers& helpers();
// Installs helpers (the caller keeps ownership); null restores the default.
void setHelpers(PlatformHelpers* helpers);

// Keeps the window above others, or no longer, on its native window as it
// is: the window system gets the state (on X11 _NET_WM_STATE_ABOVE through
// the window manager) and no window is made anew.
void setStaysOnTop(QWidget* window, bool on);

// Logs "Memory usage: " and the resident size at INFO with an empty
// channel; nothing when the size cannot be read.
void logMemoryUsage();

}  // namespace platform
