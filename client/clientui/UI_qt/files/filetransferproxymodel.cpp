#include "filetransferproxymodel.h"

#include "filetransfertreeview.h"

FiletransferProxyModel::FiletransferProxyModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortCaseSensitivity(Qt::CaseInsensitive);
    setSortLocaleAware(true);
    // The list re-sorts when it invalidates the proxy, on a change of a row's
    // state or progress; sorting on every stored value as well would also
    // move rows on each new description line and update count.
    setDynamicSortFilter(false);
    const QStringList order = {FileTransferTreeView::tr("loading"),   FileTransferTreeView::tr("downloading"),
                               FileTransferTreeView::tr("uploading"), FileTransferTreeView::tr("halted"),
                               FileTransferTreeView::tr("blocked"),   FileTransferTreeView::tr("error"),
                               FileTransferTreeView::tr("waiting"),   FileTransferTreeView::tr("cancelled"),
                               FileTransferTreeView::tr("skipped"),   FileTransferTreeView::tr("aborted"),
                               FileTransferTreeView::tr("finished")};
    for (int i = 0; i < order.size(); ++i) m_ranks.insert(order.at(i), i + 1);
}

bool FiletransferProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    if (sortColumn() != 0) return QSortFilterProxyModel::lessThan(left, right);
    const QModelIndex l = left.sibling(left.row(), 0);
    const QModelIndex r = right.sibling(right.row(), 0);
    if (!l.isValid() || !r.isValid()) return false;
    const int lr = rank(l.data(FileTransferTreeView::StatusTextRole).toString());
    const int rr = rank(r.data(FileTransferTreeView::StatusTextRole).toString());
    if (lr != rr) return lr < rr;
    return l.data(FileTransferTreeView::ProgressRole).toInt() < r.data(FileTransferTreeView::ProgressRole).toInt();
}
