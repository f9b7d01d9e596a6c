/*
 * Picks free preset names and hands out the installed preset store, or a built-in default when
 * none is installed.
 */
#include "awaypresetstore.h"

#include <QCoreApplication>

namespace {
const AwayPresetStore* g_installed = nullptr;

bool taken(const QString& name, const QList<AwayPresetStore::Preset>& presets) {
    for (const AwayPresetStore::Preset& p : presets)
        if (p.name == name) return true;
    return false;
}
}  // namespace

QString AwayPresetStore::uniqueName(const QString& name, const QList<Preset>& presets) {
    const QString base = name.isEmpty() ? QCoreApplication::translate("StatusModel", "New Preset") : name;
    if (!taken(base, presets)) return base;
    // Ends because the list is finite: with "Gone" and "Gone1" taken, "Gone" yields "Gone2".
    for (int n = 1;; ++n) {
        const QString candidate = base + QString::number(n);
        if (!taken(candidate, presets)) return candidate;
    }
}

const AwayPresetStore& AwayPresetStore::current() {
    static const AwayPresetStore standIn;
    return g_installed != nullptr ? *g_installed : standIn;
}

void AwayPresetStore::setCurrent(const AwayPresetStore* store) {
    // Only the pointer is kept, so the store must outlive its use; null brings the default back.
    g_installed = store;
}
