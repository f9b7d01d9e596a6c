/*
 * Turns a main window into a finished options dialog: it creates the dialog, builds the pages with
 * the window's services, connects their signals, then adds the pages in list order and completes
 * the setup. Connections are made where a page is built, while its concrete type is at hand; the
 * list keeps just the base type. The other functions cast a given or current dialog back to
 * OptionsDialog and pass a request on to it.
 */
#include "options/optionsdialogbuilder.h"

#include "chat/chattabwidget.h"
#include "hotkeys/setup/hotkeyssetup.h"
#include "options/applicationsetup.h"
#include "options/chatsetupdialog.h"
#include "options/downloadsetupdialog.h"
#include "options/guisetupdialog.h"
#include "options/messagessetup.h"
#include "options/notificationssetup.h"
#include "options/whispersetup.h"
#include "options/optionsdialog.h"
#include "options/optionssoundpages.h"
#include "options/securitysetupdialog.h"
#include "servertabs/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "widgets/profilemanager.h"

// For a widget that is no MainWindow the answer is null and *hotkeysPage stays untouched, so the
// caller has to initialise it.
QDialog* OptionsDialogBuilder::createOptionsDialog(QWidget* window, QWidget** hotkeysPage) {
    auto* mainWindow = qobject_cast<MainWindow*>(window);
    if (mainWindow == nullptr) return nullptr;
    return build(mainWindow, hotkeysPage);
}

// A null dialog and one of another class are both ignored, as qobject_cast gives null for either.
void OptionsDialogBuilder::showPage(QDialog* dialog, const QString& objectName) {
    if (auto* options = qobject_cast<OptionsDialog*>(dialog)) options->showPage(objectName);
}

void OptionsDialogBuilder::selectSoundProfiles(MainWindow* window, const QString& playback, const QString& capture) {
    if (window == nullptr) return;
    // The braces fill the pair as playback, then capture, the order selectSoundProfile() reads.
    // Both are strings, so a swap would still compile.
    if (auto* dialog = qobject_cast<OptionsDialog*>(window->optionsDialog()))
        dialog->selectSoundProfile({playback, capture});
}

OptionsDialog* OptionsDialogBuilder::build(MainWindow* window, QWidget** hotkeysPage) {
    auto* dialog = new OptionsDialog(window, Qt::WindowSystemMenuHint);
    ServerViewManager* tabs = window->serverViewManager();
    OptionsSoundPages& sound = OptionsSoundPages::current();

    // The pages in the list's order; one line each. A page that is not
    // there (null) gets no row.
    QList<AbstractOptionsPage*> pages;
    // The microphone switch and the opacity slider act on the window before
    // apply; Cancel (the dialog's rejected()) puts the window back to the
    // stored values by restoring both pages.
    auto* application = new ApplicationSetup(dialog, window);
    pages << application;
    QObject::connect(dialog, &QDialog::rejected, application, &AbstractOptionsPage::restore);
    auto* design = new GUISetupDialog(dialog, tabs, window, window->getTrayIcon());
    pages << design;
    QObject::connect(dialog, &QDialog::rejected, design, &AbstractOptionsPage::restore);
    auto* downloads = new DownloadSetupDialog(dialog);
    pages << downloads;
    QObject::connect(downloads, &DownloadSetupDialog::downloadFolderChanged, window, &MainWindow::downloadFolderChanged);
    // The folder travels both ways: the page's change goes to the window, and the window's signal
    // brings a change back to the page.
    QObject::connect(window, &MainWindow::downloadFolderChanged_FB, downloads,
                     &DownloadSetupDialog::onDownloadFolderChanged);
    pages << new SecuritySetupDialog(dialog);
    pages << sound.createPlaybackPage(dialog, window);
    pages << sound.createCapturePage(dialog, window);
    // The chat tabs are looked up by class and object name; if either no longer matches, the page
    // is handed null without a compile error.
    pages << new ChatSetupDialog(dialog, window->findChild<ChatTabWidget*>(QStringLiteral("ChatTabWidget")));
    pages << new WhisperSetup(dialog);
    auto* hotkeys = new HotkeysSetup(dialog, tabs, window);
    pages << hotkeys;
    // The rename slot belongs to the servertabs class, not to the type the window hands out. Where
    // the cast fails or the page has no profile manager, just this connection is left out.
    if (auto* serverTabs = qobject_cast<servertabs::ServerViewManager*>(tabs);
        serverTabs != nullptr && hotkeys->getProfileManager() != nullptr)
        QObject::connect(hotkeys->getProfileManager(), &ProfileManager::itemRenamed, serverTabs,
                         &servertabs::ServerViewManager::onHotkeyProfileRenamed);
    pages << new MessagesSetup(dialog);
    // Cancel reloads the current sound pack: the tree's edits reached the
    // notifications service before apply.
    auto* notifications = new NotificationsSetup(dialog);
    QObject::connect(dialog, &QDialog::rejected, notifications, &NotificationsSetup::onRejected);
    pages << notifications;
    // The page was built with the dialog as its parent, so the caller's pointer is good no longer
    // than the dialog.
    if (hotkeysPage != nullptr) *hotkeysPage = hotkeys;

    for (AbstractOptionsPage* page : std::as_const(pages))
        if (page != nullptr) dialog->addPage(page);
    // Has to follow the loop: the remembered page can be chosen only among rows that already
    // exist.
    dialog->finishSetup();
    return dialog;
}
