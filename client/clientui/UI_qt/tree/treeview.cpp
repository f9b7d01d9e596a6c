#include "treeview.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include "foundation/settings/settingsdatabase.h"
#include "treedelegate.h"
#include "treeitem.h"
#include "treelog.h"
#include "treemodel.h"
#include "treeseams.h"

namespace {
constexpr quint16 kHovered = 3;
}  // namespace

TreeView::TreeView(TreeModel* model, ServerViewSeam* serverView, QWidget* parent)
    : QTreeView(parent), m_serverView(serverView), m_model(model) {
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setAcceptDrops(true);
    // Scrolling near the edges during a drag is done here, one step per tick.
    setAutoScroll(false);
    setAccessibleName(tr("Channel tree"));
    m_delegate = new TreeDelegate(serverView, this);
    setItemDelegate(m_delegate);
    connect(m_delegate, &TreeDelegate::editing, this, &TreeView::onEditing);
    connect(m_delegate, &TreeDelegate::editingEnd, this, &TreeView::onEditingEnd);
    connect(m_delegate, &TreeDelegate::maxColumnWidth, this, &TreeView::onMaxColumnWidth);
    setModel(model);
    setWindowTitle(QStringLiteral("Tree View"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setExpandsOnDoubleClick(false);
    connect(this, &QTreeView::collapsed, this, &TreeView::onExpandedCollapsed);
    connect(this, &QTreeView::expanded, this, &TreeView::onExpandedCollapsed);
    setObjectName(QStringLiteral("ServerTreeView"));
    setMouseTracking(true);
    if (serverView) {
        connect(serverView, &ServerViewSeam::statusChanged, this, &TreeView::onStatusChanged);
        connect(serverView, &ServerViewSeam::treeColumnWidthReset, this, &TreeView::onTreeColumnWidthReset);
    }
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &TreeView::onSliderChange);
    if (model) {
        connect(model, &TreeModel::treeItemDeleted, this, &TreeView::onTreeItemDeleted);
        connect(model, &TreeModel::treeItemDeleted, m_delegate, &TreeDelegate::onTreeItemDeleted);
        connect(model, &TreeModel::expandCollapseAllChannels, this, &TreeView::onExpandCollapseAllChannels);
    }
}

TreeView::~TreeView() {
    m_autoScrollTimer.stop();
    // An editor still open closes while the base is torn down; its end
    // must not reach this half-destroyed view.
    disconnect(m_delegate, nullptr, this, nullptr);
}

TreeItem* TreeView::itemAt(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TreeItem*>(index.internalPointer()) : nullptr;
}

const QString& TreeView::getServerUID() const {
    static const QString none;
    return m_serverView ? m_serverView->m_serverUID : none;
}

// ---- mouse and keys

void TreeView::mousePressEvent(QMouseEvent* event) {
    QTreeView::mousePressEvent(event);
    if (event->button() != Qt::MiddleButton) return;
    TreeItem* item = itemAt(indexAt(event->position().toPoint()));
    if (!item) return;
    SettingsDatabase* settings = SettingsDatabase::instance();
    if (settings && !settings->getValue(QStringLiteral("Application"), QStringLiteral("UseMiddleMouseShortcuts"), true).toBool())
        return;
    switch (item->getType()) {
    case Server: emit serverMiddleClicked(); break;
    case Channel:
        if (event->modifiers() & Qt::ShiftModifier) emit channelShiftMiddleClicked(item);
        else emit channelMiddleClicked(item);
        break;
    case Client: emit clientMiddleClicked(item); break;
    }
}

void TreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex current = currentIndex();
    TreeItem* item = itemAt(current);
    if (event->button() == Qt::LeftButton && item && visualRect(current).contains(pos)) {
        if (item->getType() == Channel) {
            emit channelDoubleClicked(item);
        } else if (item->getType() == Client) {
            const anyID id = static_cast<anyID>(item->getID());
            const bool own = m_serverView && m_serverView->m_clientID == id;
            const bool mayGrant = m_serverView && m_serverView->hasTalkerPermission();
            const int kind = item->iconAt(pos).kind;
            if (kind == IconRequestTalkPower && own) {
                m_serverView->onRequestClientTalkPower(false);
                return;
            }
            if (kind == IconRequestTalkPower && mayGrant) {
                m_serverView->onGrantTalkPower(id);
                return;
            }
            if (kind == IconTalker && !own && mayGrant) {
                m_serverView->onRevokeTalkPower(id);
                return;
            }
            if (kind == IconOverwolf) {
                const TreeOverlay& overlay = treeseams::overlay();
                if (overlay.isInstalled())
                    overlay.startOverlay();
                else
                    overlay.installOverlay();
                return;
            }
            emit clientDoubleClicked(item);
        }
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void TreeView::clearHover() {
    if (m_hoverMark == kHovered && m_model) {
        if (TreeItem* item = m_model->getClientItem(static_cast<anyID>(m_hoverClientID))) {
            TreeIconPosition icon = item->iconAt(m_hoverPos);
            if (icon.kind != IconNone) {
                icon.hover = 0;
                item->setIconPosition(icon);
                m_model->refreshClient(item);
            }
        }
    }
    m_hoverMark = 0;
    m_hoverClientID = 0;
    m_hoverPos = QPoint();
}

void TreeView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    TreeItem* item = itemAt(index);
    if (!item) {
        if (m_hoverClientID) clearHover();
    } else {
        if (m_hoverClientID && (item->getType() != Client || item->getID() != m_hoverClientID)) clearHover();
        if (visualRect(index).contains(pos) && item->getType() == Client) {
            TreeIconPosition icon = item->iconAt(pos);
            const bool own = m_serverView && m_serverView->m_clientID == item->getID();
            const bool mayGrant = m_serverView && m_serverView->hasTalkerPermission();
            const bool hover = icon.kind == IconOverwolf ||
                               ((icon.kind == IconRequestTalkPower || icon.kind == IconTalker) && (mayGrant || own));
            if (hover) {
                icon.hover = kHovered;
                item->setIconPosition(icon);
                m_hoverClientID = item->getID();
                m_hoverPos = pos;
            }
            if (icon.hover != m_hoverMark) {
                if (m_model) m_model->refreshClient(item);
                m_hoverMark = static_cast<quint16>(icon.hover);
            }
        }
    }
    if (event->buttons() == Qt::LeftButton) QTreeView::mouseMoveEvent(event);
}

void TreeView::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Delete) {
        TreeItem* item = itemAt(currentIndex());
        if (item && !event->isAutoRepeat()) {
            const Qt::KeyboardModifiers mods = event->modifiers();
            if (item->getType() == Channel) {
                emit channelDelete(item, mods & Qt::ShiftModifier);
            } else if (item->getType() == Client) {
                if (mods & Qt::ShiftModifier) emit clientKickFromServer(item, mods & Qt::ControlModifier);
                else emit clientKickFromChannel(item, mods & Qt::ControlModifier);
            }
        }
        event->accept();
        return;
    }
    // Only a plain F2 renames: Qt's edit key ignores modifiers, so Ctrl+F2
    // (the client permissions' shortcut, absent from the menu while the
    // advanced permissions are off) would open the editor and rename the
    // channel on the server.
    if (key == Qt::Key_F2 && (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        event->ignore();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_editing && !event->isAutoRepeat()) {
        TreeItem* item = itemAt(currentIndex());
        if (item && item->getType() == Channel) emit switchChannelRequest();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    TreeItem* item = itemAt(current);
    if (!item) return;
    switch (item->getType()) {
    case Server: emit serverSelect(); break;
    case Channel: emit channelSelect(item->getID()); break;
    case Client: emit clientSelect(static_cast<anyID>(item->getID())); break;
    // Items get one of the three types from the tree's own code only.
    default: treelog::critical(QStringLiteral("Invalid item type in TreeView currentChanged")); break;
    }
}

// ---- column width and expand states

void TreeView::onMaxColumnWidth(int width) {
    if (columnWidth(0) < width) setColumnWidth(0, width);
}

void TreeView::onStatusChanged(uint64, int status) {
    if (status != 0) return;
    setColumnWidth(0, header()->defaultSectionSize());
    m_applyingExpandStates = false;
}

void TreeView::onTreeColumnWidthReset() { resizeColumnToContents(0); }

void TreeView::onSliderChange(int) { viewport()->update(); }

void TreeView::onTreeItemDeleted(TreeItem* item) {
    if (m_dragItem == item) m_dragItem = nullptr;
}

void TreeView::onExpandedCollapsed(const QModelIndex& index) {
    TreeItem* item = itemAt(index);
    if (!item || item->getType() == Client) return;
    item->setExpanded(isExpanded(index));
    // Fitted after the view finished the expand or collapse: a layout run
    // from inside it would undo the change.
    if (!m_applyingExpandStates)
        QMetaObject::invokeMethod(this, [this] { resizeColumnToContents(0); }, Qt::QueuedConnection);
}

void TreeView::onExpandCollapseAllChannels(QList<QModelIndex>* indexes) {
    if (!indexes) return;
    m_applyingExpandStates = true;
    for (const QModelIndex& index : std::as_const(*indexes)) {
        TreeItem* item = itemAt(index);
        if (item && isExpanded(index) != item->isExpanded()) setExpanded(index, item->isExpanded());
    }
    delete indexes;
    m_applyingExpandStates = false;
}

QModelIndex TreeView::searchTop(const QModelIndex& index) const {
    if (!index.isValid()) return {};
    const QRect rect = visualRect(index);
    if (rect.isValid() && rect.top() == 0) return index;
    QModelIndex previous;
    const int rows = model()->rowCount(index);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex child = model()->index(r, 0, index);
        const QRect cr = visualRect(child);
        if (!cr.isValid()) continue;
        if (cr.top() < 0) {
            previous = child;
            continue;
        }
        if (cr.top() == 0) return child;
        // This child starts below the top edge: the top row lies inside the
        // previous child's subtree, if there is one.
        return previous.isValid() ? searchTop(previous) : QModelIndex();
    }
    // The viewport may be scrolled into the last child's subtree.
    return previous.isValid() ? searchTop(previous) : QModelIndex();
}

QModelIndex TreeView::topVisibleIndex() const { return model() ? searchTop(model()->index(0, 0)) : QModelIndex(); }

// ---- inline editing

void TreeView::onEditing(uint64 id) {
    m_editing = true;
    emit editing(id);
}

void TreeView::onEditingEnd() { m_editing = false; }

void TreeView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    emit editing(0);
    m_editing = false;
    QTreeView::closeEditor(editor, hint);
}

// A model reset (the tree emptied as the connection ends, or re-sorted by a
// setting) releases an open editor without the close signal, so the edit
// never ended: Return stayed with a gone editor and switched no channel any
// more, and the model kept holding back the updates of the edited id, also
// for the rows of the next connection in this tab.
// The reset's items are gone too, client items without a deletion signal:
// a row dragged while the connection was lost and built again left the
// drag item pointing at a deleted item, which the drop then read.
void TreeView::reset() {
    m_dragItem = nullptr;
    if (m_editing) {
        emit editing(0);
        m_editing = false;
    }
    QTreeView::reset();
}
