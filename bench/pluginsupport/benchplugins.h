// Loading of the benches' test plug-ins: the program folder points at the
// folder the build put the plug-ins in, the configuration at a temporary
// folder, every plug-in there is loaded by the host, and one of their
// exports is looked up in each so the bench can call it bare.
#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <cstdio>
#include <vector>

#include "foundation/configlocation.h"
#include "pluginsupport.h"
#include "foundation/settings/settingsdatabase.h"

template <typename Export>
struct BenchPlugins {
    std::vector<Export> bare;
    std::vector<void*> handles;
};

// Empty (and a message on stderr) unless exactly `expected` plug-ins load.
template <typename Export>
BenchPlugins<Export> loadBenchPlugins(const QTemporaryDir& config, const QString& programRoot, int expected,
                                      const char* exportName) {
    const QString program = programRoot + QLatin1Char('/');
    ConfigLocation::Inputs inputs;
    inputs.environmentValue = [&config] { return config.path(); };
    inputs.arguments = [] { return QStringList(); };
    inputs.recordFolder = [&config](ConfigLocation::RecordScope) { return config.path() + QStringLiteral("/none/"); };
    inputs.applicationDir = [program] { return program; };
    inputs.homeConfigPath = [&config] { return config.path() + QLatin1Char('/'); };
    ConfigLocation::setInputsForTesting(inputs);

    BenchPlugins<Export> loaded;
    PluginSupport::loadAllPlugins();
    if (g_pluginSupport == nullptr || g_pluginSupport->plugins().size() != expected) {
        std::fprintf(stderr, "expected %d plug-ins in %s\n", expected, qPrintable(program));
        return loaded;
    }
    for (PluginInfo* plugin : g_pluginSupport->plugins()) {
        void* handle = dlopen(QFile::encodeName(plugin->m_filePath).constData(), RTLD_NOW | RTLD_NOLOAD);
        loaded.handles.push_back(handle);
        loaded.bare.push_back(reinterpret_cast<Export>(dlsym(handle, exportName)));
    }
    return loaded;
}

template <typename Export>
void unloadBenchPlugins(const BenchPlugins<Export>& loaded) {
    for (void* handle : loaded.handles) dlclose(handle);
    PluginSupport::unloadAllPlugins();
    SettingsDatabase::destroy();
}
