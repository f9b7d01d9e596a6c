#pragma once
// The movable icons of the 3D sound editor: one per client, per group entry
// and for the channel-commander entry, each with a name label that moves
// itself out of the way of other labels. An item keeps itself inside the
// scene, remembers where it is in percent of the scene (so a resize keeps
// it at the same place), can circle around a point on a timer, and plays
// the sound pack's 3D test sound while it is pressed or moving, so the
// user hears where the position lies. UI thread only.

#include <QBasicTimer>
#include <QGraphicsEllipseItem>
#include <QGraphicsTextItem>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

#include <vmxclient/vmxclient_types.h>

#include "audio/sound3dentry.h"

class CustomGraphicsTextItem;
class Sound3DWidget;

class CustomGraphicsItem : public QObject, public QGraphicsEllipseItem {
    Q_OBJECT

public:
    // Centre of a movement.
    enum RotateCenter { AroundStart = 0, AroundMe = 1, AroundSceneCenter = 2 };
    // Every tick turns the angle by this much (degrees) ...
    static constexpr float kAngleStep = 0.5f;
    // ... every this many milliseconds.
    static constexpr int kTickMs = 15;
    // Icons are drawn at this size, inside the 20 x 20 item.
    static constexpr int kIconSize = 16;
    // Items are this wide and high; their position is their top-left corner.
    static constexpr int kItemSize = 20;

    // A client (the own one when `isMe`).
    CustomGraphicsItem(uint64 scHandlerID, qreal x, qreal y, qreal w, qreal h, anyID clientID, const QString& name,
                       Sound3DWidget* widget, bool isMe, QGraphicsItem* parent = nullptr);
    // The channel-commander entry.
    CustomGraphicsItem(uint64 scHandlerID, qreal x, qreal y, qreal w, qreal h, bool isCommanderEntry,
                       const QString& name, Sound3DWidget* widget, QGraphicsItem* parent = nullptr);
    // A server-group or channel-group entry.
    CustomGraphicsItem(uint64 scHandlerID, qreal x, qreal y, qreal w, qreal h, bool isServerGroup, uint64 groupID,
                       const QString& name, Sound3DWidget* widget, QGraphicsItem* parent = nullptr);
    ~CustomGraphicsItem() override;

    void moveTo(int direction, int radius, bool withSound, int centerMode);
    void stopMoving();
    void setBoundaries(bool keepInside) { m_keepInside = keepInside; }
    void setSilent(bool silent) { m_silent = silent; }
    void selectOnly();
    void playTestSound(bool pause);
    float angleToCenter() const;
    QList<uint64> serverGroups() const { return m_serverGroups; }
    bool isMoving() const { return m_moving; }

    int m_rotateDirection = 0;
    int m_rotateCenter = AroundSceneCenter;
    QIcon m_icon;
    Sound3DWidget* m_widget = nullptr;
    QBasicTimer m_timer;
    float m_angle = 1.0f;
    bool m_moving = false;
    int m_radius = 1;
    int m_startX = 0;
    int m_startY = 0;
    bool m_keepInside = true;
    float m_percentX = 1.0f;
    float m_percentY = 1.0f;
    bool m_placing = false;
    bool m_isMe = false;
    bool m_silent = true;
    QString m_uid;
    QGraphicsScene* m_scene = nullptr;
    QString m_name;
    CustomGraphicsTextItem* m_label = nullptr;
    uint64 m_waveHandle = 0;
    uint64 m_handlerId = 0;
    anyID m_clientId = 0;
    Vector3D m_pos;
    bool m_isCommanderEntry = false;
    uint64 m_groupId = 0;
    bool m_isServerGroup = false;
    bool m_isChannelCommander = false;
    uint64 m_channelGroupID = 0;
    QList<uint64> m_serverGroups;
    bool m_pressed = false;

signals:
    void signalPropertyHasChanged(CustomGraphicsItem* item, bool changed, bool silent);
    void signalPosUpdate(CustomGraphicsItem* item, bool dragging);

public slots:
    void onRemove();
    void onHide();

protected:
    void timerEvent(QTimerEvent* event) override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void setUp(const QString& iconName, const QString& toolTip, const QString& labelText, bool isMe);
};

class CustomGraphicsTextItem : public QGraphicsTextItem {
    Q_OBJECT

public:
    // Placement slots around the icon before the label steps further out.
    static constexpr int kSlots = 8;
    // From this ring on an overlap is given up on.
    static constexpr int kMaxRing = 5;
    // Distance of one ring from the icon, in pixels.
    static constexpr int kRingStep = 24;

    CustomGraphicsTextItem(const QString& text, CustomGraphicsItem* parentItem, bool autoPlace);
    ~CustomGraphicsTextItem() override;

    void placeLabel(bool force);
    void setSolveCollisions(bool on);
    void setHighlight(int z) { m_parentZ = z; }
    bool labelsCollide() const;
    // The width of the label's text in its font.
    int textWidth() const;

    CustomGraphicsItem* m_parentItem = nullptr;
    int m_slot = 0;
    int m_collisionCount = 0;
    int m_ring = 0;
    double m_parentZ = 1.0;
    bool m_autoPlace = true;
    bool m_pressed = false;

signals:
    void signalUnsolvedCollisions();

protected:
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
};
