/*
 * Gives the plug-in host's tests a call journal, a folder and settings setup per case, and a way
 * to ask a loaded plug-in what the host told it. Lines enter the journal through the exported C
 * function and leave it as copies, with one mutex guarding both ways. The program folder and the
 * plug-in choices have to be set before the host loads, because they decide what it finds and
 * activates. The lookups at the end work only while the host keeps the library open.
 */
#include "pluginsupporttesting.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <dlfcn.h>

#include "foundation/configlocation.h"
#include "pluginsupport_plugininfo.h"
#include "foundation/settings/settingsdatabase.h"

namespace {
// Every access to the journal below takes this lock, so lines may arrive from any thread.
QMutex s_journalLock;
QStringList s_journal;
}  // namespace

// C linkage keeps the name unmangled and default visibility keeps it exported, so a library opened
// at run time can bind to it by name.
extern "C" __attribute__((visibility("default"))) void vmxtest_journal(const char* line) {
    QMutexLocker locker(&s_journalLock);
    s_journal.append(QString::fromUtf8(line));
}

namespace pstest {

QStringList journal() {
    QMutexLocker locker(&s_journalLock);
    return s_journal;
}

void clearJournal() {
    QMutexLocker locker(&s_journalLock);
    s_journal.clear();
}

QStringList journalOf(const QString& tag) {
    QStringList lines;
    // The colon belongs to the prefix, so tag "a" does not pick up lines of "auto". "a:text:hi:1"
    // comes back as "text:hi:1".
    const QString prefix = tag + QLatin1Char(':');
    for (const QString& line : journal()) {
        if (line.startsWith(prefix)) lines.append(line.mid(prefix.size()));
    }
    return lines;
}

QString caseFolder(const QString& caseName) {
    return QStringLiteral(VMX_TEST_PLUGIN_ROOT) + QLatin1Char('/') + caseName + QLatin1Char('/');
}

void useProgramFolder(const QString& caseName, const QString& configFolder) {
    ConfigLocation::Inputs inputs;
    // The functions are kept beyond this call, so they capture the folder by value.
    inputs.environmentValue = [configFolder] { return configFolder; };
    inputs.arguments = [] { return QStringList(); };
    inputs.recordFolder = [configFolder](ConfigLocation::RecordScope) { return configFolder + QStringLiteral("/none/"); };
    const QString program = caseFolder(caseName);
    inputs.applicationDir = [program] { return program; };
    inputs.homeConfigPath = [configFolder] { return configFolder + QLatin1Char('/'); };
    ConfigLocation::setInputsForTesting(inputs);
}

void setPluginChoices(const QList<QPair<QString, bool>>& choices) {
    SettingsDatabase* settings = SettingsDatabase::instance();
    // Old entries are removed first: a plug-in that is not listed must have no entry at all, which
    // is different from "false".
    for (const QString& key : settings->getKeys(QStringLiteral("Plugins"))) settings->remove(QStringLiteral("Plugins"), key);
    for (const auto& choice : choices) {
        settings->setValue(QStringLiteral("Plugins"), choice.first, choice.second ? QStringLiteral("true")
                                                                                   : QStringLiteral("false"));
    }
}

namespace {
// With RTLD_NOLOAD the result is null for a library that is not loaded; nothing is loaded by
// asking. A valid handle adds a reference, so each caller has to close it.
void* pluginHandle(PluginInfo* plugin) {
    // The host holds the library open; this only finds the same instance.
    return dlopen(QFile::encodeName(plugin->m_filePath).constData(), RTLD_NOW | RTLD_NOLOAD);
}
}  // namespace

const PluginFunctionTable* tableOf(PluginInfo* plugin) {
    void* handle = pluginHandle(plugin);
    if (handle == nullptr) return nullptr;
    using Get = const PluginFunctionTable* (*)();
    auto get = reinterpret_cast<Get>(dlsym(handle, "vmxtest_table"));
    const PluginFunctionTable* table = get != nullptr ? get() : nullptr;
    // Gives back only the reference taken above. The table stays readable as long as the host
    // holds the library.
    dlclose(handle);
    return table;
}

QString registeredIDAsToldTo(PluginInfo* plugin) {
    void* handle = pluginHandle(plugin);
    if (handle == nullptr) return QString();
    using Get = const char* (*)();
    auto get = reinterpret_cast<Get>(dlsym(handle, "vmxtest_registeredID"));
    // Copied into a QString before the handle is closed, so the result does not depend on the
    // library's memory.
    const QString id = get != nullptr ? QString::fromUtf8(get()) : QString();
    dlclose(handle);
    return id;
}

void RecordingUiServices::pluginActivationChanged(PluginInfo* plugin, bool activated) {
    activationNotices.append({plugin->m_name, activated});
}

}  // namespace pstest
