#pragma once
// Line edit for a default channel: takes a channel dragged from the channel
// tree of the current server and reports its path; the owner sets the text.

#include <QLineEdit>

class QDropEvent;
class QMimeData;
class TreeItem;

class DefaultChannelLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit DefaultChannelLineEdit(QWidget* parent = nullptr);

    // The channel item the drag carries, or null.
    const TreeItem* droppedChannel(const QDropEvent* event) const;
    // The same for drag data from `source`.
    static const TreeItem* droppedChannel(const QMimeData* data, QObject* source);
    // What a drop of that channel reports: emits channelPathDropped when a
    // main window and a current server view exist.
    void dropChannel(const TreeItem* item);

signals:
    void channelPathDropped(const QString& path);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
