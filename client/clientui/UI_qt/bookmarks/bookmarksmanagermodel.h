#pragma once
// The bookmark manager's item model. A dragged row is the bookmark or folder
// itself, so a drag offers only a move: a copy would leave a second row with
// the same uuid, and the uuid is the key of the stored row.

#include <QStandardItemModel>

class BookmarksManagerModel : public QStandardItemModel {
    Q_OBJECT

public:
    using QStandardItemModel::QStandardItemModel;

    Qt::DropActions supportedDragActions() const override;
};
