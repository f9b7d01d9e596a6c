#include "foundation/uilog.h"

#include <vmxclient/vmxclient.h>

namespace uilog {

namespace {
std::function<void(int, const QString&, const QString&)>& observer() {
    static std::function<void(int, const QString&, const QString&)> o;
    return o;
}
}  // namespace

void setObserverForTesting(std::function<void(int level, const QString& text, const QString& channel)> o) {
    observer() = std::move(o);
}

void write(int level, const QString& text, const QString& channel) {
    if (level < LogLevel_ERROR) level = LogLevel_ERROR;
    if (level > LogLevel_DEVEL) level = LogLevel_DEVEL;
    const QByteArray t = text.toUtf8();
    const QByteArray c = channel.toUtf8();
    vmxclient_logMessage(t.constData(), static_cast<unsigned int>(level), c.constData(), 0);
    if (observer()) observer()(level, text, channel);
}

void info(const QString& text) { write(LogLevel_INFO, text, QStringLiteral("ClientUI")); }
void warning(const QString& text) { write(LogLevel_WARNING, text, QStringLiteral("ClientUI")); }
void error(const QString& text) { write(LogLevel_ERROR, text, QStringLiteral("ClientUI")); }
void debug(const QString& text) { write(LogLevel_DEBUG, text, QStringLiteral("ClientUI")); }
void assertion(const QString& text) { write(LogLevel_ERROR, text, QString()); }

}  // namespace uilog
