#include "chatsettings.h"

#include "foundation/settings/settingsdatabase.h"

namespace {
const QString kGroup = QStringLiteral("Chat");
// A tab keeps between 10 and 1000 lines and reloads at most 1000.
constexpr quint32 kMinChatLines = 10;
constexpr quint32 kMaxChatLines = 1000;
constexpr quint32 kMaxReloadLines = 1000;

// A stored number that is no number counts as the default, as the
// settings store hands back text.
quint32 readCount(SettingsDatabase* db, const QString& key, quint32 fallback) {
    bool ok = false;
    const qlonglong value = db->getValue(kGroup, key, fallback).toString().toLongLong(&ok);
    if (!ok || value < 0) return fallback;
    return value > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<quint32>(value);
}

bool readFlag(SettingsDatabase* db, const QString& key, bool fallback) {
    const QString text = db->getValue(kGroup, key, fallback).toString();
    if (text.isEmpty()) return fallback;
    return QVariant(text).toBool();
}
}  // namespace

void ChatSettings::load(SettingsDatabase* db) {
    *this = ChatSettings();
    if (!db) return;
    m_maxLines = qBound(kMinChatLines, readCount(db, QStringLiteral("MaxLines"), 500),
                        kMaxChatLines);
    m_logChannelChats = readFlag(db, QStringLiteral("LogChannelChats"), true);
    m_logClientChats = readFlag(db, QStringLiteral("LogClientChats"), false);
    m_logServerChats = readFlag(db, QStringLiteral("LogServerChats"), true);
    m_reloadChannelChats = readFlag(db, QStringLiteral("ReloadChannelChats"), true);
    m_reloadClientChats = readFlag(db, QStringLiteral("ReloadClientChats"), false);
    m_reloadChannelChatsLines =
        qMin(readCount(db, QStringLiteral("ReloadChannelChatsLines"), 100), kMaxReloadLines);
    m_reloadClientChatsLines =
        qMin(readCount(db, QStringLiteral("ReloadClientChatsLines"), 100), kMaxReloadLines);
    const QString font = db->getValue(kGroup, QStringLiteral("Font"), QString()).toString();
    QFont parsed;
    if (!font.isEmpty() && parsed.fromString(font)) m_font = parsed;
    else m_font = QFont();
}
