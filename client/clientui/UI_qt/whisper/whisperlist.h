#pragma once
// One whisper list and its entries as the user keeps them: not bound to a
// connection, so clients are named by unique identifier and channels by path
// together with the unique identifier of their virtual server.

#include <QList>
#include <QString>

#include <vmxclient/vmxclient_types.h>

struct WhisperTarget {
    enum Type { ClientEntry = 1, ChannelEntry = 2 };
    int type = 0;
    // Client: nickname when added (shown only). Channel: the path from the
    // top-level channel, "/" inside a name written as "\/".
    QString name;
    // Client: its unique identifier. Channel: its server's.
    QString uid;
};

struct WhisperList {
    enum Type { ClientsAndChannels = 1, Group = 2 };

    WhisperList(const QString& listName, int listType, int listIndex)
        : name(listName), type(listType), index(listIndex) {}
    // Deep copy: the entries are new records.
    WhisperList(const WhisperList& other);
    WhisperList& operator=(const WhisperList&) = delete;
    // Releases only the entry pointers' list; whoever deletes a list deletes
    // its entries first (WhisperManager::deleteWhisperLists).
    ~WhisperList() = default;

    QString name;  // empty for a reply list
    int type = 0;
    int groupType = 0;
    int groupTargetMode = 0;
    uint64 targetGroupId = 0;
    QString targetGroupName;
    QString targetServerUid;
    QString targetServerName;
    QList<WhisperTarget*> entries;
    int index = 0;
    // A reply list: never stored, hidden from the dialog.
    bool temporary = false;
};

inline WhisperList::WhisperList(const WhisperList& other)
    : name(other.name), type(other.type), groupType(other.groupType), groupTargetMode(other.groupTargetMode),
      targetGroupId(other.targetGroupId), targetGroupName(other.targetGroupName),
      targetServerUid(other.targetServerUid), targetServerName(other.targetServerName), index(other.index),
      temporary(other.temporary) {
    entries.reserve(other.entries.size());
    for (const WhisperTarget* entry : other.entries) entries.append(new WhisperTarget(*entry));
}
