#pragma once
// The toolbar customization's list of selected entries: tells when its
// current row changed and, a moment after a drop, that a move completed.

#include <QTreeView>

class CustomizeTreeView : public QTreeView {
    Q_OBJECT

public:
    explicit CustomizeTreeView(QWidget* parent = nullptr);

signals:
    void itemDropped();
    void itemSelected();

protected:
    void dropEvent(QDropEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};
