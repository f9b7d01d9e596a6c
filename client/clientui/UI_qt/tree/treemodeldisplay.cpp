// The rows as item views see them: structure, flags, data per role, inline
// renaming and the drag data.

#include <QDataStream>
#include <QFont>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

#include "foundation/iconmanager.h"
#include "foundation/mimeclientitem.h"
#include "foundation/textformat.h"
#include "treedelegate.h"
#include "treelog.h"
#include "treemodel.h"
#include "treeseams.h"

namespace {
constexpr char kSource[] = "client/clientui/UI_qt/treemodel";
// Away messages beside the name are cut to keep rows short.
constexpr int kAwayMessageMaxLength = 24;
// Smaller than the limit because three dots follow the cut: a message of 24 characters stays
// whole, and one of 25 becomes 22 plus "...".
constexpr int kAwayMessageCutLength = 22;

// These codes are kept out of the log by logQueryError. The callers still treat them as failures
// and return an empty value.
bool isSilentQueryError(unsigned int error) { return error == 0x0200 || error == 0x0300 || error == 0x0702; }
}  // namespace

// The index carries a bare pointer to the item and does not own it, so it must not be used once
// the item is deleted. An invalid parent stands for the invisible root. A column other than 0 or a
// row without a child gives an invalid index.
QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
    TreeItem* parentItem = parent.isValid() ? itemOf(parent) : m_pRootItem;
    if (!parentItem || column != 0) return {};
    TreeItem* childItem = parentItem->child(row);
    if (!childItem) return {};
    if (childItem == m_pRootItem) treelog::assertion(kSource, QStringLiteral("childItem != m_pRootItem"));
    return createIndex(row, column, childItem);
}

// Rows directly below the root report an invalid parent, since the root itself has no index. The
// returned index is in column 0, where index() places every row, so both functions describe the
// same parent.
QModelIndex TreeModel::parent(const QModelIndex& index) const {
    TreeItem* item = itemOf(index);
    if (!item) return {};
    TreeItem* parentItem = item->getParent();
    if (!parentItem || parentItem == m_pRootItem || item->getType() == Server) return {};
    const int r = parentItem->row();
    // A negative row means the parent has no place among its siblings, and an index built from it
    // would be unusable.
    if (r < 0) return {};
    return createIndex(r, 0, parentItem);
}

int TreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children, as Qt expects of tree models.
    if (parent.column() > 0) return 0;
    TreeItem* item = parent.isValid() ? itemOf(parent) : m_pRootItem;
    return item ? item->getChildCount() : 0;
}

int TreeModel::columnCount(const QModelIndex&) const { return 1; }

// Must agree with rowCount for channels, or views would draw an expander with nothing behind it.
// Clients answer false without a count.
bool TreeModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return true;
    TreeItem* item = itemOf(parent);
    if (!item || item->getType() == Client) return false;
    // The server row always offers its children; a channel only its own.
    if (item->getType() == Server) return true;
    return item->getChildCount() > 0;
}

QVariant TreeModel::headerData(int, Qt::Orientation, int) const { return {}; }

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const {
    // The root takes drops (empty space below the rows). Qt's item model
    // contract allows nothing else on the invisible root (its model tester
    // fails a root that is also "enabled"), so it is not marked so.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    TreeItem* item = itemOf(index);
    if (!item) return Qt::NoItemFlags;
    const Qt::ItemFlags channelFlags = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
                                       Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
    switch (item->getType()) {
    case Server:
        return Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
    case Channel:
        // Views ask for flags often, so this check runs many times for the same channel and has to
        // stay cheap.
        checkSpacer(item);
        return channelFlags;
    case Client: {
        anyID own = 0;
        ownClientId(&own, "Failed to get own client ID in treemodel flags");
        // Other clients keep drag, drop and selection and lose only inline editing. setData tests
        // for the own client again, so both places must follow the same rule.
        return item->getID() == own ? channelFlags : (channelFlags & ~Qt::ItemIsEditable);
    }
    }
    return Qt::NoItemFlags;
}

void TreeModel::logQueryError(unsigned int error) const {
    if (!isSilentQueryError(error))
        treelog::model(m_scHandlerID, treelog::kError, QStringLiteral("Error querying client data: %1").arg(error));
}

// Reads three variables in turn; the first error skips the remaining reads and leaves the row
// without an icon. Private comes before every other state, then full, then locked by a password,
// then open.
QVariant TreeModel::channelIcon(TreeItem* item) const {
    const TreeLibrary& lib = treeseams::library();
    const uint64 id = item->getID();
    int isPrivate = 0, maxClients = -1, subscribed = 0;
    unsigned int e = lib.channelInt(m_scHandlerID, id, channel_flag_private, &isPrivate);
    if (e == 0) e = lib.channelInt(m_scHandlerID, id, channel_maxclients, &maxClients);
    if (e == 0) e = lib.channelInt(m_scHandlerID, id, channel_flag_are_subscribed, &subscribed);
    if (e != 0) {
        logQueryError(e);
        return {};
    }
    if (isPrivate) return IconManager::getIcon(QStringLiteral("16x16_channel_private.png"));
    QString base;
    // A limit of 0 clients counts as full. A full, subscribed channel with an unknown password
    // gives "16x16_channel_red_subscribed.png", since red is tested before yellow.
    if (item->isFull() || maxClients == 0) base = QStringLiteral("16x16_channel_red");
    else if (item->isPassword() && !item->isPasswordRemembered()) base = QStringLiteral("16x16_channel_yellow");
    else base = QStringLiteral("16x16_channel_green");
    return IconManager::getIcon(base + (subscribed ? QStringLiteral("_subscribed.png") : QStringLiteral(".png")));
}

// Collects all states first, then returns the icon of the first one that applies, so the order of
// the tests below is the display priority. Any failed read gives no icon instead of one chosen
// from partial data.
QVariant TreeModel::clientIcon(TreeItem* item) const {
    const TreeLibrary& lib = treeseams::library();
    const anyID id = static_cast<anyID>(item->getID());
    auto read = [&](int property, int* out) { return lib.clientInt(m_scHandlerID, id, property, out); };
    int type = 0, isMuted = 0, inMuted = 0, away = 0, outMuted = 0, inHw = 0, outHw = 0, commander = 0;
    unsigned int e = read(client_type, &type);
    if (e == 0) e = read(client_is_muted, &isMuted);
    if (e == 0) e = read(client_input_muted, &inMuted);
    if (e == 0) e = read(client_away, &away);
    if (e == 0) e = read(client_output_muted, &outMuted);
    if (e == 0) e = read(client_input_hardware, &inHw);
    if (e == 0) e = read(client_output_hardware, &outHw);
    // Read only when the lamp style is on. Otherwise commander stays 0 and the plain player icons
    // are used.
    if (e == 0 && TreeDelegate::s_commanderIconAsLamp) e = read(client_is_channel_commander, &commander);
    if (e != 0) {
        logQueryError(e);
        return {};
    }
    auto icon = [](const char* name) { return QVariant(IconManager::getIcon(QString::fromLatin1(name))); };
    if (type == 1) return icon("16x16_connect.png");
    // The local mute hides everything the client does, talking included.
    if (isMuted == 1) return icon("16x16_input_muted_local.png");
    // Only a client that is present, unmuted and has input hardware can show as whispering or
    // talking. Output hardware is not tested here, so a client without it shows the talking icon
    // while speaking and the hardware icon when silent.
    if (inMuted == 0 && away == 0 && outMuted == 0 && inHw == 1) {
        if (item->isWhispering()) {
            int talkPower = 0, isTalker = 0, needed = 0;
            e = read(client_talk_power, &talkPower);
            if (e == 0) e = read(client_is_talker, &isTalker);
            // The needed talk power belongs to the channel, which is the row's parent; a row
            // without a parent asks for channel 0.
            const uint64 channelId = item->getParent() ? item->getParent()->getID() : 0;
            if (e == 0) e = lib.channelInt(m_scHandlerID, channelId, channel_needed_talk_power, &needed);
            if (e != 0) {
                logQueryError(e);
                return {};
            }
            // With talk power 10 in a channel that needs 20, a whisperer shows the whisper icon
            // only if the talker flag is set. Otherwise the talking test below decides.
            if (talkPower >= needed || isTalker) return icon("16x16_player_whisper.png");
        }
        if (item->isTalking()) return icon(commander ? "16x16_player_commander_on.png" : "16x16_player_on.png");
    }
    // From here on several states can hold at once and the first wins: a client who is away with a
    // muted microphone shows as away.
    if (away == 1) return icon("16x16_away.png");
    if (outHw == 0) return icon("16x16_hardware_output_muted.png");
    if (outMuted == 1) return icon("16x16_output_muted.png");
    if (inHw == 0) return icon("16x16_hardware_input_muted.png");
    if (inMuted == 1) return icon("16x16_input_muted.png");
    return icon(commander ? "16x16_player_commander_off.png" : "16x16_player_off.png");
}

// Recording outranks the contact colours, so a recording friend is dark red and not green. A
// neutral contact or none returns an empty value, which leaves the colour to the view.
QVariant TreeModel::clientForeground(TreeItem* item) const {
    int recording = 0;
    const unsigned int e =
        treeseams::library().clientInt(m_scHandlerID, static_cast<anyID>(item->getID()), client_is_recording, &recording);
    if (e != 0) {
        logQueryError(e);
        return {};
    }
    if (recording) return QColor(Qt::darkRed);
    const TreeContacts& contacts = treeseams::contacts();
    if (FriendFoeListSeenItem* entry = item->getContactEntry()) {
        if (FriendFoeListItem* contact = contacts.contactOf(entry)) {
            const int status = contacts.info(contact).status;
            if (status == 0) return QColor(Qt::darkGreen);
            if (status == 1) return QColor(Qt::red);
        }
    }
    return {};
}

// Builds one of three forms: the recording mark, the name with an away message, or the name with
// group tags. The first two return early, so tags never appear beside them.
QString TreeModel::clientText(TreeItem* item) const {
    const TreeLibrary& lib = treeseams::library();
    const anyID id = static_cast<anyID>(item->getID());
    const TreeContacts& contacts = treeseams::contacts();
    FriendFoeListItem* contact = item->getContactEntry() ? contacts.contactOf(item->getContactEntry()) : nullptr;
    const TreeContactInfo info = contact ? contacts.info(contact) : TreeContactInfo{};
    const QString name = markTextDirection(item->getName());
    const QString nick = markTextDirection(info.nickname);
    // The recording and away forms have room for one name, so show type 0 gives just the contact's
    // nickname here. The tagged form further down shows both: nickname "Bob" for a client named
    // "bobby" reads "Bob bobby".
    const QString shown = contact && (info.nicknameShowType == 0 || info.nicknameShowType == 1) ? nick : name;

    int recording = 0;
    // A failed read counts as not recording, so the row still gets a name.
    if (lib.clientInt(m_scHandlerID, id, client_is_recording, &recording) != 0) recording = 0;
    if (recording) return QStringLiteral("*** ") + shown + QStringLiteral(" *** [") + tr("RECORDING") + QLatin1Char(']');

    int away = 0;
    // The message needs the view's option, an away client and a contact that does not ignore away
    // messages. If the message is empty or can't be read, the text continues with the tagged form.
    if (m_serverView && m_serverView->m_awayMessageBesideNickName &&
        lib.clientInt(m_scHandlerID, id, client_away, &away) == 0 && away && (!contact || !info.ignoreAwayMessage)) {
        QString message;
        if (lib.clientString(m_scHandlerID, id, client_away_message, &message) == 0 && !message.isEmpty()) {
            // Counted in characters, not UTF-16 units: an emoji counts once
            // and a cut never splits one into a lone half, which showed as a
            // replacement mark beside the name.
            const QList<uint> characters = message.toUcs4();
            if (characters.size() > kAwayMessageMaxLength)
                message = QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), kAwayMessageCutLength) +
                          QStringLiteral("...");
            return shown + QStringLiteral(" [%1]").arg(message);
        }
    }

    QString text = name;
    if (contact && info.nicknameShowType == 0) text = markTextDirection(info.nickname, 2) + QLatin1Char(' ') + name;
    else if (contact && info.nicknameShowType == 1) text = nick;

    const TreeGroupLookup* groups = m_serverView ? m_serverView->permissionsManager() : nullptr;
    // Without a permission editor group ids can't be turned into names, so the name goes out
    // untagged.
    if (!groups) return text;
    QString prefix, suffix;
    // Tags pile up in call order and a group with another name mode adds none. With channel group
    // "Op" and server group "A" as prefixes and "B" as suffix, the name reads "[Op][A] name [B]".
    auto addTag = [&](const TreeGroup& g) {
        const QString tag = QLatin1Char('[') + g.name + QLatin1Char(']');
        if (g.nameMode == 1) prefix += tag;
        else if (g.nameMode == 2) suffix += tag;
    };
    uint64 channelGroup = 0;
    if (lib.clientUInt64(m_scHandlerID, id, client_channel_group_id, &channelGroup) == 0)
        if (auto g = groups->channelGroup(channelGroup)) addTag(*g);
    QString list;
    if (lib.clientString(m_scHandlerID, id, client_servergroups, &list) == 0) {
        // The groups are gathered before any tag is added, because the list arrives as text in its
        // own order and the tags must follow the sort order.
        QList<TreeGroup> serverGroups;
        for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            // Parts that are not numbers are dropped, as are ids the group list doesn't know: "6,
            // 7,x" looks up 6 and 7.
            const uint64 gid = part.trimmed().toULongLong(&ok);
            if (!ok) continue;
            if (auto g = groups->serverGroup(gid)) serverGroups.append(*g);
        }
        // A key widened to unsigned put a group with a negative sort id
        // last; the server's order compares it as signed.
        std::stable_sort(serverGroups.begin(), serverGroups.end(), treeGroupSortsBefore);
        for (const TreeGroup& g : serverGroups) addTag(g);
    }
    if (!prefix.isEmpty()) text = prefix + QLatin1Char(' ') + text;
    if (!suffix.isEmpty()) text = text + QLatin1Char(' ') + suffix;
    return text;
}

// An empty value for a role tells the view to use its own default, so roles without a rule here
// need no entry.
QVariant TreeModel::data(const QModelIndex& index, int role) const {
    TreeItem* item = itemOf(index);
    if (!item) return {};
    const ItemType type = item->getType();
    switch (role) {
    case Qt::DisplayRole:
        return type == Client ? clientText(item) : markTextDirection(item->getName());
    case Qt::EditRole:
        // Editing starts from the name without tags, away message or contact nickname; otherwise
        // these would be sent back as part of the new name.
        return markTextDirection(item->getName());
    case Qt::DecorationRole:
        if (type == Server) return IconManager::getIcon(QStringLiteral("16x16_server_green.png"));
        return type == Channel ? channelIcon(item) : clientIcon(item);
    case Qt::FontRole: {
        if (type != Client) return {};
        anyID own = 0;
        ownClientId(&own, "Failed to get own client ID in treemodel data");
        // Only the own client is bold.
        if (item->getID() != own) return {};
        QFont font = QGuiApplication::font();
        font.setWeight(QFont::Bold);
        return font;
    }
    case Qt::ForegroundRole:
        return type == Client ? clientForeground(item) : QVariant();
    default:
        return {};
    }
}

// Sends a rename to the library and returns false even when it was accepted, since the item's name
// is not changed here. Callers can't read success from the result.
bool TreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TreeItem* item = itemOf(index);
    if (role != Qt::EditRole || !item) return false;
    if (item->getType() == Channel && value.typeId() == QMetaType::QString) {
        // A name of blanks only would go out as an empty name: it counts as
        // empty.
        const QString text = value.toString().trimmed();
        bool sent = false;
        if (!text.isEmpty()) {
            const TreeLibrary& lib = treeseams::library();
            unsigned int e = lib.setChannelName(m_scHandlerID, item->getID(), text.toUtf8());
            if (e == 0) {
                // Setting the name and flushing it are two steps, and the flush runs only if the
                // set succeeded.
                e = lib.flushChannel(m_scHandlerID, item->getID());
                // Code 3 from the flush counts as success, as it does in renameOwnClient.
                if (e == 3) e = 0;
                sent = e == 0;
            }
            if (e != 0) treelog::model(m_scHandlerID, treelog::kError, QStringLiteral("Error setting channel data: %1").arg(e));
        }
        // Runs for an empty entry or an accepted rename, not after a failed one.
        if (text.isEmpty() || sent) checkSpacer(item);
    } else if (item->getType() == Client) {
        anyID own = 0;
        ownClientId(&own, "Failed to get own client ID in treemodel set data");
        if (item->getID() == own && value.typeId() == QMetaType::QString) renameOwnClient(value.toString());
    }
    return false;
}

void TreeModel::renameOwnClient(const QString& nickname) {
    // Blanks only count as empty, as for channels.
    const QString text = nickname.trimmed();
    if (text.isEmpty()) return;
    const TreeLibrary& lib = treeseams::library();
    const anyID own = m_serverView ? m_serverView->m_clientID : 0;
    QString current;
    // If this read fails, current stays empty and can't equal the non-empty text, so the rename
    // goes ahead.
    lib.clientString(m_scHandlerID, own, client_nickname, &current);
    // Both forms are compared, so an untouched name is never sent. With " Ann" as current name, an
    // unchanged edit matches untrimmed; with "Ann", an entry of "Ann " matches once trimmed.
    if (nickname == current || text == current) return;
    unsigned int e = lib.setOwnNickname(m_scHandlerID, text.toUtf8());
    if (e == 0) e = lib.flushOwnClient(m_scHandlerID);
    if (e != 0 && e != 3) treelog::model(m_scHandlerID, treelog::kError, QStringLiteral("Error renaming client"));
}

// Uses the same show types as clientText but leaves out tags, away message and recording mark. An
// unknown client gives an empty string.
QString TreeModel::getClientDisplayName(anyID clientId) const {
    TreeItem* item = getClientItem(clientId);
    if (!item) return {};
    const TreeContacts& contacts = treeseams::contacts();
    FriendFoeListItem* contact = item->getContactEntry() ? contacts.contactOf(item->getContactEntry()) : nullptr;
    if (!contact) return item->getName();
    const TreeContactInfo info = contacts.info(contact);
    if (info.nicknameShowType == 0) return markTextDirection(info.nickname, 2) + QLatin1Char(' ') + item->getName();
    if (info.nicknameShowType == 1) return markTextDirection(info.nickname);
    return item->getName();
}

// Qt's default drop check accepts data that offers one of these formats. The list therefore
// describes what can be dropped here, not all that mimeData writes.
QStringList TreeModel::mimeTypes() const {
    return {QString::fromLatin1(clientmime::kTreeItem), QString::fromLatin1(clientmime::kClientUidList),
            QString::fromLatin1(clientmime::kContactItem)};
}

// Writes all rows into one stream, each as id, name and, for clients and channels, a third string.
// Returns null for an empty selection; otherwise the caller owns the result.
QMimeData* TreeModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) return nullptr;
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Peers and other windows read these records in the Qt 4.8 format.
    stream.setVersion(ClientMimeItem::kStreamVersion);
    bool client = false, channel = false;
    for (const QModelIndex& index : indexes) {
        TreeItem* item = itemOf(index);
        if (!item) continue;
        // The cast fixes the id at eight bytes in the stream. Readers depend on this width and on
        // the field order.
        stream << static_cast<quint64>(item->getID()) << item->getName();
        if (item->getType() == Client) {
            stream << item->getUniqueIdentifier();
            client = true;
        } else if (item->getType() == Channel) {
            // Channels have no unique identifier, but the empty string keeps their records the
            // same shape as those of clients.
            stream << QString();
            channel = true;
        }
    }
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(clientmime::kTreeItem), bytes);
    // These formats carry no data. Their presence alone tells a drop target which kinds of row are
    // inside, without parsing the stream, and a mixed selection sets both.
    if (client) mime->setData(QString::fromLatin1(clientmime::kTreeItemClient), QByteArray());
    if (channel) mime->setData(QStringLiteral("vmx/treeitem_channel"), QByteArray());
    return mime;
}

// Offering only copy matters: after a move, Qt's views remove the dragged rows from the source
// model themselves, while the rows here stand for the server's state.
Qt::DropActions TreeModel::supportedDropActions() const { return Qt::CopyAction; }
