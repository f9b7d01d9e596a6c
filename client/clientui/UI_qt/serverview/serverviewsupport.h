#pragma once
// Logging and settings as the server view uses them, and the values the
// view's behaviour leaves open, named in one place.

#include <QString>
#include <QVariant>

#include <vmxclient/vmxclient_types.h>

namespace svlog {
// Channel "ClientUI" with the connection's handler id, as every line of the
// view. Never pass a password, privilege key or identity.
void info(uint64 scHandlerID, const QString& text);
void warning(uint64 scHandlerID, const QString& text);
void error(uint64 scHandlerID, const QString& text);
// Ends the process: only for a fault of the program that no input reaches.
void critical(uint64 scHandlerID, const QString& text);
inline void info(uint64 h, const char* text) { info(h, QString::fromUtf8(text)); }
inline void warning(uint64 h, const char* text) { warning(h, QString::fromUtf8(text)); }
inline void error(uint64 h, const char* text) { error(h, QString::fromUtf8(text)); }
}  // namespace svlog

namespace svsettings {
// The settings database's value, or the default without a database.
QVariant value(const QString& table, const QString& key, const QVariant& defaultValue);
bool boolValue(const QString& table, const QString& key, bool defaultValue);
QString stringValue(const QString& table, const QString& key, const QString& defaultValue = QString());
// Nothing happens without a database.
void setValue(const QString& table, const QString& key, const QVariant& value);
}  // namespace svsettings

// First connection attempt of a tab built with an address.
constexpr int kInitialConnectDelayMs = 100;
// Between two autoreconnect attempts; no growing delay, no attempt limit.
constexpr int kAutoreconnectDelayMs = 1000;
// Retry after the server rejected the password at connect.
constexpr int kInvalidPasswordRetryDelayMs = 100;
// Private chat partners out of view are looked up this often.
constexpr int kPrivateChatLookupIntervalMs = 150000;
// Talking-while-muted warning repeats.
constexpr int kMutedWarningRepeatMs = 3000;
// The port a server address is written without.
constexpr quint16 kDefaultServerPort = 9987;
// Lengths of texts the server limits, in characters.
constexpr int kMaxQuitMessageLength = 80;
constexpr int kMaxPhoneticNicknameLength = 30;

// Notification ids the view plays.
enum SvNotificationId : int {
    NOTIFY_CONNECTION_CONNECTED = 0x1001,
    NOTIFY_CONNECTION_DISCONNECTED = 0x1002,
    NOTIFY_CONNECTION_LOST_CONNECTION = 0x1003,
    NOTIFY_SERVER_ERROR = 0x3001,
    NOTIFY_SERVER_INSUFFICIENT_PERMISSIONS = 0x3002,
    NOTIFY_CHAT_RECEIVED_MESSAGE = 0x6002,
    NOTIFY_SPECIAL_TALKING_WHILE_MUTED = 0xb008,
};

// Servers below this build count as outdated.
constexpr quint64 kOutdatedServerBuild = 12473;
// Onward from this build a server can ask for a first-time privilege key.
constexpr quint64 kFirstTimePrivilegeKeyBuild = 13251;
// Above this build the bookmark's default channel id is trusted.
constexpr quint64 kDefaultChannelIdBuild = 1321515270;
// Where the client-outdated warning sends the user: a setting, this value
// when none is stored ("Misc"/"ClientDownloadUrl").
const QString kDefaultClientDownloadUrl = QStringLiteral("https://www.vocamesh.com/downloads");
// onHandlePostConnect follows an established connection after this delay.
constexpr int kPostConnectDelayMs = 200;
constexpr int kShortDelayMs = 100;

// Keys of the view's actions in m_actionsByCode that the view itself asks
// for (the toolbar customization knows the actions by the same keys).
constexpr int kActionRequestTalkPower = 0x3070039;

// The first `maxLength` UTF-16 units of text, one fewer when the cut would
// split a surrogate pair.
QString cutAtCharacterBoundary(const QString& text, int maxLength);
