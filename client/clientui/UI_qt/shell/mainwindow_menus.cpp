// The menu bar, the away and speaker menus, and the tool bar.

#include "mainwindow.h"

#include "foundation/iconmanager.h"
#include "seams/serverviewmanager.h"
#include "widgets/improvedmenubar.h"
#include "widgets/improvedtoolbar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

namespace {

constexpr quint32 kAwayButtonId = 0x1050006;
constexpr quint32 kSpeakerMuteButtonId = 0x105000A;
// The bookmarks menu's "&Manage Bookmarks", in the Dialogs category.
constexpr quint32 kManageBookmarksId = 0x3020019;

}  // namespace

QMenu* MainWindow::addMenuWithActions(const QString& title, const QList<QAction*>& actions) {
    QMenu* menu = m_pMenuBar->addMenu(title);
    for (QAction* action : actions) {
        if (action == nullptr)
            menu->addSeparator();
        else
            menu->addAction(action);
    }
    return menu;
}

void MainWindow::createMenus() {
    m_pMenuBar = new ImprovedMenuBar(this);
    setMenuBar(m_pMenuBar);

    const QList<QAction*> viewActions = {m_pToolBar->toggleAction(), m_pServerViewManager->serverTabsAction(),
                                         m_pActionStatusBar,         m_pActionMasterVolume,
                                         m_pActionSeparator,         m_pActionCustomizeToolbar};
    for (int i = 0; i < viewActions.size(); ++i) {
        QAction* action = viewActions.at(i);
        if (action == nullptr) continue;
        m_pMenuBar->addContextAction(action);
        if (i > 0) m_pToolBar->addContextAction(action);
        m_pServerViewManager->addAction(action);
    }

    m_pConnectionsMenu = addMenuWithActions(tr("&Connections"),
                                            {m_pActionConnect, m_pActionDisconnectCurrent, m_pActionDisconnectAll,
                                             m_pActionServerList, nullptr, m_pActionQuit});
    QObject::connect(m_pConnectionsMenu, &QMenu::aboutToShow, this, &MainWindow::onUpdateConnectionsMenu);

    // The bookmarks subsystem owns this menu's content.
    m_pBookmarksMenu = m_pMenuBar->addMenu(tr("&Bookmarks"));
    if (QAction* manage = m_seams.bookmarks ? m_seams.bookmarks->manageBookmarksAction() : nullptr)
        m_toolbarItems.insert(kManageBookmarksId, manage);

    m_pSelfMenu = m_pMenuBar->addMenu(tr("&Self"));
    QObject::connect(m_pSelfMenu, &QMenu::aboutToShow, this, &MainWindow::onUpdateSelfMenu);

    m_pPermissionsMenu = addMenuWithActions(
        tr("Per&missions"), {m_pActionPermServerGroups, m_pActionPermClient, m_pActionPermChannel,
                             m_pActionPermChannelGroups, m_pActionPermChannelClient, nullptr,
                             m_pActionChannelGroupsOfClient, m_pActionListAllClients, nullptr, m_pActionTokenView,
                             m_pActionUseToken});
    QObject::connect(m_pPermissionsMenu, &QMenu::aboutToShow, this, &MainWindow::onUpdatePermissionMenu);

    m_pToolsMenu = addMenuWithActions(
        tr("&Tools"), {m_pActionFriendFoe, m_pActionUrlCatcher, m_pActionFileTransfer, m_pActionInviteBuddy,
                       m_pActionOfflineMessages, m_pActionWhisperLists, m_pActionWhisperHistory, m_pActionClientLog,
                       nullptr, m_pActionBanList, m_pActionComplaints, m_pActionServerQueryLogin, m_pActionServerLog,
                       nullptr, m_pActionStartRecording, m_pActionStopRecording, nullptr, m_pActionOverwolf});
    QObject::connect(m_pToolsMenu, &QMenu::aboutToShow, this, &MainWindow::onUpdateToolsMenu);

    m_pSettingsMenu = addMenuWithActions(tr("&Settings"), {m_pActionSetupWizard, nullptr, m_pActionIdentities,
                                                           m_pActionPlugins, nullptr, m_pActionOptions});
    QObject::connect(m_pSettingsMenu, &QMenu::aboutToShow, this, &MainWindow::onUpdateSettingsMenu);

    m_pPluginsMenu = m_pMenuBar->addMenu(tr("P&lugins"));
    QObject::connect(m_pPluginsMenu, &QMenu::aboutToShow, this, &MainWindow::onUpdatePluginsMenu);

    m_pHelpMenu = addMenuWithActions(
        tr("&Help"), {m_pActionVisitWebpage, m_pActionSupportForum, m_pActionTutorials, m_pActionRentServer, nullptr,
                      m_pActionCheckUpdate, m_pActionNewsBrowser, m_pActionChangeLog, m_pActionNewsTicker, nullptr,
                      m_pActionAbout});

    m_pAwayMenu = new QMenu(QStringLiteral("Away Menu"), this);
    m_pAwayMenu->setIcon(IconManager::getIcon(QStringLiteral("16x16_away.png")));
    QObject::connect(m_pAwayMenu, &QMenu::aboutToShow, this, &MainWindow::updateAwayMenu);
    QObject::connect(m_pAwayMenu, &QMenu::triggered, this, &MainWindow::onAwayMenuTriggered);

    m_pAwayOnActiveServerMenu = new QMenu(tr("On active server"), this);
    m_pAwayOnActiveServerMenu->setIcon(IconManager::getIcon(QStringLiteral("16x16_away.png")));
    QObject::connect(m_pAwayOnActiveServerMenu, &QMenu::triggered, this, &MainWindow::onAwayMenuTriggered);

    m_pSpeakerMenu = new QMenu(this);
    m_pSpeakerMenu->addAction(m_pActionMuteOutput);
    m_pSpeakerMenu->addAction(m_pActionMuteGlobalOutput);
}

void MainWindow::createToolBars() {
    // The tool bar owns the wrappers of the widgets it shows; dropping a
    // wrapper drops its widget, so the old buttons go with their wrappers
    // (later: a button's menu may be what is running now) and the stretcher
    // at once.
    QList<QAction*> ownActions;
    for (QAction* action : m_pToolBar->actions()) {
        if (action->parent() == m_pToolBar && action != m_pActionMasterVolumeWidget) ownActions.append(action);
    }
    for (QToolButton* button : {m_pAwayButton, m_pSpeakerMuteButton}) {
        if (button == nullptr) continue;
        if (button->menu() != nullptr) button->menu()->hide();
        // A button the stored layout left out has no wrapper.
        if (button->parent() == nullptr) button->deleteLater();
    }
    m_pToolBar->clear();
    m_pAwayButton = nullptr;
    m_pSpeakerMuteButton = nullptr;
    for (QAction* action : ownActions) {
        auto* wrapper = qobject_cast<QWidgetAction*>(action);
        if (wrapper != nullptr && wrapper->defaultWidget() == m_pToolbarStretcher)
            delete wrapper;
        else
            action->deleteLater();
    }
    m_pToolbarStretcher = new QWidget;
    m_pToolbarStretcher->setObjectName(QStringLiteral("ToolbarStretcher"));
    auto* stretch = new QHBoxLayout(m_pToolbarStretcher);
    stretch->addStretch();

    m_pAwayButton = new QToolButton;
    m_pAwayButton->setObjectName(QStringLiteral("AwayButton"));
    m_pAwayButton->setDefaultAction(m_pActionToggleAway);
    m_pAwayButton->setPopupMode(QToolButton::MenuButtonPopup);
    m_pAwayButton->setMenu(m_pAwayMenu);
    m_pAwayButton->setFocusPolicy(Qt::ClickFocus);
    m_toolbarItems.insert(kAwayButtonId, m_pAwayButton);

    m_pSpeakerMuteButton = new QToolButton;
    m_pSpeakerMuteButton->setObjectName(QStringLiteral("SpeakerMuteButton"));
    m_pSpeakerMuteButton->setPopupMode(QToolButton::MenuButtonPopup);
    m_pSpeakerMuteButton->setDefaultAction(m_pActionMuteOutput);
    m_pSpeakerMuteButton->setMenu(m_pSpeakerMenu);
    m_pSpeakerMuteButton->setFocusPolicy(Qt::ClickFocus);
    m_toolbarItems.insert(kSpeakerMuteButtonId, m_pSpeakerMuteButton);

    if (!m_seams.placeStoredToolBarLayout(this, m_pToolBar)) {
        m_pToolBar->addWidget(m_pAwayButton);
        m_pToolBar->addAction(m_pActionActivateInput);
        m_pToolBar->addAction(m_pActionMuteInput);
        m_pToolBar->addWidget(m_pSpeakerMuteButton);
        m_pToolBar->addSeparator();
        m_pToolBar->addSeparator();
        m_pToolBar->addAction(m_pActionFriendFoe);
    }

    m_pToolBar->addWidget(m_pToolbarStretcher);
    // The audio tools' slider, made once and connected once: its wrapper
    // stays, so clearing the tool bar takes it out without deleting it.
    // Made anew at every rebuild (every tab change), a step or drag within
    // its apply delay of a change would be lost, and the new one writes the
    // profile again. Without the audio tools the slot holds an empty widget
    // so the action keeps its visibility.
    if (m_pActionMasterVolumeWidget == nullptr) {
        QWidget* volume = m_seams.masterVolume->makeToolBarWidget(m_pToolBar);
        if (volume == nullptr) {
            volume = new QWidget;
            volume->setObjectName(QStringLiteral("MasterVolumeWidget"));
        }
        auto* wrapper = new QWidgetAction(m_pToolBar);
        wrapper->setDefaultWidget(volume);
        m_pActionMasterVolumeWidget = wrapper;
    }
    m_pToolBar->addAction(m_pActionMasterVolumeWidget);
    m_pActionMasterVolumeWidget->setVisible(m_pActionMasterVolume->isChecked());
    // A hidden action reads as disabled and hands that to its widget (and so
    // does every change of the action): the slider decides from the current
    // tab's playback profile again, or it would stay disabled once shown.
    m_seams.masterVolume->updateFromCurrentServer();
    m_pToolBar->addAction(m_pActionHosterButton);
}
