#pragma once
// The canvas of the 3D sound editor: a dotted grid under the items, the
// scale from -10 to +10 along the middle lines over them, and for every
// selected item a line from the point that decides where it is heard (the
// commander entry, a group entry or the own client). Dragging, selection
// and menus belong to the items.

#include <QGraphicsView>
#include <QList>
#include <QPoint>

#include <vmxclient/vmxclient_types.h>

class QGraphicsScene;

class Sound3DGraphicsView : public QGraphicsView {
    Q_OBJECT

public:
    explicit Sound3DGraphicsView(QWidget* parent = nullptr);
    ~Sound3DGraphicsView() override;

    QPoint ownPoint() const;
    QPoint commanderPoint() const;
    QPoint serverGroupPoint(const QList<uint64>& serverGroups) const;
    QPoint channelGroupPoint(uint64 channelGroupID) const;

    QGraphicsScene* m_graphicsScene = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    // Where an item's entry position lies in the view: the centre of the
    // 20 x 20 square at its scene point.
    template <typename Pred>
    QPoint pointOf(Pred pred) const;
};
