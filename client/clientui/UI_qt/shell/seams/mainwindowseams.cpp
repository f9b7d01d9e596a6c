/*
 * Gives the main window working defaults for services whose subsystems have not been installed.
 * The transfer getters read the settings database anew on each call and bound what they find, and
 * the plug-in source forwards to the global host, with empty or false answers while there is none.
 * All services hang off one process-wide set: start-up or tests put their own objects in first,
 * then fillStandIns() fills the null fields it covers and leaves installed ones alone.
 */
#include "mainwindowseams.h"

#include "evtconverterseam.h"
#include "pluginsupport.h"
#include "pluginsupport_lock.h"
#include "serverviewmanager.h"
#include "foundation/filehelpers.h"
#include "foundation/seams.h"
#include "foundation/settings/settingsdatabase.h"

#include <QInputDialog>
#include <QLineEdit>

namespace {
// The transfer manager's stored values as it reads them when it starts:
// counts bounded to 0..10 with uploads lowered so the sum stays at most 10,
// limits not below 0. A stored text that is no number is the default.
qint64 storedTransferValue(const char* key, qint64 fallback) {
    // The value goes through text so that a failed conversion can be told from a real 0. With a
    // fallback of 2, "abc" gives 2, and so does a number too large for 64 bits; "50" comes back as
    // 50 and is left for the caller to bound.
    bool ok = false;
    const qint64 value = SettingsDatabase::instance()
                             ->getValue(QStringLiteral("FileTransfer"), QString::fromLatin1(key), fallback)
                             .toString()
                             .toLongLong(&ok);
    return ok ? value : fallback;
}
}  // namespace

int TransfersSeam::simultaneousDownloads() const {
    // Bounded while still 64 bits wide, since narrowing first could turn a huge stored number into
    // an arbitrary small one; 5000000000 gives 10.
    return int(qBound(qint64(0), storedTransferValue("SimultaneousDownloads", 2), qint64(10)));
}

int TransfersSeam::simultaneousUploads() const {
    const int uploads = int(qBound(qint64(0), storedTransferValue("SimultaneousUploads", 2), qint64(10)));
    // Downloads take precedence: stored counts of 7 downloads and 6 uploads give 7 and min(6, 10 -
    // 7) = 3. The call is virtual, so a subclass that overrides only the download count also
    // changes this result, and must stay within 10 to keep it from going negative.
    return qMin(uploads, 10 - simultaneousDownloads());
}

qint64 TransfersSeam::downloadSpeedLimit() const {
    // A negative stored limit becomes 0, which means unlimited.
    return qMax(qint64(0), storedTransferValue("DownloadBandwidth", 0));
}

qint64 TransfersSeam::uploadSpeedLimit() const {
    return qMax(qint64(0), storedTransferValue("UploadBandwidth", 0));
}

bool PluginMenuSource::hasHost() const {
    return g_pluginSupport != nullptr;
}

QHash<QString, PluginMenuSet> PluginMenuSource::menuRegistry() const {
    // An empty result can mean no host or no menus; hasHost() tells them apart.
    return g_pluginSupport != nullptr ? g_pluginSupport->menuRegistry() : QHash<QString, PluginMenuSet>();
}

bool PluginMenuSource::findPlugin(const QString& registeredID, QString* name) const {
    if (g_pluginSupport == nullptr) return false;
    PluginInfo* plugin = g_pluginSupport->findPluginByRegisteredID(registeredID);
    if (plugin == nullptr) return false;
    // Written only on success, so a caller's string keeps its old content when false is returned;
    // a null name just tests for existence.
    if (name != nullptr) *name = plugin->m_name;
    return true;
}

bool PluginMenuSource::isMenuItemEnabled(const QString& registeredID, int menuItemID) const {
    if (g_pluginSupport == nullptr) return false;
    PluginInfo* plugin = g_pluginSupport->findPluginByRegisteredID(registeredID);
    // An unknown id counts as disabled, the same answer as without a host.
    return plugin != nullptr && plugin->isMenuItemEnabled(menuItemID);
}

void PluginMenuSource::loadAllPlugins() {
    // A static function, called without the host check that rebuildPluginMenus() makes.
    PluginSupport::loadAllPlugins();
}

void PluginMenuSource::unloadAllPlugins() {
    PluginSupport::unloadAllPlugins();
}

void PluginMenuSource::rebuildPluginMenus() {
    if (g_pluginSupport != nullptr) g_pluginSupport->rebuildPluginMenus();
}

MainWindowSeams& MainWindowSeams::current() {
    // Built on the first call and kept until the process ends, so the services it holds outlive
    // any single window unless a field is reset.
    static MainWindowSeams seams;
    return seams;
}

// Calling this again is harmless, as filled fields are skipped. It leaves offlineMessages,
// askQuitWithTransfers, makeSetupWizard and showWebServerList as they are, so users of those four
// must check for null.
void MainWindowSeams::fillStandIns() {
    if (!evtConverter) evtConverter = std::make_shared<StandInEvtConverter>();
    if (!keyBindings) keyBindings = std::make_shared<KeyBindingsSeam>();
    if (!bookmarks) bookmarks = std::make_shared<BookmarksSeam>();
    if (!identities) identities = std::make_shared<IdentitySeam>();
    if (!contacts) contacts = std::make_shared<ContactsSeam>();
    if (!profiles) profiles = std::make_shared<ProfileSeam>();
    if (!notifications) notifications = std::make_shared<NotificationsSeam>();
    if (!statusModel) statusModel = std::make_shared<StatusModelSeam>();
    if (!permissions) permissions = std::make_shared<PermissionsSeam>();
    if (!options) options = std::make_shared<OptionsSeam>();
    if (!plugins) plugins = std::make_shared<PluginMenuSource>();
    if (!sound3D) sound3D = std::make_shared<Sound3DSeam>();
    if (!masterVolume) masterVolume = std::make_shared<MasterVolumeSeam>();
    if (!recorder) recorder = std::make_shared<RecorderSeam>();
    if (!whispers) whispers = std::make_shared<WhisperSeam>();
    if (!styleSheetHelper) styleSheetHelper = std::make_shared<StyleSheetHelperSeam>();
    if (!chatTabs) chatTabs = std::make_shared<ChatTabsSeam>();
    if (!updater) updater = std::make_shared<UpdaterSeam>();
    if (!toolWindows) toolWindows = std::make_shared<ToolWindowsSeam>();
    if (!adminWindows) adminWindows = std::make_shared<AdminWindowsSeam>();
    if (!transfers) transfers = std::make_shared<TransfersSeam>();
    if (!clientLog) clientLog = std::make_shared<ClientLogSeam>();
    if (!remoteImages) remoteImages = std::make_shared<RemoteImageSeam>();
    if (!avatars) avatars = std::make_shared<AvatarSeam>();
    if (!askText) {
        askText = [](QWidget* parent, const QString& title, const QString& label, QString* text) {
            // The field starts empty whatever *text held, and *text is overwritten even on cancel,
            // so callers should go by the returned bool. The pointer must not be null.
            bool ok = false;
            *text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, QString(), &ok,
                                          Qt::WindowSystemMenuHint);
            return ok;
        };
    }
    if (!saveFileDialog) {
        saveFileDialog = [](QWidget* parent, const QString& title, const QString& file, const QString& filter) {
            // The foundation's dialog lives on the heap: a parent deleted
            // while it runs is a cancel, not a second deletion.
            return foundationseams::prompts().saveFileName(parent, title, file, filter);
        };
    }
    if (!warningBox) {
        warningBox = [](QWidget* parent, const QString& text) { showMessageBox(parent, text, 2); };
    }
    if (!placeStoredToolBarLayout) {
        placeStoredToolBarLayout = [](QWidget*, QWidget*) { return false; };
    }
    if (!makeServerViewManager) {
        // Each call builds a new widget and nothing here keeps it.
        makeServerViewManager = [](QWidget* window) -> ServerViewManager* {
            return new StandInServerViewManager(window);
        };
    }
}
