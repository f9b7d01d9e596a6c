#include "clienthelpers.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSet>

#include <vector>

#include "seams.h"
#include "widgets/widgetseams.h"

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

namespace {

// Takes over a text the library handed out.
QString takeText(unsigned int error, char* text) {
    QString out;
    if (error == ERROR_ok && text) out = QString::fromUtf8(text);
    if (text) vmxclient_freeMemory(text);
    return out;
}

// Volume limits of a contact's modifier, and the most a client may be
// raised to together with the caller's extra gain.
constexpr float kContactVolumeMin = -30.0f;
constexpr float kContactVolumeMax = 30.0f;
constexpr float kContactVolumeCeiling = 20.0f;

}  // namespace

QString getServerVariableAsQString(quint64 handlerId, int variable) {
    char* text = nullptr;
    const unsigned int error = vmxclient_getServerVariableAsString(handlerId, static_cast<uint64>(variable), &text);
    return takeText(error, text);
}

int getServerVariableAsInt(quint64 handlerId, int variable) {
    int value = 0;
    if (vmxclient_getServerVariableAsInt(handlerId, static_cast<uint64>(variable), &value) != ERROR_ok) return 0;
    return value;
}

quint64 getServerVariableAsUInt64(quint64 handlerId, int variable) {
    uint64 value = 0;
    if (vmxclient_getServerVariableAsUInt64(handlerId, static_cast<uint64>(variable), &value) != ERROR_ok) return 0;
    return value;
}

QString getChannelVariableAsQString(quint64 handlerId, quint64 channelId, int variable) {
    char* text = nullptr;
    const unsigned int error =
        vmxclient_getChannelVariableAsString(handlerId, channelId, static_cast<uint64>(variable), &text);
    return takeText(error, text);
}

int getChannelVariableAsInt(quint64 handlerId, quint64 channelId, int variable) {
    int value = 0;
    if (vmxclient_getChannelVariableAsInt(handlerId, channelId, static_cast<uint64>(variable), &value) != ERROR_ok)
        return 0;
    return value;
}

QString getClientVariableAsQString(quint64 handlerId, quint16 clientId, int variable) {
    char* text = nullptr;
    const unsigned int error =
        vmxclient_getClientVariableAsString(handlerId, clientId, static_cast<uint64>(variable), &text);
    return takeText(error, text);
}

int getClientVariableAsInt(quint64 handlerId, quint16 clientId, int variable) {
    int value = 0;
    if (vmxclient_getClientVariableAsInt(handlerId, clientId, static_cast<uint64>(variable), &value) != ERROR_ok)
        return 0;
    return value;
}

quint64 getClientVariableAsUInt64(quint64 handlerId, quint16 clientId, int variable) {
    uint64 value = 0;
    if (vmxclient_getClientVariableAsUInt64(handlerId, clientId, static_cast<uint64>(variable), &value) != ERROR_ok)
        return 0;
    return value;
}

unsigned int muteClient(quint64 handlerId, quint16 clientId) {
    int muted = 0;
    const unsigned int error = vmxclient_getClientVariableAsInt(handlerId, clientId, kClientVariableMutedLocally, &muted);
    if (error != ERROR_ok) return error;
    if (muted) return ERROR_ok;
    const anyID clients[] = {clientId, 0};
    return vmxclient_requestMuteClients(handlerId, clients, nullptr);
}

unsigned int unmuteClient(quint64 handlerId, quint16 clientId) {
    int muted = 0;
    const unsigned int error = vmxclient_getClientVariableAsInt(handlerId, clientId, kClientVariableMutedLocally, &muted);
    if (error != ERROR_ok) return error;
    if (!muted) return ERROR_ok;
    const anyID clients[] = {clientId, 0};
    return vmxclient_requestUnmuteClients(handlerId, clients, nullptr);
}

void applyContactVolume(quint64 handlerId, quint16 clientId, FriendFoeListItem* entry, float extraGain, bool force) {
    const ContactSeam& contacts = foundationseams::contacts();
    if (!entry || !contacts.hasVolumeModifier(entry)) return;
    if (!force && widgetseams::volumeWindows().hasVolumeWindow(handlerId, clientId)) return;
    const float bounded = qBound(kContactVolumeMin, contacts.volumeModifier(entry), kContactVolumeMax);
    const float volume = bounded + extraGain > kContactVolumeCeiling ? kContactVolumeCeiling - extraGain : bounded;
    // Lowered for the ceiling: the contact keeps what was applied.
    if (volume != bounded) contacts.setVolumeModifier(entry, volume);
    vmxclient_setClientVolumeModifier(handlerId, clientId, volume);
}


QString extractTokenFromLog(const QString& pasted) {
    static const QRegularExpression logLine(QStringLiteral("(\\|WARNING \\|VirtualServer \\|  [0-9]+\\| )?token=(.*)$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QString text = pasted;
    const auto m = logLine.match(text);
    if (m.hasMatch()) text = m.captured(2);
    const QByteArray utf8 = text.trimmed().toUtf8();
    char* out = nullptr;
    const unsigned int error = vmxclient_unescapeCommandText(utf8.constData(), &out);
    return takeText(error, out);
}

int escapedTextLength(const QString& text) {
    // Characters the command-text format writes as two.
    static const QSet<QChar> escaped{QChar('\v'), QChar('\t'), QChar('\r'), QChar('\n'),
                                     QChar('\f'), QChar('\b'), QChar('\a'), QChar('|'),
                                     QChar(' '),  QChar('/'),  QChar('\\')};
    qsizetype length = text.toUtf8().size();
    for (const QChar c : text) {
        if (escaped.contains(c)) ++length;
    }
    return static_cast<int>(length);
}

QStringList splitEscaped(const QString& text, const QString& separator) {
    QStringList parts = text.split(separator, Qt::KeepEmptyParts);
    for (qsizetype i = parts.size() - 2; i >= 0; --i) {
        if (parts.at(i).endsWith(QLatin1Char('\\'))) {
            parts[i] += separator + parts.at(i + 1);
            parts.removeAt(i + 1);
        }
    }
    return parts;
}

char** channelPathToArray(const QString& path, const QString& separator, QList<QByteArray>& storage) {
    if (path.isEmpty()) return nullptr;
    QStringList parts = splitEscaped(path, separator);
    parts.append(QString());
    // Every text is stored before a pointer into the list is taken: QList
    // may move its elements while it grows.
    const qsizetype first = storage.size();
    for (QString part : parts) {
        part.replace(QLatin1String("\\/"), QLatin1String("/"));
        storage.append(part.toUtf8());
    }
    char** array = new char*[static_cast<size_t>(parts.size())];
    for (qsizetype i = 0; i < parts.size(); ++i) array[i] = storage[first + i].data();
    return array;
}

void collectChannelPaths(QList<ChannelPathEntry>& list, const TreeItem* item, const QString& path) {
    if (!item) return;
    const ChannelTreeSeam& tree = foundationseams::channelTree();
    for (const TreeItem* child : tree.itemChildren(item)) {
        if (tree.itemType(child) != ChannelTreeSeam::ChannelItem) continue;
        const QString name = tree.itemName(child);
        const QString childPath = path.isEmpty() ? name : path + QLatin1Char('/') + name;
        list.append({tree.itemId(child), childPath});
        if (!tree.itemChildren(child).isEmpty()) collectChannelPaths(list, child, childPath);
    }
}

namespace {

HardwareIdParts& partsOverride() {
    static HardwareIdParts parts;
    return parts;
}

QByteArray& storedHardwareId() {
    static QByteArray id;
    return id;
}

}  // namespace

void setHardwareIdPartsForTesting(HardwareIdParts parts) {
    partsOverride() = std::move(parts);
    storedHardwareId().clear();
}

void computeHardwareId() {
    QByteArray first, second;
    if (partsOverride())
        partsOverride()(first, second);
    else
        getHardwareIdParts(first, second);
    if (first.isEmpty() || second.isEmpty()) return;
    storedHardwareId() = QCryptographicHash::hash(first, QCryptographicHash::Md5).toHex() + ',' +
                         QCryptographicHash::hash(second, QCryptographicHash::Md5).toHex();
}

QByteArray hardwareId() { return storedHardwareId(); }

bool isIpAddressLiteral(const QString& text) {
    QHostAddress address;
    return address.setAddress(text.trimmed());
}
