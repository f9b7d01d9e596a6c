/*
 * Paints the editor's plane: the grid behind the items, the scale over them and a line to each
 * selected item from the point that governs it. The anchor points are computed from the items' 3D
 * positions by pointOf, which the four public point methods call with different conditions. A null
 * point means that no such item exists, and drawForeground then falls back to the next candidate.
 */
#include "audio/sound3dgraphicsview.h"

#include <QGraphicsScene>
#include <QPainter>

#include "audio/customgraphicsitem.h"

namespace {

// The grid and the scale have this many steps across.
constexpr int kSteps = 20;

}  // namespace

Sound3DGraphicsView::Sound3DGraphicsView(QWidget* parent) : QGraphicsView(parent)
{
    m_graphicsScene = new QGraphicsScene(this);
    setScene(m_graphicsScene);
}

Sound3DGraphicsView::~Sound3DGraphicsView() = default;

template <typename Pred>
QPoint Sound3DGraphicsView::pointOf(Pred pred) const
{
    const QRectF rect = sceneRect();
    // The scene is reduced by the 20 pixels of an icon, so an icon at the far edge still fits. In
    // a scene of 420 by 420 both halves are 200: x = 5 gives 200 * 5 / 10 + 200 = 300, and z = 5
    // gives 200 - 100 = 100, as scene y grows downwards. The added 10, 10 moves from the icon's
    // corner to its centre.
    const float hw = static_cast<float>(static_cast<int>((rect.width() - 20) / 2));
    const float hh = static_cast<float>(static_cast<int>((rect.height() - 20) / 2));
    for (QGraphicsItem* graphicsItem : m_graphicsScene->items()) {
        if (qgraphicsitem_cast<QGraphicsTextItem*>(graphicsItem)) continue;
        auto* item = dynamic_cast<CustomGraphicsItem*>(graphicsItem);
        if (!item || !pred(item)) continue;
        const QPointF scenePoint(hw * item->m_pos.x / 10 + hw, hh - hh * item->m_pos.z / 10);
        return mapFromScene(scenePoint) + QPoint(10, 10);
    }
    return QPoint();
}

QPoint Sound3DGraphicsView::ownPoint() const
{
    return pointOf([](const CustomGraphicsItem* i) { return i->m_isMe; });
}

QPoint Sound3DGraphicsView::commanderPoint() const
{
    return pointOf([](const CustomGraphicsItem* i) { return i->m_isCommanderEntry; });
}

QPoint Sound3DGraphicsView::serverGroupPoint(const QList<uint64>& serverGroups) const
{
    for (uint64 id : serverGroups) {
        const QPoint p =
            pointOf([id](const CustomGraphicsItem* i) { return i->m_isServerGroup && i->m_groupId != 0 && i->m_groupId == id; });
        if (!p.isNull()) return p;
    }
    return QPoint();
}

QPoint Sound3DGraphicsView::channelGroupPoint(uint64 channelGroupID) const
{
    // Client items also have m_isServerGroup false, so the test for a group ID other than 0 is
    // what keeps items without a group out.
    return pointOf([channelGroupID](const CustomGraphicsItem* i) {
        return !i->m_isServerGroup && i->m_groupId != 0 && i->m_groupId == channelGroupID;
    });
}

void Sound3DGraphicsView::paintEvent(QPaintEvent* event) { QGraphicsView::paintEvent(event); }

void Sound3DGraphicsView::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->setPen(QPen(Qt::lightGray, 1, Qt::DotLine, Qt::RoundCap, Qt::BevelJoin));
    // The lines start at 10 to match the centres of the icons. With a right edge at 424, wg is 400
    // and the vertical lines stand 20 apart, from 10 to 410.
    const int wg = static_cast<int>(rect.x() + rect.width()) - 24;
    const int hg = static_cast<int>(rect.y() + rect.height()) - 24;
    for (int i = 0; i <= kSteps; ++i) {
        const int y = static_cast<int>(i * static_cast<float>(hg) / kSteps) + 10;
        painter->drawLine(10, y, wg + 10, y);
        const int x = static_cast<int>(i * static_cast<float>(wg) / kSteps) + 10;
        painter->drawLine(x, 10, x, hg + 10);
    }
    // The base class runs after the grid is drawn, so an opaque background brush on the scene
    // would cover the grid.
    QGraphicsView::drawBackground(painter, rect);
}

void Sound3DGraphicsView::drawForeground(QPainter* painter, const QRectF& rect)
{
    const int wg = static_cast<int>(rect.x() + rect.width()) - 24;
    const int hg = static_cast<int>(rect.y() + rect.height()) - 24;
    const QFontMetrics metrics = painter->fontMetrics();
    const QPen pen(Qt::darkGray, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter->setPen(pen);
    for (int i = 0; i <= kSteps; ++i) {
        const QString text = QString::number(i - kSteps / 2);
        const int h = metrics.height();
        const int wi = metrics.horizontalAdvance(QString::number(i));
        painter->drawText(wg / 2 + wi / 2 + 2, static_cast<int>(i * static_cast<float>(hg) / kSteps) + h, text);
        // The vertical scale has already written the 0 in the middle, so the horizontal one leaves
        // it out.
        if (i != kSteps / 2)
            painter->drawText(static_cast<int>(i * static_cast<float>(wg) / kSteps) + wi / 2, h / 2 + hg / 2 + 7, text);
    }

    const QPoint centre = sceneRect().center().toPoint();
    QPoint own = ownPoint();
    if (own.isNull()) own = centre;
    const QPoint commander = commanderPoint();
    for (QGraphicsItem* graphicsItem : m_graphicsScene->items()) {
        if (qgraphicsitem_cast<QGraphicsTextItem*>(graphicsItem) || !graphicsItem->isSelected()) continue;
        auto* item = dynamic_cast<CustomGraphicsItem*>(graphicsItem);
        if (!item) continue;
        QPoint start;
        // The order of the cases follows Sound3DEntry::resolveSource: commander entry, then server
        // group, then channel group. The own client is measured from the centre, since group
        // entries do not move it. Commander and group entries start from the own client, as does a
        // client that no such entry places.
        if (item->m_isMe) {
            start = centre;
        } else if (item->m_isChannelCommander && !commander.isNull()) {
            start = commander;
        } else if (item->m_isCommanderEntry || item->m_groupId != 0) {
            start = own;
        } else {
            start = serverGroupPoint(item->m_serverGroups);
            if (start.isNull()) start = channelGroupPoint(item->m_channelGroupID);
            if (start.isNull()) start = own;
        }
        painter->setPen(pen);
        painter->drawLine(start, (item->pos() + QPointF(10, 10)).toPoint());
    }
    QGraphicsView::drawForeground(painter, rect);
}
