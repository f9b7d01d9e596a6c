#include "filebrowserviews.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMimeData>
#include <QPainter>
#include <QStandardItem>
#include <QUrl>

#include "filebrowser.h"
#include "filebrowserproxymodel.h"
#include "filebrowserroles.h"
#include "filebrowsersupport.h"
#include "foundation/uilog.h"

namespace filebrowserdrop {

FileBrowser* browserOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* browser = qobject_cast<FileBrowser*>(w)) return browser;
    return nullptr;
}

bool acceptsLinks(FileBrowser* browser, const QMimeData* data) {
    return browser && data && data->hasFormat(vmxFileMimeType) &&
           !FileBrowserModel::fileLinksFromMimeData(data).isEmpty();
}

bool hasLocalFiles(const QMimeData* data) {
    return data && data->hasUrls() && !data->urls().isEmpty() && data->urls().constFirst().isLocalFile();
}

QStringList localPaths(const QMimeData* data) {
    QStringList paths;
    if (!data) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    return paths;
}

QPixmap createDragPixmap(const QStringList& names, const QFont& font) {
    if (names.isEmpty()) return QPixmap();
    const QFontMetrics metrics(font);
    const int line = metrics.height();
    const int lines = qMin<int>(names.size(), 5);
    QPixmap pixmap(250, line * lines);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(font);
    for (int i = 0; i < names.size(); ++i) {
        const QRect rect(20, i * line, 230, line);
        if (i == 4) {
            painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, QStringLiteral("..."));
            break;
        }
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         metrics.elidedText(names.at(i), Qt::ElideRight, 230));
    }
    return pixmap;
}

}  // namespace filebrowserdrop

namespace {

using namespace filebrowserdrop;

// The folder a drop at pos goes into: the folder entry under it, else the
// shown folder; empty when the drop comes from this window and would put
// the entries where they are (or onto a file).
QString viewTarget(QAbstractItemView* view, FileBrowser* browser, QDropEvent* event) {
    const QModelIndex index = view->indexAt(event->position().toPoint());
    auto* source = qobject_cast<QWidget*>(event->source());
    const bool fromThisWindow = source && browserOf(source) == browser;
    if (index.isValid()) {
        const QModelIndex nameIndex = index.sibling(index.row(), 0);
        if (nameIndex.data(fbrole::IsDir).toBool()) {
            if (fromThisWindow && view->selectionModel() && view->selectionModel()->isSelected(nameIndex))
                return {};
            if (fromThisWindow && view->currentIndex().row() == index.row()) return {};
            return FileBrowser::childPath(browser->currentPath(), nameIndex.data(fbrole::Name).toString());
        }
        return fromThisWindow ? QString() : browser->currentPath();
    }
    return fromThisWindow ? QString() : browser->currentPath();
}

void viewDragEnter(QAbstractItemView* view, QDragMoveEvent* event) {
    FileBrowser* browser = browserOf(view);
    const QMimeData* data = event->mimeData();
    if (!data) {
        uilog::assertion(QStringLiteral("event->mimeData()"));
        event->ignore();
        return;
    }
    if (data->hasFormat(vmxFileMimeType)) {
        if (acceptsLinks(browser, data)) {
            event->setDropAction(Qt::MoveAction);
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    if (browser && hasLocalFiles(data)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}

void viewDrop(QAbstractItemView* view, QDropEvent* event) {
    FileBrowser* browser = browserOf(view);
    const QMimeData* data = event->mimeData();
    if (!data || !browser) {
        event->ignore();
        return;
    }
    if (data->hasFormat(vmxFileMimeType)) {
        const QString target = viewTarget(view, browser, event);
        if (target.isEmpty() || !acceptsLinks(browser, data)) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        browser->dropFileLinks(data, target);
        return;
    }
    if (!hasLocalFiles(data)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    browser->doUpload(event);
}

}  // namespace

FileBrowserListView::FileBrowserListView(QWidget* parent) : QListView(parent) {}

void FileBrowserListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        if (FileBrowser* browser = browserOf(this)) browser->setRightButtonPressed(true);
    QListView::mousePressEvent(event);
}

void FileBrowserListView::mouseReleaseEvent(QMouseEvent* event) {
    if (FileBrowser* browser = browserOf(this)) browser->setRightButtonPressed(false);
    QListView::mouseReleaseEvent(event);
}

void FileBrowserListView::dragEnterEvent(QDragEnterEvent* event) { viewDragEnter(this, event); }
void FileBrowserListView::dragMoveEvent(QDragMoveEvent* event) { viewDragEnter(this, event); }
void FileBrowserListView::dropEvent(QDropEvent* event) { viewDrop(this, event); }

FileBrowserTableView::FileBrowserTableView(QWidget* parent) : QTableView(parent) {}

void FileBrowserTableView::mouseReleaseEvent(QMouseEvent* event) {
    if (FileBrowser* browser = browserOf(this)) browser->setRightButtonPressed(false);
    QTableView::mouseReleaseEvent(event);
}

void FileBrowserTableView::dragEnterEvent(QDragEnterEvent* event) { viewDragEnter(this, event); }
void FileBrowserTableView::dragMoveEvent(QDragMoveEvent* event) { viewDragEnter(this, event); }
void FileBrowserTableView::dropEvent(QDropEvent* event) { viewDrop(this, event); }

void FileBrowserTableView::startDrag(Qt::DropActions supportedActions) {
    QAbstractItemModel* m = model();
    if (!m || !selectionModel()) return;
    QModelIndexList indexes;
    QStringList names;
    for (int row = 0; row < m->rowCount(); ++row) {
        const QModelIndex index = m->index(row, 0);
        if (index.isValid() && selectionModel()->isSelected(index)) {
            indexes.append(index);
            names.append(index.data(Qt::DisplayRole).toString());
        }
    }
    QMimeData* data = m->mimeData(indexes);
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(createDragPixmap(names, font()));
    drag->exec(supportedActions);
}

DropToolButton::DropToolButton(QWidget* parent) : QToolButton(parent) { setAcceptDrops(true); }

QString DropToolButton::targetFolder() const {
    FileBrowser* browser = browserOf(const_cast<DropToolButton*>(this));
    if (!browser) return QStringLiteral("/");
    const QStringList parts = browser->currentPath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() <= 1) return QStringLiteral("/");
    return QLatin1Char('/') + parts.mid(0, parts.size() - 1).join(QLatin1Char('/'));
}

void DropToolButton::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptsLinks(browserOf(this), event->mimeData())) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DropToolButton::dropEvent(QDropEvent* event) {
    FileBrowser* browser = browserOf(this);
    if (!isEnabled() || !acceptsLinks(browser, event->mimeData())) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    browser->dropFileLinks(event->mimeData(), targetFolder());
}
