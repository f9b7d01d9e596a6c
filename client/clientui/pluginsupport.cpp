/*
 * Loads plug-in libraries from a folder, keeps them in load order and passes chat commands,
 * hotkeys, menu requests, messages and voice data to them. loadAllPlugins publishes the host and
 * then scans; the scan filters file names, derives an ID, picks a load mode from the stored
 * choices and hands the file to loadPlugin. UI events then walk m_plugins and call an export by
 * its position, while logging and voice data enter through static functions that find the host
 * through g_pluginSupport. Those may run on other threads, so the list is changed under the write
 * lock. Keywords merely point at plug-ins, but menu entries are owned here and deleted by hand.
 */
#include "pluginsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include "foundation/bbcodetext.h"
#include "foundation/configlocation.h"
#include "foundation/uilog.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

// The base name: the file name without folder and without everything from
// its first ".".
QString baseName(const QString& path) {
    const QString fileName = QFileInfo(path).fileName();
    // The first dot counts, not the last, so "foo.1.2.so" gives "foo".
    const int dot = fileName.indexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

// Platform suffixes cut from the plug-in ID, tried in this order.
const char* const kPlatformSuffixes[] = {"win32", "linux_x86", "x86", "32", "win64", "linux_amd64",
                                         "amd64", "x64", "64", "mac", "i386", "ppc"};
// Base-name endings of builds for the other processor width.
const char* const kOtherWidthEndings[] = {"win32", "linux_x86", "x86", "32"};
const char* const kCapitalWin32 = "WIN32";

const char* const kPluginsGroup = "Plugins";

// Plug-in texts are UTF-8 throughout, also those older plug-ins wrote one
// byte per character (menu texts, icon names, folder paths, texts to link,
// tokens): on Linux a char string is UTF-8, and ASCII reads the same either
// way.
QString fromPlugin(const char* text) { return text != nullptr ? QString::fromUtf8(text) : QString(); }

// Reads a fixed-size character field that need not end in a zero byte: the length stops at the
// first zero or at size, whichever comes first.
QString fixedText(const char* text, int size) { return QString::fromUtf8(text, int(qstrnlen(text, uint(size)))); }

}  // namespace

// ---- loading

void PluginSupport::loadAllPlugins() {
    PluginSupport* host = new PluginSupport;
    {
        // The lock covers just the pointer swap. It must be free again before the scan, because
        // loadPlugin takes the same lock for writing. Publishing first means a shared walk during
        // the scan already reaches the plug-ins appended so far.
        QWriteLocker locker(&g_pluginLock);
        g_pluginSupport = host;
    }
    host->scanPluginsFolder(ConfigLocation::programFilesPath(ConfigLocation::ProgramFiles::Library) + QStringLiteral("plugins"));
}

void PluginSupport::unloadAllPlugins() {
    PluginSupport* host = nullptr;
    {
        // Clearing the pointer under the write lock waits for running shared walks to end, and
        // later ones find no host. Only then can the host be deleted.
        QWriteLocker locker(&g_pluginLock);
        host = g_pluginSupport;
        g_pluginSupport = nullptr;
    }
    delete host;
}

PluginSupport::~PluginSupport() {
    QList<PluginInfo*> plugins;
    {
        // The list is emptied under the lock, but the plug-ins are deleted after it is released,
        // so no PluginInfo destructor runs while this function holds the write lock.
        QWriteLocker locker(&g_pluginLock);
        plugins.swap(m_plugins);
    }
    for (PluginInfo* plugin : plugins) delete plugin;
    clearPluginMenus();
    // The keyword table holds plain pointers to plug-ins that are deleted by now, so there is
    // nothing to free, only entries to drop.
    m_keywords.clear();
    m_loadErrors.clear();
}

// Derives the ID under which the on/off choice is stored, so that builds for different platforms
// share one choice. "libfoo_linux_amd64.so" loses its extension, then "lib", then "_linux_amd64",
// and gives "foo".
QString PluginSupport::pluginIDFromFileName(const QString& path) {
    QString id = baseName(path);
    if (id.startsWith(QLatin1String("lib"))) id.remove(0, 3);
    for (const char* suffix : kPlatformSuffixes) {
        const QString marked = QLatin1Char('_') + QLatin1String(suffix);
        // The suffix counts only after an underscore, so "foo64" stays whole. At most one is cut,
        // which is why "linux_amd64" must stand before "amd64" in the table: the other order would
        // leave "foo_linux".
        if (id.endsWith(marked)) {
            id.chop(marked.size());
            break;
        }
    }
    return id;
}

bool PluginSupport::isOtherWidthBuild(const QString& fileName) {
    const QString base = baseName(fileName);
    // The endings are case-sensitive, and a capital "WIN32" is part of a
    // name, not the lower-case width mark: "Foo_WIN32" loads, "foo32" and
    // "foo_win32" do not.
    if (base.endsWith(QLatin1String(kCapitalWin32))) return false;
    for (const char* ending : kOtherWidthEndings) {
        if (base.endsWith(QLatin1String(ending))) return true;
    }
    return false;
}

// Holds just the plug-ins with a stored choice. A missing key therefore means "never chosen",
// which the scan treats differently from a stored false.
QMap<QString, bool> PluginSupport::readPluginStates() {
    QMap<QString, bool> choices;
    SettingsDatabase* settings = SettingsDatabase::instance();
    for (const QString& key : settings->getKeys(QLatin1String(kPluginsGroup))) {
        choices.insert(key, settings->getValue(QLatin1String(kPluginsGroup), key).toBool());
    }
    return choices;
}

void PluginSupport::writePluginStates(const QMap<QString, bool>& states) {
    SettingsDatabase* settings = SettingsDatabase::instance();
    // Writes only the keys it is given; choices stored for other plug-ins stay as they are. The
    // values are the words "true" and "false", which QVariant::toBool turns back into the right
    // bool when read as text.
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        if (it.key().isEmpty()) continue;
        settings->setValue(QLatin1String(kPluginsGroup), it.key(),
                           it.value() ? QStringLiteral("true") : QStringLiteral("false"));
    }
}

// Returns false only when the folder does not exist; a folder without usable files still gives
// true. Files that fail to load show up in m_loadErrors, not in the result.
bool PluginSupport::scanPluginsFolder(const QString& folder) {
    QDir dir(folder);
    if (!dir.exists()) return false;
    // Sorting by name fixes the load order, and with it the order of the walks and who wins a
    // duplicate keyword.
    QStringList files = dir.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name);
    files.erase(std::remove_if(files.begin(), files.end(), [](const QString& f) { return isOtherWidthBuild(f); }),
                files.end());

    const QMap<QString, bool> choices = readPluginStates();

    const QString nativeFolder = QDir::toNativeSeparators(folder);
    for (const QString& file : files) {
        const QString id = pluginIDFromFileName(file);
        PluginLoadMode mode = Autoload;
        // Three outcomes: no stored choice leaves Autoload, a stored true gives Activate, and a
        // stored false gives InfoOnly, so a plug-in that was switched off is still loaded and
        // listed.
        if (choices.contains(id)) mode = choices.value(id) ? Activate : InfoOnly;
        loadPlugin(file, nativeFolder + QDir::separator() + file, mode);
    }
    return true;
}

// Takes a plug-in from file to list entry. On error the object is deleted and only its API version
// and message are kept, under the file name; otherwise m_plugins owns it.
void PluginSupport::loadPlugin(const QString& fileName, const QString& fullPath, PluginLoadMode mode) {
    auto* plugin = new PluginInfo;
    bool error = false;
    QString message;
    const bool loaded = plugin->load(fullPath, mode, &error, &message);
    if (loaded && plugin->m_activated) {
        registerKeyword(plugin);
        plugin->registerPluginID();
    }
    if (error) {
        m_loadErrors.insert(fileName, PluginLoadError{plugin->m_apiVersion, message});
        delete plugin;
        return;
    }
    {
        // Other threads may be walking the list, and an append can move its storage. Loading
        // happened before this point, so the write lock is held only for the append.
        QWriteLocker locker(&g_pluginLock);
        m_plugins.append(plugin);
    }
    // Runs once the plug-in is in the list, where hotkeyEvent looks it up.
    plugin->initHotkeys();
}

// Goes by the plug-in's own name, not its file name, and stops at the first match. One that is
// already active is left alone and nothing is logged.
void PluginSupport::activateClientQueryPlugin() {
    for (PluginInfo* plugin : m_plugins) {
        if (plugin->m_name != QLatin1String("ClientQuery")) continue;
        if (!plugin->m_activated) {
            plugin->activate();
            uilog::write(4, QStringLiteral("Activated ClientQuery plugin"), QString());
        }
        return;
    }
}

PluginInfo* PluginSupport::findPluginByRegisteredID(const QString& registeredID) const {
    for (PluginInfo* plugin : m_plugins) {
        if (plugin->m_registeredID == registeredID) return plugin;
    }
    return nullptr;
}

PluginInfo* PluginSupport::findPluginByPluginID(const QString& pluginID) const {
    for (PluginInfo* plugin : m_plugins) {
        if (plugin->pluginID() == pluginID) return plugin;
    }
    return nullptr;
}

// ---- keywords, commands, hotkeys

void PluginSupport::registerKeyword(PluginInfo* plugin) {
    if (plugin == nullptr || !plugin->m_valid || plugin->m_commandKeyword.isEmpty()) return;
    // The first plug-in to claim a keyword keeps it. A later one is logged and stays loaded, but
    // cannot be reached through that keyword.
    if (m_keywords.contains(plugin->m_commandKeyword)) {
        uilog::write(4,
                     QStringLiteral("Plugin attempts to register duplicate keyword: ") + plugin->m_name +
                         QStringLiteral(" (") + plugin->m_commandKeyword + QStringLiteral(")"),
                     QString());
        return;
    }
    m_keywords.insert(plugin->m_commandKeyword, plugin);
}

void PluginSupport::unregisterKeyword(PluginInfo* plugin) {
    if (plugin == nullptr || !plugin->m_valid || plugin->m_commandKeyword.isEmpty()) return;
    auto it = m_keywords.find(plugin->m_commandKeyword);
    // The pointer is compared as well as the keyword: a plug-in whose duplicate was refused must
    // not remove the entry of the one that holds it.
    if (it != m_keywords.end() && it.value() == plugin) m_keywords.erase(it);
}

// The first character is skipped as the command mark, whatever it is. "/test  hello " has its
// space at 5, so the keyword is "test" and the trimmed argument "hello". "/test " still calls the
// plug-in, with an empty argument. The result is true only when the plug-in returns 0.
bool PluginSupport::processCommand(quint64 serverConnectionHandlerID, const QString& commandLine) {
    // A keyword alone, without arguments, is never passed to a plug-in.
    const int space = commandLine.indexOf(QLatin1Char(' '), 1);
    if (space < 0) return false;
    const QString keyword = commandLine.mid(1, space - 1);
    // An unknown keyword gives a null pointer. An empty one, as from "/ x", finds nothing either,
    // because registerKeyword refuses empty keywords.
    PluginInfo* plugin = m_keywords.value(keyword);
    if (plugin == nullptr || !plugin->hasExport(PluginExport_processCommand)) return false;
    const QString arguments = commandLine.mid(space + 1).trimmed();
    return callExport<PluginExport_processCommand>(plugin, serverConnectionHandlerID, arguments) == 0;
}

void PluginSupport::hotkeyEvent(const QString& pluginID, const QString& keyword) {
    PluginInfo* plugin = findPluginByPluginID(pluginID);
    if (plugin == nullptr || !plugin->m_valid || !plugin->hasExport(PluginExport_onHotkeyEvent)) return;
    callExport<PluginExport_onHotkeyEvent>(plugin, keyword);
}

// ---- menus

void PluginSupport::registerPluginMenus(PluginInfo* plugin) {
    if (plugin == nullptr || !plugin->m_activated || !plugin->m_valid ||
        !plugin->hasExport(PluginExport_initMenus) || !plugin->hasExport(PluginExport_freeMemory) ||
        plugin->m_registeredID.isEmpty()) {
        return;
    }
    PluginMenuItem** items = nullptr;
    char* menuIcon = nullptr;
    plugin->exportAt<PluginExport_initMenus>()(&items, &menuIcon);
    auto freeMemory = plugin->exportAt<PluginExport_freeMemory>();

    // The icons lie in the plug-in's folder below the plugins folder the
    // scan loaded it from. An installed program keeps that folder with its
    // libraries, not with the data files the application path names, so
    // icon names taken from there would point at files that do not exist.
    const QString iconFolder = ConfigLocation::programFilesPath(ConfigLocation::ProgramFiles::Library) + QStringLiteral("plugins/") +
                               plugin->pluginID() + QLatin1Char('/');
    PluginMenuSet set;
    const QString menuIconName = fromPlugin(menuIcon);
    if (!menuIconName.isEmpty()) set.icon = iconFolder + menuIconName;
    // The name has been copied into a QString by now, so the plug-in's buffer can go.
    freeMemory(menuIcon);
    if (items == nullptr) return;

    // The array ends with a null pointer; there is no separate count.
    for (PluginMenuItem** entry = items; *entry != nullptr; ++entry) {
        const PluginMenuItem* item = *entry;
        auto* menuEntry = new PluginMenuEntry;
        // Menu text and icon name: UTF-8, as every plug-in text (see fromPlugin).
        const QString iconName = fixedText(item->icon, PLUGIN_MENU_BUFSZ);
        if (!iconName.isEmpty()) menuEntry->icon = iconFolder + iconName;
        menuEntry->text = fixedText(item->text, PLUGIN_MENU_BUFSZ);
        menuEntry->data.insert(QStringLiteral("id"), int(item->id));
        menuEntry->data.insert(QStringLiteral("type"), int(item->type));
        menuEntry->data.insert(QStringLiteral("pluginID"), plugin->m_registeredID);
        // The index operator creates the list for a menu type on its first item, and appending
        // keeps the plug-in's order within the type.
        set.menus[int(item->type)].append(menuEntry);
    }
    auto old = m_menus.find(plugin->m_registeredID);
    if (old != m_menus.end()) {
        // The sets hold raw pointers, so replacing a set in the hash would not delete its entries.
        // They have to be deleted before the insert below.
        for (const auto& list : old->menus) qDeleteAll(list);
    }
    m_menus.insert(plugin->m_registeredID, set);

    // Items first, the array last, because this loop still reads the item pointers from the array.
    for (PluginMenuItem** entry = items; *entry != nullptr; ++entry) freeMemory(*entry);
    freeMemory(items);
}

void PluginSupport::removePluginMenus(PluginInfo* plugin) {
    if (plugin == nullptr || plugin->m_registeredID.isEmpty()) return;
    auto it = m_menus.find(plugin->m_registeredID);
    if (it == m_menus.end()) return;
    for (const auto& list : it->menus) qDeleteAll(list);
    m_menus.erase(it);
}

void PluginSupport::clearPluginMenus() {
    for (const PluginMenuSet& set : m_menus) {
        for (const auto& list : set.menus) qDeleteAll(list);
    }
    m_menus.clear();
}

// Starts from nothing and asks the plug-ins again in load order. Those that are not activated are
// passed over by registerPluginMenus, so their old menus disappear. Pointers to earlier entries
// are invalid afterwards.
void PluginSupport::rebuildPluginMenus() {
    if (!m_menus.isEmpty()) clearPluginMenus();
    for (int i = 0; i < m_plugins.size(); ++i) registerPluginMenus(m_plugins.at(i));
}

// ---- walks on the UI thread

bool PluginSupport::textMessageEvent(quint64 serverConnectionHandlerID, anyID targetMode, anyID toID, anyID fromID,
                                     const QString& fromName, const QString& fromUniqueIdentifier,
                                     const QString& message, bool ffIgnored) {
    bool handled = false;
    const int ignored = ffIgnored ? 1 : 0;
    // Goes by index and reads the size each time round, so the loop holds no iterator that a list
    // change during a plug-in call would invalidate. A plug-in that handled the message does not
    // stop the walk.
    for (int i = 0; i < m_plugins.size(); ++i) {
        PluginInfo* plugin = m_plugins.at(i);
        if (!plugin->isCallable(PluginExport_onTextMessageEvent)) continue;
        if (callExport<PluginExport_onTextMessageEvent>(plugin, serverConnectionHandlerID, targetMode, toID, fromID,
                                                        fromName, fromUniqueIdentifier, message, ignored) != 0) {
            handled = true;
        }
    }
    return handled;
}

bool PluginSupport::clientPokeEvent(quint64 serverConnectionHandlerID, anyID fromClientID, const QString& pokerName,
                                    const QString& pokerUniqueIdentity, const QString& message, bool ffIgnored) {
    bool handled = false;
    // Links are marked once, before the walk, so the plug-ins all get the same prepared text.
    // textMessageEvent passes its message on unchanged.
    const QString linked = autoLinkUrls(message);
    const int ignored = ffIgnored ? 1 : 0;
    for (int i = 0; i < m_plugins.size(); ++i) {
        PluginInfo* plugin = m_plugins.at(i);
        if (!plugin->isCallable(PluginExport_onClientPokeEvent)) continue;
        if (callExport<PluginExport_onClientPokeEvent>(plugin, serverConnectionHandlerID, fromClientID, pokerName,
                                                       pokerUniqueIdentity, linked, ignored) != 0) {
            handled = true;
        }
    }
    return handled;
}

bool PluginSupport::serverErrorEvent(quint64 serverConnectionHandlerID, const QString& errorMessage,
                                     unsigned int error, const QString& returnCode, const QString& extraMessage,
                                     bool consumedByRequest) {
    const QStringList parts = returnCode.split(QLatin1Char(':'));
    // "PR:4:17" splits into three parts and goes to the plug-in registered as "4". "PR:4" has only
    // two and is treated like an ordinary return code.
    if (returnCode.startsWith(QLatin1String("PR:")) && parts.size() == 3) {
        PluginInfo* plugin = findPluginByRegisteredID(parts.at(1));
        // An error addressed to a plug-in that cannot be found ends here; it is not offered to the
        // others. consumedByRequest plays no part in this branch.
        if (plugin == nullptr || !plugin->hasExport(PluginExport_onServerErrorEvent)) return false;
        return callExport<PluginExport_onServerErrorEvent>(plugin, serverConnectionHandlerID, errorMessage, error,
                                                           returnCode, extraMessage) != 0;
    }
    if (!consumedByRequest) {
        forward<PluginExport_onServerErrorEvent>(serverConnectionHandlerID, errorMessage, error, returnCode,
                                                 extraMessage);
    }
    return false;
}

void PluginSupport::pluginCommandEvent(quint64 serverConnectionHandlerID, const QString& pluginName,
                                       const QString& command) {
    PluginInfo* plugin = findPluginByPluginID(pluginName);
    if (plugin == nullptr || !plugin->hasExport(PluginExport_onPluginCommandEvent)) return;
    callExport<PluginExport_onPluginCommandEvent>(plugin, serverConnectionHandlerID, pluginName, command);
}

void PluginSupport::currentServerConnectionChanged(quint64 serverConnectionHandlerID) {
    forward<PluginExport_currentServerConnectionChanged>(serverConnectionHandlerID);
}

void PluginSupport::avatarUpdated(quint64 serverConnectionHandlerID, anyID clientID, const QString* avatarPath) {
    // Plug-ins can tell "no path" (null) from an empty path, so the two are kept apart. The byte
    // array must outlive the walk, as pathArgument points into it.
    const QByteArray path = avatarPath != nullptr ? avatarPath->toUtf8() : QByteArray();
    const char* pathArgument = avatarPath != nullptr ? path.constData() : nullptr;
    forward<PluginExport_onAvatarUpdated>(serverConnectionHandlerID, clientID, pathArgument);
}

QString PluginSupport::infoRows(quint64 serverConnectionHandlerID, int itemType, quint64 itemID) {
    QString rows;
    for (int i = 0; i < m_plugins.size(); ++i) {
        PluginInfo* plugin = m_plugins.at(i);
        if (!plugin->m_valid || !plugin->hasExport(PluginExport_infoTitle) ||
            !plugin->hasExport(PluginExport_infoData) || !plugin->hasExport(PluginExport_freeMemory)) {
            continue;
        }
        // Angle brackets and ampersands in title and text are text. Plug-ins
        // often pass on what a server sent (names, descriptions); left
        // unescaped, such text would be read as markup of the page and could
        // break its table or make links of its own. Both are escaped first and
        // then read as BBCode, so only BBCode tags make markup.
        const QString title = bbcodeToHtml(escapeHtml(fromPlugin(plugin->exportAt<PluginExport_infoTitle>()())));
        if (title.isEmpty()) continue;
        char* data = nullptr;
        plugin->exportAt<PluginExport_infoData>()(serverConnectionHandlerID, itemID, PluginItemType(itemType), &data);
        // Null means the plug-in has nothing for this item. Any other result belongs to the
        // plug-in's allocator and is handed back below, even when its text turns out empty and
        // adds no row.
        if (data == nullptr) continue;
        const QString text = bbcodeToHtml(escapeHtml(QString::fromUtf8(data)));
        if (!text.isEmpty()) {
            rows += QStringLiteral("<tr><td><b>") + title + QStringLiteral(":</b></td><td>") + text +
                    QStringLiteral("</td></tr>");
        }
        plugin->exportAt<PluginExport_freeMemory>()(data);
    }
    return rows;
}

// ---- walks on other threads

void PluginSupport::userLoggingMessageEvent(const char* logMessage, int logLevel, const char* logChannel,
                                            quint64 logID, const char* logTime, const char* completeLogString) {
    // The pointers go to the plug-ins as they came, without the UTF-8 conversion the UI walks do,
    // and must stay valid until the walk returns.
    sharedWalk<PluginExport_onUserLoggingMessageEvent>([&](auto call) {
        call(logMessage, logLevel, logChannel, logID, logTime, completeLogString);
    });
}

void PluginSupport::editPlaybackVoiceDataEvent(quint64 serverConnectionHandlerID, anyID clientID, short* samples,
                                               int sampleCount, int channels) {
    // The plug-ins get the same sample buffer one after another in load order, so each hears what
    // the earlier ones changed. The shared lock is held throughout, and a slow plug-in delays both
    // the audio and anyone waiting to change the list.
    sharedWalk<PluginExport_onEditPlaybackVoiceDataEvent>(
        [&](auto call) { call(serverConnectionHandlerID, clientID, samples, sampleCount, channels); });
}

void PluginSupport::editCapturedVoiceDataEvent(quint64 serverConnectionHandlerID, short* samples, int sampleCount,
                                               int channels, int* edited) {
    sharedWalk<PluginExport_onEditCapturedVoiceDataEvent>(
        [&](auto call) { call(serverConnectionHandlerID, samples, sampleCount, channels, edited); });
}
