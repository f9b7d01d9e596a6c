/*
 * Answers Qt's question which drop actions a drag may offer.
 */
#include "bookmarksmanagermodel.h"

Qt::DropActions BookmarksManagerModel::supportedDragActions() const { return Qt::MoveAction; }
