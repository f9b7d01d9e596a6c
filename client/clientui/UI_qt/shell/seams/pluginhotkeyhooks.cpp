#include "pluginhotkeyhooks.h"

namespace pluginhotkeyhooks {
namespace {
OpenRecorder& openHook() {
    static OpenRecorder f;
    return f;
}
BoundHotkeys& boundHook() {
    static BoundHotkeys f;
    return f;
}
}  // namespace

void setOpenRecorder(OpenRecorder open) {
    openHook() = std::move(open);
}

void setBoundHotkeys(BoundHotkeys bound) {
    boundHook() = std::move(bound);
}

bool openRecorder(const QString& pluginID, const QString& keyword, void* parentWindow,
                  std::function<void(const QString& key)> recorded) {
    return openHook() && openHook()(pluginID, keyword, parentWindow, std::move(recorded));
}

QStringList boundHotkeys(const QString& pluginID, const QStringList& keywords) {
    if (boundHook()) return boundHook()(pluginID, keywords);
    QStringList keys;
    for (qsizetype i = 0; i < keywords.size(); ++i) keys.append(QString());
    return keys;
}

}  // namespace pluginhotkeyhooks
