#include "pluginsupport_plugininfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QUuid>

#include "foundation/clientencryption.h"
#include "foundation/configlocation.h"
#include "foundation/uilog.h"
#include "pluginsupport.h"
#include "pluginsupport_functiontable.h"
#include "pluginsupport_hostfunctions.h"
#include "pluginsupport_library.h"
#include "pluginsupport_uiservices.h"

namespace {

// Load problems go to the log at INFO with an empty channel word.
void logLoad(const QString& text) { uilog::write(4, text, QString()); }

// The load errors are shown by the plug-in dialog, so they are translated
// with its texts, under the dialog's own class name: under any other name
// a translation of the dialog never reaches them and they stay in English.
const char* const kPluginDialogContext = "PluginDialog";

QString tr(const char* text) { return QCoreApplication::translate(kPluginDialogContext, text); }

// Plug-in texts are UTF-8 throughout, also those older plug-ins wrote one
// byte per character (menu texts, icon names, folder paths, texts to link,
// tokens): on Linux a char string is UTF-8, and ASCII reads the same either
// way.
QString fromPlugin(const char* text) { return text != nullptr ? QString::fromUtf8(text) : QString(); }

// The control plug-in's name and ID; only it receives the extra function.
const char* const kControlPluginName = "Vocamesh 3 control plugin";
const char* const kControlPluginID = "vocamesh_control_plugin";

// Where the host reports a second activation of an activated record: the
// place log readers and the plug-in dialog's support notes know it by,
// kept the same whichever source file of the host holds the check.
const char* const kActivationCheckSource = "client/clientui/pluginsupport";
constexpr unsigned kActivationCheckLine = 1278;

}  // namespace

PluginInfo::~PluginInfo() {
    deactivate();
}

void PluginInfo::setFlags(bool valid, bool activated) {
    QWriteLocker locker(&g_pluginLock);
    m_valid = valid;
    m_activated = activated;
}

void PluginInfo::resolve(int position) {
    m_exports[position] = pluginlibrary::symbol(m_library, pluginExportSymbol(position));
}

bool PluginInfo::load(const QString& path, PluginLoadMode mode, bool* error, QString* message) {
    // 1. A record whose library is still held is refused.
    setFlags(false, false);
    if (m_library != nullptr) {
        *error = true;
        *message = tr("Plugin already initialized");
        return false;
    }

    // 2. Open the library.
    QString reason;
    m_library = pluginlibrary::open(path, &reason);
    if (m_library == nullptr) {
        logLoad(QStringLiteral("Failed to load plugin: ") + path);
        // The system loader here reports a text (dlerror), not an error
        // number; the text is what tells the reader why the file failed.
        logLoad(QStringLiteral("LoadLibrary error: ") + reason);
        *error = true;
        *message = tr("Failed to open plugin.");
        return false;
    }

    // 3. The information exports.
    for (int position : {PluginExport_name, PluginExport_version, PluginExport_apiVersion, PluginExport_author,
                         PluginExport_description, PluginExport_commandKeyword}) {
        resolve(position);
    }
    if (!hasExport(PluginExport_name) || !hasExport(PluginExport_version) || !hasExport(PluginExport_apiVersion) ||
        !hasExport(PluginExport_author) || !hasExport(PluginExport_description)) {
        logLoad(QStringLiteral("Required plugin function name(), version(), apiVersion(), author() or "
                               "description() not found in plugin: ") +
                path);
        *error = true;
        *message = tr("Required plugin function name(), version(), apiVersion(), author() or description() not found.");
        unload();
        return false;
    }

    // 4. The interface version.
    m_apiVersion = exportAt<PluginExport_apiVersion>()();
    if (m_apiVersion != VMXPLUGIN_API_VERSION) {
        logLoad(QStringLiteral("Api version is not compatible for plugin: ") + path);
        *error = true;
        *message = tr("Api version is not compatible");
        unload();
        return false;
    }

    // 5. The texts.
    *error = false;
    message->clear();
    m_filePath = path;
    m_name = fromPlugin(exportAt<PluginExport_name>()());
    m_version = fromPlugin(exportAt<PluginExport_version>()());
    m_author = fromPlugin(exportAt<PluginExport_author>()());
    m_description = fromPlugin(exportAt<PluginExport_description>()());
    m_commandKeyword.clear();
    if (hasExport(PluginExport_commandKeyword)) m_commandKeyword = fromPlugin(exportAt<PluginExport_commandKeyword>()());

    // 6. Information only, or an autoload the plug-in did not ask for.
    resolve(PluginExport_requestAutoload);
    bool goOn = mode == Activate;
    if (mode == Autoload) goOn = hasExport(PluginExport_requestAutoload) && exportAt<PluginExport_requestAutoload>()() != 0;
    if (!goOn) {
        setFlags(true, false);
        unload();
        return true;
    }

    // 7. The exports without which it cannot run.
    for (int position : {PluginExport_setFunctionPointers, PluginExport_init, PluginExport_shutdown}) resolve(position);
    if (!hasExport(PluginExport_setFunctionPointers) || !hasExport(PluginExport_init) ||
        !hasExport(PluginExport_shutdown)) {
        logLoad(QStringLiteral("Required plugin function setFunctionPointers, init or shutdown not found in plugin: ") +
                path);
        *error = true;
        *message = tr("Required plugin function setFunctionPointers, init or shutdown not found.");
        unload();
        return false;
    }

    // 8.-10. The optional exports and the events.
    for (int position : {PluginExport_processCommand, PluginExport_registerPluginID, PluginExport_configure,
                         PluginExport_offersConfigure, PluginExport_currentServerConnectionChanged,
                         PluginExport_infoTitle, PluginExport_infoData, PluginExport_freeMemory,
                         PluginExport_initMenus, PluginExport_initHotkeys}) {
        resolve(position);
    }
    m_offersConfigure = 0;
    if (hasExport(PluginExport_offersConfigure)) m_offersConfigure = exportAt<PluginExport_offersConfigure>()();
    for (int position = PluginExport_onConnectStatusChangeEvent; position <= PluginExport_onServerTemporaryPasswordListEvent;
         ++position) {
        resolve(position);
    }
    for (int position = PluginExport_onAvatarUpdated; position <= PluginExport_onHotkeyRecordedEvent; ++position) {
        resolve(position);
    }

    // 11. The function table, as a copy.
    const PluginFunctionTable table = buildPluginFunctionTable();
    exportAt<PluginExport_setFunctionPointers>()(table);

    // 12. The control plug-in, when its signature checks out.
    if (m_name == QLatin1String(kControlPluginName) && pluginID() == QLatin1String(kControlPluginID) &&
        controlPluginSignatureAccepted()) {
        resolve(PluginExport_setFunctionPointersExtra);
        if (hasExport(PluginExport_setFunctionPointersExtra)) {
            exportAt<PluginExport_setFunctionPointersExtra>()(&vmxclient_requestCreatePrivateChannel);
        }
        resolve(PluginExport_onPrivateChannelCreatedEvent);
        resolve(PluginExport_onClientPrioritySpeakerChangedEvent);
    }

    // 13. Initialise.
    const int initResult = exportAt<PluginExport_init>()();
    if (initResult != 0) {
        m_initErrorHandled = initResult == -2;
        unload();
        return false;
    }
    m_initErrorHandled = false;

    // 14.
    setFlags(true, true);
    return true;
}

bool PluginInfo::controlPluginSignatureAccepted() {
    // Beside the plug-in in the program's plugins folder, not relative to
    // the working directory: a program started from a shell or a desktop
    // entry runs in whatever folder that was, so a working-directory path
    // would miss the signature shipped with the plug-in (the control
    // plug-in then loads without its extra functions), and would consult a
    // "plugins/" folder of whichever directory the user started it in.
    const QString signaturePath = ConfigLocation::programFilesPath(ConfigLocation::ProgramFiles::Library) + QStringLiteral("plugins/") +
                                  pluginID() + QStringLiteral(".dat");
    if (!QFile::exists(signaturePath)) return false;
    QFile data(m_filePath);
    QFile signature(signaturePath);
    return ClientEncryption::instance()->verifyFileSignature(data, signature, 0);
}

void PluginInfo::unload() {
    if (m_valid && g_pluginSupport != nullptr) g_pluginSupport->unregisterKeyword(this);
    if (hasExport(PluginExport_shutdown)) {
        const pluginhost::UiThreadInShutdown shuttingDown;
        exportAt<PluginExport_shutdown>()();
    }
    if (m_library != nullptr) {
        pluginlibrary::close(m_library);
        m_exports.fill(nullptr);
        m_library = nullptr;
    }
    if (m_activated) setFlags(m_valid, false);
}

bool PluginInfo::activate() {
    if (m_activated) {
        // The host's line ends with "; " (an empty detail), as log readers
        // know it. Written at ERROR: a CRITICAL line ends the process, where
        // this check only has the second load refused ("Plugin already
        // initialized") and the program goes on.
        uilog::write(LogLevel_ERROR,
                     uilog::assertionText(QStringLiteral("!m_activated"), kActivationCheckSource, kActivationCheckLine) +
                         QStringLiteral("; "),
                     QString());
    }
    bool error = false;
    QString message;
    const bool loaded = load(m_filePath, Activate, &error, &message);
    if (loaded && !error && g_pluginSupport != nullptr) {
        g_pluginSupport->registerKeyword(this);
        registerPluginID();
        initHotkeys();
        g_pluginSupport->registerPluginMenus(this);
    } else if (loaded && !error) {
        registerPluginID();
        initHotkeys();
    }
    if (PluginUiServices* services = pluginUiServices()) services->pluginActivationChanged(this, true);
    return loaded;
}

void PluginInfo::deactivate() {
    {
        QWriteLocker locker(&g_pluginLock);
        m_activated = false;
    }
    unload();
    if (PluginUiServices* services = pluginUiServices()) services->pluginActivationChanged(this, false);
    if (g_pluginSupport != nullptr) g_pluginSupport->removePluginMenus(this);
}

void PluginInfo::registerPluginID() {
    if (!m_valid || !hasExport(PluginExport_registerPluginID)) return;
    const QString id = QUuid::createUuid().toString(QUuid::WithBraces);
    exportAt<PluginExport_registerPluginID>()(id.toUtf8().constData());
    m_registeredID = id;
}

QString PluginInfo::pluginID() {
    if (!m_pluginIDKnown) {
        m_pluginID = PluginSupport::pluginIDFromFileName(m_filePath);
        m_pluginIDKnown = true;
    }
    return m_pluginID;
}

void PluginInfo::initHotkeys() {
    if (!m_valid || !hasExport(PluginExport_initHotkeys) || !hasExport(PluginExport_freeMemory)) return;
    PluginHotkey** hotkeys = nullptr;
    exportAt<PluginExport_initHotkeys>()(&hotkeys);
    if (hotkeys == nullptr) return;
    for (PluginHotkey** entry = hotkeys; *entry != nullptr; ++entry) {
        const PluginHotkey* hotkey = *entry;
        m_hotkeys.insert(QString::fromUtf8(hotkey->keyword, int(qstrnlen(hotkey->keyword, PLUGIN_HOTKEY_BUFSZ))),
                         QString::fromUtf8(hotkey->description,
                                           int(qstrnlen(hotkey->description, PLUGIN_HOTKEY_BUFSZ))));
    }
    for (PluginHotkey** entry = hotkeys; *entry != nullptr; ++entry) exportAt<PluginExport_freeMemory>()(*entry);
    exportAt<PluginExport_freeMemory>()(hotkeys);
}

bool PluginInfo::isMenuItemEnabled(int menuItemID) const { return m_menuStates.value(menuItemID, true); }

void PluginInfo::setMenuItemEnabled(int menuItemID, bool enabled) { m_menuStates.insert(menuItemID, enabled); }
