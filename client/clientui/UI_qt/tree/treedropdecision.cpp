/*
 * Turns a drag on the channel tree into one request without touching the tree or the server.
 * decideTreeDrop sorts out the missing target and the kind of dragged item, and hands a channel
 * dropped on a channel or the server row to channelDrop. There the drop indicator chooses between
 * a new parent and a new place among the same siblings.
 */
#include "treedropdecision.h"

#include "treeitem.h"

namespace {
TreeDropDecision make(TreeDropDecision::Kind kind, uint64 a = 0, uint64 b = 0, uint64 c = 0, bool clear = false) {
    return {kind, a, b, c, clear};
}

// Both pointers must be non-null. An order is the id of the channel directly above the new place,
// with 0 for the first place; parent 0 is the top level.
TreeDropDecision channelDrop(const TreeItem* dragged, const TreeItem* target,
                             TreeDropIndicator indicator) {
    using P = TreeDropIndicator;
    const uint64 id = dragged->getID();
    const TreeItem* draggedParent = dragged->getParent();
    if (target->getType() == Server) {
        if (indicator == P::OnItem) return make(TreeDropDecision::MoveChannel, id, 0, 0, true);
        // A channel already at the top level keeps its parent, so next to the server row only its
        // order changes, to first.
        if (draggedParent && draggedParent->getType() == Server)
            return make(TreeDropDecision::SetChannelOrder, id, 0, 0, true);
        return make(TreeDropDecision::MoveChannel, id, 0, 0, true);
    }
    if (target->getType() != Channel) return make(TreeDropDecision::Nothing);
    const TreeItem* targetParent = target->getParent();
    switch (indicator) {
    case P::OnItem:
        return make(TreeDropDecision::MoveChannel, id, target->getID(), 0, true);
    case P::AboveItem: {
        if (!targetParent) return make(TreeDropDecision::Refuse);
        // The row above is taken by position, not looked up by id: a client
        // and a channel may carry the same number.
        const int row = target->row();
        uint64 order = 0;
        if (row > 0) {
            const TreeItem* above = targetParent->child(row - 1);
            // With the dragged channel at row 2 and the target at row 3, the row above is the
            // dragged channel itself: it is already there, and its order would name itself.
            if (!above || above == dragged)
                return make(TreeDropDecision::Refuse);
            // Above the first sub-channel of a parent listing its clients
            // first, the row above is a client; the order names channels
            // only, so the channel goes to the first place.
            order = above->getType() == Channel ? above->getID() : 0;
        }
        const uint64 parentId = targetParent->getType() == Server ? 0 : targetParent->getID();
        // Among siblings 5 and 9, dropping 7 above 9 gives order 5; 7 is only reordered if it
        // shares their parent, otherwise it is moved.
        if (draggedParent != targetParent) return make(TreeDropDecision::MoveChannel, id, parentId, order, true);
        return make(TreeDropDecision::SetChannelOrder, id, order, 0, true);
    }
    case P::BelowItem: {
        if (target == dragged) return make(TreeDropDecision::Nothing);
        const uint64 order = target->getID();
        if (draggedParent == targetParent) return make(TreeDropDecision::SetChannelOrder, id, order, 0, true);
        const uint64 parentId = !targetParent || targetParent->getType() == Server ? 0 : targetParent->getID();
        return make(TreeDropDecision::MoveChannel, id, parentId, order, true);
    }
    case P::OnViewport:
        return make(TreeDropDecision::Nothing);
    }
    return make(TreeDropDecision::Nothing);
}
}  // namespace

TreeDropDecision decideTreeDrop(const TreeItem* dragged, const TreeItem* target,
                                TreeDropIndicator indicator) {
    if (!target) {
        if (dragged && dragged->getType() == Channel) return make(TreeDropDecision::MoveChannel, dragged->getID(), 0, 0);
        return make(TreeDropDecision::Refuse);
    }
    if (dragged && dragged->getType() == Channel) {
        if (target->getType() == Client) return make(TreeDropDecision::Nothing);
        return channelDrop(dragged, target, indicator);
    }
    if (target->getType() != Channel) return make(TreeDropDecision::Refuse);
    // Client records carry no tree item, so a stays 0 and only the channel is given.
    if (!dragged) return make(TreeDropDecision::MoveClientRecords, 0, target->getID());
    if (dragged->getType() == Client) return make(TreeDropDecision::MoveClient, dragged->getID(), target->getID());
    return make(TreeDropDecision::Refuse);
}
