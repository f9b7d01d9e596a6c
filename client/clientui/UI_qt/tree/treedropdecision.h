#pragma once
// What a drop on the channel tree asks of the server: one function from the
// dragged thing, the row under the pointer and the drop indicator to the
// request, so the drop event and the tests share the same rules.

#include <QtGlobal>

#include <vmxclient/vmxclient_types.h>

class TreeItem;

// Where over the target row the drop lands.
enum class TreeDropIndicator { OnItem, AboveItem, BelowItem, OnViewport };

struct TreeDropDecision {
    enum Kind {
        Refuse,           // the drop is not taken
        Nothing,          // taken, nothing is requested
        MoveChannel,      // a = channel, b = new parent, c = order
        SetChannelOrder,  // a = channel, b = order
        MoveClient,       // a = client, b = channel
        MoveClientRecords // the dropped client records go to channel b
    };
    Kind kind = Refuse;
    uint64 a = 0;
    uint64 b = 0;
    uint64 c = 0;
    // After a channel drop on a channel or the server row.
    bool clearSelection = false;
    bool operator==(const TreeDropDecision&) const = default;
};

// `dragged` is the item of a drag from this view, null for client records
// (client lists and contacts); `target` is the row under the pointer, null
// for none.
TreeDropDecision decideTreeDrop(const TreeItem* dragged, const TreeItem* target,
                                TreeDropIndicator indicator);
