#include "toolwindows/overwolf.h"

#include "foundation/uilog.h"

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_errors.h>
#include <vmxclient/vmxclient_properties.h>

#include <QStringList>

namespace Overwolf {

namespace {

OverwolfMonitor* s_instance = nullptr;

// The overlay never runs here, so the own entry always says 0.
constexpr bool kOverlayRunning = false;

const QString kEntryPrefix = QStringLiteral("overwolf=");

// The library's three success codes.
bool failed(unsigned int error) { return error != ERROR_ok && error != ERROR_ok_0003 && error != ERROR_ok_0004; }

// The badges text of a client; false when the library could not give it
// (logged, with the library's code).
bool readBadges(uint64 handler, anyID client, QString* badges) {
    char* text = nullptr;
    const unsigned int error = vmxclient_getClientVariableAsString(handler, client, client_badges, &text);
    if (failed(error)) {
        uilog::write(LogLevel_WARNING, QStringLiteral("Failed to query badges flag: %1").arg(error),
                     OverwolfMonitor::logChannel());
        return false;
    }
    *badges = QString::fromUtf8(text != nullptr ? text : "");
    if (text != nullptr) vmxclient_freeMemory(text);
    return true;
}

// An entry naming the overlay with exactly one value; "overwolf=1=2" is
// some other entry.
bool isOverlayEntry(const QString& entry) {
    if (!entry.startsWith(kEntryPrefix)) return false;
    const QStringList parts = entry.split(QLatin1Char('='));
    return parts.size() == 2 && parts.at(0) == QLatin1String("overwolf");
}

}  // namespace

OverwolfMonitor::OverwolfMonitor() = default;

OverwolfMonitor::~OverwolfMonitor() {
    // No monitor thread was started, so there is none to stop.
    if (s_instance == this) s_instance = nullptr;
}

void OverwolfMonitor::createInstance() {
    if (s_instance == nullptr) s_instance = new OverwolfMonitor;
}

void OverwolfMonitor::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

OverwolfMonitor* OverwolfMonitor::instance() { return s_instance; }

QString OverwolfMonitor::installFolder() { return QString(); }

bool OverwolfMonitor::isInstalled() { return !installFolder().isEmpty(); }

void OverwolfMonitor::startOverwolf() {
    // Without an install folder there is nothing to start, and this
    // platform has none; the callers offer the installer instead.
}

void OverwolfMonitor::installOverwolf() {
    uilog::write(LogLevel_INFO, QStringLiteral("Overlay not available on this platform"), logChannel());
}

bool OverwolfMonitor::clientHasOverwolf(uint64 serverConnectionHandlerID, anyID clientID) {
    QString badges;
    if (!readBadges(serverConnectionHandlerID, clientID, &badges)) return false;
    const QStringList entries = badges.toLower().split(QLatin1Char(':'));
    for (const QString& entry : entries)
        if (entry.startsWith(kEntryPrefix)) return entry == QLatin1String("overwolf=1");
    return false;
}

void OverwolfMonitor::updateOwnBadges(uint64 serverConnectionHandlerID, anyID ownClientID) {
    const QString value = kOverlayRunning ? QStringLiteral("1") : QStringLiteral("0");
    const QString ownEntry = QStringLiteral("Overwolf=") + value;
    QStringList entries;
    if (ownClientID != 0) {
        QString badges;
        if (readBadges(serverConnectionHandlerID, ownClientID, &badges))
            entries = badges.toLower().split(QLatin1Char(':'));
    }
    bool hasEntry = false;
    for (QString& entry : entries) {
        if (!isOverlayEntry(entry)) continue;
        hasEntry = true;
        if (entry.section(QLatin1Char('='), 1) != value) entry = ownEntry;
    }
    if (!hasEntry) entries.append(ownEntry);

    const QByteArray text = entries.join(QLatin1Char(':')).toUtf8();
    unsigned int error = vmxclient_setClientSelfVariableAsString(serverConnectionHandlerID, client_badges, text.constData());
    if (failed(error)) {
        uilog::write(LogLevel_WARNING, QStringLiteral("Error setting client badges flag: %1").arg(error), logChannel());
        return;
    }
    error = vmxclient_flushClientSelfUpdates(serverConnectionHandlerID, nullptr);
    // Badges the server already has are not sent again: no error either.
    if (failed(error))
        uilog::write(LogLevel_WARNING, QStringLiteral("Error setting client badges flag: %1").arg(error), logChannel());
}

}  // namespace Overwolf
