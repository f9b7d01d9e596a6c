/*
 * Ties the desktop's tray to the main window through TrayHost: clicks and menu entries become
 * calls on the host, and the host's messages and icon come back through slots. The connection and
 * mute actions are borrowed from the caller, while show, hide and quit belong to the icon. Which
 * of show and hide appears is worked out only in updateMenu, so it has to be called whenever the
 * window's visibility changes.
 */
#include "shell/trayicon.h"

#include "foundation/iconmanager.h"
#include "shell/trayhost.h"
#include "foundation/settings/settingsdatabase.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace {

void setBold(QAction* action) {
    QFont font = action->font();
    font.setBold(true);
    action->setFont(font);
}

const QString kGroup = QStringLiteral("Application");

}  // namespace

// The host must not be null, as it is used before the body runs. Its QObject becomes the parent,
// so the icon is deleted with the window.
TrayIcon::TrayIcon(TrayHost* host, QAction* muteMicrophone, QAction* muteSpeakers, QAction* connectAction,
                   QAction* disconnectCurrent, QAction* disconnectAll)
    : QSystemTrayIcon(host->hostObject()), m_host(host) {
    setIcon(m_host->currentWindowIcon());
    setToolTip(trayTitle());
    m_useDoubleClick = SettingsDatabase::instance()->getValue(kGroup, QStringLiteral("UseDoubleClick"), true).toBool();
    m_minimizeToTray = SettingsDatabase::instance()->getValue(kGroup, QStringLiteral("MinimizeToTray"), true).toBool();
    connect(this, &QSystemTrayIcon::activated, this, &TrayIcon::onTrayActivated);
    QObject* window = m_host->hostObject();
    // The window is known here only as a QObject, hence the lookup and connection by text. Asking
    // first avoids Qt's run-time warning for a host without the signal; the signature has to stay
    // in Qt's normalised form, without spaces.
    if (window && window->metaObject()->indexOfSignal("showTrayMessage(QString,QString)") >= 0)
        connect(window, SIGNAL(showTrayMessage(QString,QString)), this, SLOT(onShowTrayMessage(QString,QString)));
    buildMenu(muteMicrophone, muteSpeakers, connectAction, disconnectCurrent, disconnectAll);
}

// The menu has no parent and setContextMenu does not take ownership, so it is deleted here. The
// borrowed actions survive, since a menu does not own actions added to it this way.
TrayIcon::~TrayIcon() { delete m_menu; }

QString TrayIcon::trayTitle() { return tr("Vocamesh 3 Client"); }

bool TrayIcon::canHideToTray() { return QSystemTrayIcon::isSystemTrayAvailable(); }

void TrayIcon::buildMenu(QAction* muteMicrophone, QAction* muteSpeakers, QAction* connectAction,
                         QAction* disconnectCurrent, QAction* disconnectAll) {
    m_showAction = new QAction(IconManager::getIcon(QStringLiteral("16x16_subscribe_to_channel.png")), tr("&Show"), this);
    m_hideAction =
        new QAction(IconManager::getIcon(QStringLiteral("16x16_unsubscribe_from_channel.png")), tr("&Hide"), this);
    m_quitAction = new QAction(IconManager::getIcon(QStringLiteral("16x16_quit.png")), tr("&Quit"), this);
    setBold(m_showAction);
    setBold(m_hideAction);
    connect(m_showAction, &QAction::triggered, this, [this] { m_host->bringToTop(false); });
    connect(m_hideAction, &QAction::triggered, this, &TrayIcon::hideWindowToTray);
    connect(m_quitAction, &QAction::triggered, this, [this] { m_host->quit(); });

    m_menu = new QMenu(QStringLiteral("Tray Menu"));
    m_menu->addAction(m_showAction);
    m_menu->addAction(m_hideAction);
    m_menu->addSeparator();
    // Null actions are left out. If a whole group is missing, two separators meet, which QMenu
    // shows as one by default.
    for (QAction* action : {connectAction, disconnectCurrent, disconnectAll})
        if (action)
            m_menu->addAction(action);
    m_menu->addSeparator();
    for (QAction* action : {muteMicrophone, muteSpeakers})
        if (action)
            m_menu->addAction(action);
    m_menu->addSeparator();
    m_menu->addAction(m_quitAction);

    // Assumes a visible window until the first updateMenu.
    m_showAction->setVisible(false);
    m_hideAction->setVisible(canHideToTray());
    setContextMenu(m_menu);
}

// A hidden window offers Show and a visible one Hide; a visible window without a tray offers
// neither.
void TrayIcon::updateMenu() {
    const bool visible = m_host->isWindowVisible();
    m_showAction->setVisible(!visible);
    m_hideAction->setVisible(visible && canHideToTray());
}

void TrayIcon::setMinimizeToTray(bool on) { m_minimizeToTray = on; }

// The tray is looked up at each call, so one that appears later counts without setting the switch
// again.
bool TrayIcon::minimizeToTray() const { return m_minimizeToTray && canHideToTray(); }

void TrayIcon::showMessage(const QString& title, const QString& text) {
    // The class name is needed: the two-argument showMessage hides the base class's overloads.
    QSystemTrayIcon::showMessage(title, text, QSystemTrayIcon::Information, kMessageMs);
}

void TrayIcon::onShowTrayMessage(const QString& title, const QString& text) { showMessage(title, text); }

void TrayIcon::onTrayActivated(QSystemTrayIcon::ActivationReason reason) {
    // Just one kind of click toggles; if both did, a double click also reported as a single one
    // would toggle twice.
    const ActivationReason toggle = m_useDoubleClick ? QSystemTrayIcon::DoubleClick : QSystemTrayIcon::Trigger;
    if (reason != toggle)
        return;
    if (m_host->isWindowVisible())
        hideWindowToTray();
    else
        m_host->bringToTop(false);
}

// With tab 3 current, 3 and 0 refresh the icon and 5 is ignored.
void TrayIcon::onResetIcon(quint64 serverConnectionHandlerID) {
    if (serverConnectionHandlerID == 0 || serverConnectionHandlerID == m_host->currentServerConnectionHandlerID())
        onResetIcon();
}

void TrayIcon::onResetIcon() { setIcon(m_host->currentWindowIcon()); }

void TrayIcon::hideWindowToTray() {
    // Checked again here because a click does not go through the menu, and the tray may have gone
    // since updateMenu last ran.
    if (!canHideToTray())
        return;
    m_host->hideToTray(false);
}
