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

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QSortFilterProxyModel>

class FileBrowser;
class PeekFilesHelper;

// What every drop widget of a window (both views and both path buttons)
// has: the peek helper, made with the first link list dropped on the
// widget, used for every later one and deleted with it, and the widget's
// own answers to a drag and a drop.
class FileBrowserDragDropper {
public:
    FileBrowserDragDropper() = default;
    FileBrowserDragDropper(const FileBrowserDragDropper&) = delete;
    FileBrowserDragDropper& operator=(const FileBrowserDragDropper&) = delete;
    virtual ~FileBrowserDragDropper();

    // The remote folder a drop at `pos` goes into.
    virtual QString getDropTargetPath(const QPoint& pos) const = 0;
    // Whether dragged links may be dropped where the drag is now.
    virtual bool acceptsDrag(const QDragMoveEvent* event) const = 0;
    // Every drop of links is allowed; a drop without data is a broken
    // invariant, logged.
    bool isDropAllowed(const QMimeData* data, const QPoint& pos) const;

    // Made for the window on first use.
    PeekFilesHelper* peekFilesHelper(FileBrowser* browser);
    PeekFilesHelper* currentPeekFilesHelper() const { return m_peekFilesHelper; }

    // Whether the index of a view maps to a valid row of the window's model
    // through the view's proxy; an invalid index is a broken invariant,
    // logged.
    bool hasSourceItem(const QModelIndex& ind, const QSortFilterProxyModel* proxy) const;
    FileBrowser* fileBrowser() const { return m_fileBrowser; }

protected:
    // The window: the widget's parent, as the window's form makes it. Any
    // other parent is a broken invariant, logged; the widget then takes no
    // drops.
    void setFileBrowser(QWidget* parent);

    // Held by a guard: the widget goes with its window, but a drag can end
    // in the same event that closes it.
    QPointer<FileBrowser> m_fileBrowser;

private:
    PeekFilesHelper* m_peekFilesHelper = nullptr;
};

namespace filebrowserdrop {
// The drop widget's own part (a view or a path button of a window); null
// for any other widget.
FileBrowserDragDropper* dragDropperOf(QWidget* widget);

// The window a drop widget belongs to (its top-level FileBrowser).
FileBrowser* browserOf(QWidget* widget);
// The data holds at least one link (what the path buttons take).
bool acceptsLinks(FileBrowser* browser, const QMimeData* data);
// The first dropped URL names a local file.
bool hasLocalFiles(const QMimeData* data);
QStringList localPaths(const QMimeData* data);
// 250 pixels wide, one line per name, at most five lines, the fifth "...".
QPixmap createDragPixmap(const QStringList& names, const QFont& font);

// What both views do, after the item view's own handling where it has one.
// A drag event without data is a broken invariant: false, logged.
bool hasData(const QDropEvent* event);
// A drag entering the view or moving over it (a QDragEnterEvent is one).
// Dragged links are weighed as the drag moves: a drop comes only where the
// last move was taken.
void viewDragOver(QAbstractItemView* view, const FileBrowserDragDropper& dropper, QDragMoveEvent* event,
                  bool entering);
void viewDrop(QAbstractItemView* view, const FileBrowserDragDropper& dropper, QDropEvent* event);
// A view's answers: the folder entry under `pos`, else the shown folder;
// and the rules for dragged links over the view.
QString viewDropTargetPath(const QAbstractItemView* view, const QPoint& pos);
bool viewAcceptsDrag(const QAbstractItemView* view, const FileBrowserDragDropper& dropper,
                     const QDragMoveEvent* event);
void pressSetsUrls(QAbstractItemView* view, QMouseEvent* event);
// True when the release is taken here (the item view must not see it).
bool releaseKeepsSelection(QAbstractItemView* view, QMouseEvent* event);
}  // namespace filebrowserdrop

// The drop and mouse handling both views share.
template <class View>
class FileBrowserDropView : public View, public FileBrowserDragDropper {
public:
    using View::View;
    QString getDropTargetPath(const QPoint& pos) const override {
        return filebrowserdrop::viewDropTargetPath(this, pos);
    }
    bool acceptsDrag(const QDragMoveEvent* event) const override {
        return filebrowserdrop::viewAcceptsDrag(this, *this, event);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        filebrowserdrop::pressSetsUrls(this, event);
        View::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!filebrowserdrop::releaseKeepsSelection(this, event)) View::mouseReleaseEvent(event);
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (!filebrowserdrop::hasData(event)) return event->ignore();
        View::dragEnterEvent(event);
        filebrowserdrop::viewDragOver(this, *this, event, true);
    }
    void dragMoveEvent(QDragMoveEvent* event) override {
        if (!filebrowserdrop::hasData(event)) return event->ignore();
        View::dragMoveEvent(event);
        filebrowserdrop::viewDragOver(this, *this, event, false);
    }
    void dropEvent(QDropEvent* event) override {
        if (!filebrowserdrop::hasData(event)) return event->ignore();
        // The drop is ours, not the item view's: its drag state ends here.
        this->stopAutoScroll();
        this->setState(QAbstractItemView::NoState);
        this->viewport()->update();
        filebrowserdrop::viewDrop(this, *this, event);
    }
};

class FileBrowserListView : public FileBrowserDropView<QListView> {
    Q_OBJECT
public:
    explicit FileBrowserListView(QWidget* parent = nullptr);
};

// Draws its own drag pixmap.
class FileBrowserTableView : public FileBrowserDropView<QTableView> {
    Q_OBJECT
public:
    explicit FileBrowserTableView(QWidget* parent = nullptr);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

// Drops links into the parent of the shown folder ("/" at the root).
class DropToolButton : public QToolButton, public FileBrowserDragDropper {
    Q_OBJECT
public:
    explicit DropToolButton(QWidget* parent = nullptr);
    virtual QString targetFolder() const;
    // The whole button is one target: its folder wherever the drop lands.
    QString getDropTargetPath(const QPoint&) const override { return targetFolder(); }
    // The data holds at least one link.
    bool acceptsDrag(const QDragMoveEvent* event) const override;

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
