#pragma once
// The interface's own terms for calls into the client library: Qt-text
// variable getters, local muting, contact volumes, privilege keys pasted
// from a server log, command-text lengths, channel paths, the hardware
// identifier sent when connecting and IP address literals.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TreeItem;
class FriendFoeListItem;

// Property numbers used here (the library's variable tables).
constexpr int kServerVariableUniqueIdentifier = 0;
constexpr int kServerVariableVersion = 4;
constexpr int kClientVariableMutedLocally = 16;

// Each gives the library's value, or "" / 0 when the library refuses.
QString getServerVariableAsQString(quint64 handlerId, int variable);
int getServerVariableAsInt(quint64 handlerId, int variable);
quint64 getServerVariableAsUInt64(quint64 handlerId, int variable);
QString getChannelVariableAsQString(quint64 handlerId, quint64 channelId, int variable);
int getChannelVariableAsInt(quint64 handlerId, quint64 channelId, int variable);
QString getClientVariableAsQString(quint64 handlerId, quint16 clientId, int variable);
int getClientVariableAsInt(quint64 handlerId, quint16 clientId, int variable);
quint64 getClientVariableAsUInt64(quint64 handlerId, quint16 clientId, int variable);

// Library error code; 0 and nothing sent when already (un)muted.
unsigned int muteClient(quint64 handlerId, quint16 clientId);
unsigned int unmuteClient(quint64 handlerId, quint16 clientId);

// The contact's volume modifier (limited to -30..30 dB, and so that with the
// extra gain it stays at most 20 dB) applied to the client.
void applyContactVolume(quint64 handlerId, quint16 clientId, FriendFoeListItem* entry, float extraGain, bool force);

// The key of a pasted "token=..." log line, trimmed and unescaped.
QString extractTokenFromLog(const QString& pasted);
// Length as the command protocol counts it (UTF-8 bytes, escapes twice).
int escapedTextLength(const QString& text);
// Split at the separator; a part ending in a backslash keeps the next one.
QStringList splitEscaped(const QString& text, const QString& separator);
// Name array for the library (ends with an empty text), null for an empty
// path. The texts live in storage; the caller deletes the array with delete[].
char** channelPathToArray(const QString& path, const QString& separator, QList<QByteArray>& storage);

struct ChannelPathEntry {
    quint64 channelId = 0;
    QString path;
    bool operator==(const ChannelPathEntry&) const = default;
};
// The channels below item, in tree order, with their "/"-joined paths.
void collectChannelPaths(QList<ChannelPathEntry>& list, const TreeItem* item, const QString& path);

// The hardware identifier: MD5 of both machine parts, hex, joined by ",";
// left as it was unless both parts are known. Never written to a log.
void computeHardwareId();
QByteArray hardwareId();

// The two machine parts (network adapter address, machine id hash).
using HardwareIdParts = std::function<void(QByteArray& first, QByteArray& second)>;
// Tests: replace the source (an empty function restores the machine's) and
// forget a computed identifier.
void setHardwareIdPartsForTesting(HardwareIdParts parts);
// The machine's own parts (platform code).
void getHardwareIdParts(QByteArray& first, QByteArray& second);
// The machine-id part of the identifier: never the raw id, which names the
// machine to every program, but an application-specific hash of it.
QByteArray hardwareIdMachinePart(const QByteArray& machineId);
// The first real Ethernet adapter's address (12 upper-case hex digits) in a
// folder laid out like /sys/class/net: empty when no adapter qualifies,
// nothing when the folder does not exist.
std::optional<QByteArray> ethernetAdapterAddress(const QString& networkClassFolder);
// hardwareIdMachinePart of the id in the file; nothing when the file cannot
// be read or is empty.
std::optional<QByteArray> machineIdPart(const QString& machineIdFile);

// The trimmed text is an IPv4 or IPv6 address.
bool isIpAddressLiteral(const QString& text);
