#pragma once
// The two views of a file browser window and its two path buttons. The
// views are drag sources of the entries' file links; all four take dropped
// links, which are moved on the server into a folder of the window's
// channel, and the views take local files, which are uploaded into the
// shown folder.

#include <QListView>
#include <QPixmap>
#include <QTableView>
#include <QToolButton>

class FileBrowser;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;

namespace filebrowserdrop {
// The window a drop widget belongs to (its top-level FileBrowser).
FileBrowser* browserOf(QWidget* widget);
// Links of the same connection's server that are not already in the
// target: true when the drop may go on.
bool acceptsLinks(FileBrowser* browser, const QMimeData* data);
// The first dropped URL names a local file.
bool hasLocalFiles(const QMimeData* data);
QStringList localPaths(const QMimeData* data);
// 250 pixels wide, one line per name, at most five lines, the fifth "...".
QPixmap createDragPixmap(const QStringList& names, const QFont& font);
}  // namespace filebrowserdrop

class FileBrowserListView : public QListView {
    Q_OBJECT
public:
    explicit FileBrowserListView(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class FileBrowserTableView : public QTableView {
    Q_OBJECT
public:
    explicit FileBrowserTableView(QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
};

// Drops links into the parent of the shown folder ("/" at the root).
class DropToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit DropToolButton(QWidget* parent = nullptr);
    virtual QString targetFolder() const;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// Drops links into the channel's root.
class DropRootToolButton : public DropToolButton {
    Q_OBJECT
public:
    using DropToolButton::DropToolButton;
    QString targetFolder() const override { return QStringLiteral("/"); }
};
