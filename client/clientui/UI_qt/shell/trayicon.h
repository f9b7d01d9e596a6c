#pragma once
// The icon in the desktop's tray for as long as the main window exists: a
// click (or double click) toggles the window between screen and tray, the
// context menu holds show/hide, the connection and mute actions and quit,
// and other parts show balloon messages through it.
//
// Many Linux desktops have no tray (plain X servers, GNOME without its
// extension). Without one the window never hides into the tray: hiding is
// refused and "minimize to tray" counts as off, so the window cannot vanish
// with no way back.

#include <QSystemTrayIcon>

class QAction;
class QMenu;
class TrayHost;

class TrayIcon : public QSystemTrayIcon {
    Q_OBJECT

public:
    // Balloons stay this long.
    static constexpr int kMessageMs = 10000;

    TrayIcon(TrayHost* host, QAction* muteMicrophone, QAction* muteSpeakers, QAction* connectAction,
             QAction* disconnectCurrent, QAction* disconnectAll);
    ~TrayIcon() override;

    static QString trayTitle();
    // True when the desktop shows tray icons, so hiding into it is safe.
    static bool canHideToTray();

    void updateMenu();
    void setMinimizeToTray(bool on);
    // The main window hides itself into the tray when minimized: the
    // setting, and only while a tray exists.
    bool minimizeToTray() const;
    bool useDoubleClick() const { return m_useDoubleClick; }
    void setUseDoubleClick(bool on) { m_useDoubleClick = on; }
    // The switch as set, whether or not a tray exists now.
    bool minimizeToTraySetting() const { return m_minimizeToTray; }
    void showMessage(const QString& title, const QString& text);

    QMenu* menu() const { return m_menu; }
    QAction* showAction() const { return m_showAction; }
    QAction* hideAction() const { return m_hideAction; }
    QAction* quitAction() const { return m_quitAction; }

public slots:
    void onTrayActivated(QSystemTrayIcon::ActivationReason reason);
    void onShowTrayMessage(const QString& title, const QString& text);
    void onResetIcon(quint64 serverConnectionHandlerID);
    void onResetIcon();

private:
    void buildMenu(QAction* muteMicrophone, QAction* muteSpeakers, QAction* connectAction, QAction* disconnectCurrent,
                   QAction* disconnectAll);
    void hideWindowToTray();

    TrayHost* m_host = nullptr;
    bool m_useDoubleClick = true;
    bool m_minimizeToTray = true;
    QAction* m_showAction = nullptr;
    QAction* m_hideAction = nullptr;
    QAction* m_quitAction = nullptr;
    QMenu* m_menu = nullptr;
};
