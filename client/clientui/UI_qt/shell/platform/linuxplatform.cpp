/*
 * Answers questions about the Linux machine and desktop from the CPUID instruction, the files
 * named in m_sources, the MIME database with the icon theme, and the X server over the connection
 * Qt already holds. A query that finds no answer ends in a neutral value (false, a null icon,
 * nullopt) or leaves its output alone, so callers have no error to handle. The full-screen check
 * needs a build with VMX_SHELL_HAVE_XCB and an X11 session. Icon names are the one result kept
 * between calls.
 */
#include "shell/platform/linuxplatform.h"

#include "foundation/clienthelpers.h"
#include "shell/platform/platformhelpers.h"
#include "shell/trayhost.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QWidget>
#include <QWindow>

#include <cpuid.h>

#ifdef VMX_SHELL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

#ifdef VMX_SHELL_HAVE_XCB
// The 1 asks for an existing atom: a name that nobody has interned comes back as XCB_ATOM_NONE and
// is not created. The reply belongs to the caller, hence the free().
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(qstrlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}

// The values of a 32-bit list property (window ids, atoms).
QList<quint32> listProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    QList<quint32> values;
    // The length counts 32-bit units, so at most the first 64 values are read. The 0 before the
    // window keeps the property from being deleted by the read.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 64), nullptr);
    if (!reply)
        return values;
    // An absent property answers with format 0 and leaves the list empty. The value length is in
    // bytes: 8 bytes give two values.
    if (reply->format == 32) {
        const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < count; ++i)
            values.append(data[i]);
    }
    free(reply);
    return values;
}
#endif

}  // namespace

LinuxPlatform::LinuxPlatform() = default;

LinuxPlatform::LinuxPlatform(Sources sources) : m_sources(std::move(sources)) {}

bool LinuxPlatform::hasSSE() const {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    // CPUID leaf 1 reports SSE in bit 25 of EDX.
    return (edx & (1u << 25)) != 0;
}

std::optional<QByteArray> LinuxPlatform::adapterAddress() const {
    return ethernetAdapterAddress(m_sources.networkClassFolder);
}

void LinuxPlatform::getHardwareIdParts(QByteArray& adapterPart, QByteArray& productPart) const {
    // An adapter address that is present but empty still overwrites the caller's part; nullopt
    // leaves it alone.
    if (const std::optional<QByteArray> adapter = adapterAddress())
        adapterPart = *adapter;
    if (const std::optional<QByteArray> product = machineIdPart(m_sources.machineIdFile))
        productPart = *product;
}

bool LinuxPlatform::isForegroundWindowFullscreen() const {
#ifdef VMX_SHELL_HAVE_XCB
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;  // Wayland, offscreen: there is no way to know
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return false;
    const xcb_atom_t active = internAtom(connection, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t fullscreen = internAtom(connection, "_NET_WM_STATE_FULLSCREEN");
    if (active == XCB_ATOM_NONE || state == XCB_ATOM_NONE || fullscreen == XCB_ATOM_NONE)
        return false;
    // The window manager publishes the active window on the root window; the state list is then
    // read from that window itself.
    const QList<quint32> windows = listProperty(connection, screen->root, active, XCB_ATOM_WINDOW);
    if (windows.isEmpty() || windows.first() == XCB_WINDOW_NONE)
        return false;
    return listProperty(connection, windows.first(), state, XCB_ATOM_ATOM).contains(fullscreen);
#else
    return false;
#endif
}

void LinuxPlatform::bringWindowToFront(QWidget* window, bool stayOnTop, TrayHost* host) {
    if (!window)
        return;
    // A hidden window is left to the host alone. Without a host nothing happens, and stayOnTop is
    // not applied on this path.
    if (window->isHidden()) {
        if (host)
            host->bringToTop(false);
        return;
    }
    platform::setStaysOnTop(window, stayOnTop);
    window->raise();
    window->activateWindow();
    if (QWindow* handle = window->windowHandle())
        handle->requestActivate();
}

QIcon LinuxPlatform::fileTypeIcon(const QString& suffix) const {
    if (suffix.isEmpty())
        return QIcon();
    // A suffix without a known type is cached too, as a pair of empty names, so the database is
    // not searched for it again.
    auto names = m_typeIconNames.constFind(suffix);
    if (names == m_typeIconNames.constEnd()) {
        const QMimeType type =
            QMimeDatabase().mimeTypeForFile(QStringLiteral("a.") + suffix, QMimeDatabase::MatchExtension);
        TypeIconNames found;
        if (type.isValid() && !type.isDefault()) found = {type.iconName(), type.genericIconName()};
        names = m_typeIconNames.insert(suffix, found);
    }
    if (names->icon.isEmpty())
        return QIcon();
    // The generic name is the fallback for themes that lack the specific icon.
    return QIcon::fromTheme(names->icon, QIcon::fromTheme(names->generic));
}

std::optional<quint64> LinuxPlatform::residentMemoryBytes() const {
    QFile file(m_sources.processStatusFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Files under /proc report size 0, so read until the end, not by size.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (!line.startsWith("VmRSS:"))
            continue;
        // "VmRSS:     12345 kB"
        const QList<QByteArray> fields = line.mid(6).simplified().split(' ');
        bool ok = false;
        // value() gives an empty array for a missing field, so a cut-off line fails the number or
        // unit check and does not read out of range.
        const quint64 kilobytes = fields.value(0).toULongLong(&ok);
        if (!ok || fields.value(1) != "kB")
            return std::nullopt;
        // For the sample line this is 12345 * 1024 = 12641280 bytes.
        return kilobytes * 1024;
    }
    return std::nullopt;
}
