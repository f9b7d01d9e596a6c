#include "chat/offlinemessages/offlinemessagessortproxy.h"

#include "chat/offlinemessages/offlinemessagesmodel.h"

bool OfflineMessagesSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    switch (sortColumn()) {
    case OfflineMessagesModel::IconColumn: {
        const auto flag = [](const QModelIndex& index) {
            return index.sibling(index.row(), OfflineMessagesModel::DataColumn)
                .data(OfflineMessagesModel::ReadFlagRole)
                .toInt();
        };
        // Not strict: rows with the same flag compare as less both ways,
        // as the inbox has always sorted them.
        return flag(left) <= flag(right);
    }
    case OfflineMessagesModel::DateColumn:
        return left.data(OfflineMessagesModel::TimestampRole).toULongLong() <
               right.data(OfflineMessagesModel::TimestampRole).toULongLong();
    default:
        return QSortFilterProxyModel::lessThan(left, right);
    }
}
