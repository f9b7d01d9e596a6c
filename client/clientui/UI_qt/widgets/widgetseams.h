#pragma once
// What the widget kit needs of windows that are built later (main window,
// chat tabs, hotkeys, volume windows). Each service is a small interface
// whose default answers "absent"; the subsystem that builds the real thing
// installs its own implementation, tests install doubles.

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QScrollBar;
class QWidget;
class ImprovedTabWidget;
class ImprovedTabBarCloseButton;

// The application shell: its main window and the start-up switches.
class ShellSeam {
public:
    virtual ~ShellSeam() = default;
    // The one main window, null until the start-up sequence has built it.
    virtual QWidget* mainWindow() const { return nullptr; }
    // "-nogeometry" was on the command line: windows neither read nor write
    // their stored geometry.
    virtual bool noGeometry() const { return false; }
};

// Chat tab pages and the chat tab widget.
class ChatTabSeam {
public:
    // Chat tab modes and flag bits.
    enum Mode { PrivateChat = 1, ChannelChat = 2, ServerChat = 3, NoChat = 4 };
    enum Flag { CutOffFlag = 2, UnreadFlag = 4 };

    virtual ~ChatTabSeam() = default;
    virtual bool isChatTab(const QWidget* /*page*/) const { return false; }
    virtual quint64 handlerId(const QWidget* /*page*/) const { return 0; }
    virtual int mode(const QWidget* /*page*/) const { return NoChat; }
    virtual QString tabText(const QWidget* /*page*/) const { return {}; }
    // The chat tab's own icon (the server's icon on a server chat), may be null.
    virtual QIcon tabIcon(const QWidget* /*page*/) const { return {}; }
    virtual QScrollBar* verticalScrollBar(QWidget* /*page*/) const { return nullptr; }
    virtual int flags(const QWidget* /*page*/) const { return 0; }
    virtual void setFlags(QWidget* /*page*/, int /*flags*/) const {}
    virtual void clearUnreadFlag(QWidget* /*page*/) const {}
    // The tab widget is the chat tab widget (not the server tabs).
    virtual bool isChatTabWidget(const ImprovedTabWidget* /*widget*/) const { return false; }
    // Connects the button's closeRequestedTab(QWidget*) to the chat tab
    // widget's onCloseTabButton(QWidget*).
    virtual void connectCloseButton(ImprovedTabWidget* /*widget*/, ImprovedTabBarCloseButton* /*button*/) const {}
    // The chat tab widget's updateTabFlags for that page.
    virtual void updateTabFlags(ImprovedTabWidget* /*widget*/, QWidget* /*page*/) const {}
};

// Hotkey profiles.
class HotkeySeam {
public:
    virtual ~HotkeySeam() = default;
    // The profile still holds joystick or gamepad hotkeys stored before
    // hotkeys were bound per device.
    virtual bool containsOldJoystickHotkeys(const QString& /*profile*/, const QStringList& /*hotkeyData*/) const {
        return false;
    }
};

// Per-client volume windows.
class VolumeWindowSeam {
public:
    virtual ~VolumeWindowSeam() = default;
    // The volume window of that client of that connection is open.
    virtual bool hasVolumeWindow(quint64 /*handlerId*/, quint16 /*clientId*/) const { return false; }
};

// The installed services. Installing null puts the stand-in back; the
// caller keeps ownership of what it installs.
namespace widgetseams {
const ShellSeam& shell();
void setShell(const ShellSeam* seam);
const ChatTabSeam& chatTabs();
void setChatTabs(const ChatTabSeam* seam);
const HotkeySeam& hotkeys();
void setHotkeys(const HotkeySeam* seam);
const VolumeWindowSeam& volumeWindows();
void setVolumeWindows(const VolumeWindowSeam* seam);
}  // namespace widgetseams
