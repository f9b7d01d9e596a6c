/*
 * Shows the icons of the 3D sound editor with their name labels, and moves, sounds and arranges
 * them. A drag and the movement timer both end in itemChange, which clamps the position, notes its
 * percentages during a drag and reports it by signal. Labels solve overlaps while being painted:
 * one that touches another label takes the next slot around its icon, and the overlap count it
 * stores is read by the icon's own paint. Icon and label share one wave handle, opened at the
 * first sound and paused between uses.
 */
#include "audio/customgraphicsitem.h"

#include <QFontMetrics>
#include <QGraphicsScene>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTimerEvent>

#include <cmath>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

#include "audio/notificationids.h"
#include "audio/notifications.h"
#include "audio/sound3Dwidget.h"
#include "foundation/iconmanager.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "serverview/serverview.h"
#include "shell/seams/serverviewmanager.h"
#include "widgets/widgetseams.h"

namespace {

// Without ItemSendsGeometryChanges Qt would not pass position changes to itemChange, and with them
// the clamping, the percentages and signalPosUpdate would be lost.
constexpr QGraphicsItem::GraphicsItemFlags kItemFlags =
    QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIgnoresTransformations |
    QGraphicsItem::ItemSendsGeometryChanges;
constexpr QGraphicsItem::GraphicsItemFlags kLabelFlags =
    QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemIsFocusable | QGraphicsItem::ItemIgnoresTransformations |
    QGraphicsItem::ItemNegativeZStacksBehindParent | QGraphicsItem::ItemSendsScenePositionChanges;

// The items whose shapes `item` overlaps. Items that ignore transformations
// sit outside the scene's index, so the scene's own search looks at each of
// them in a costly way; the editor's view is never scaled, so their scene
// rectangles are exact and only those that touch are asked for shapes.
QList<QGraphicsItem*> overlapping(const QGraphicsItem* item)
{
    // Outside a scene nothing overlaps. An icon and its own label can find each other here, so a
    // caller that does not want that pair must skip it.
    QList<QGraphicsItem*> out;
    const QGraphicsScene* scene = item->scene();
    if (!scene) return out;
    const QRectF rect = item->sceneBoundingRect();
    for (QGraphicsItem* other : scene->items(Qt::AscendingOrder)) {
        if (other == item || !other->isVisible()) continue;
        if (!rect.intersects(other->sceneBoundingRect())) continue;
        if (item->collidesWithItem(other)) out.append(other);
    }
    return out;
}

// Broken invariants of the test sound are reported under the editor item's
// own source name, the one every copy of the program writes.
constexpr const char* kAssertionSource = "client/clientui/UI_qt/tools/customgraphicsitem";

// The two invisible marks embed the number as left-to-right text, so its brackets stay in order
// behind a right-to-left name. "Bob" with 5 reads "Bob(5)".
QString withId(const QString& name, quint64 id)
{
    return name + QChar(0x202A) + QStringLiteral("(%1)").arg(id) + QChar(0x202C);
}

}  // namespace

// The rectangle x, y, w, h is the ellipse in item coordinates; the place in the scene is pos(),
// which starts at 0, 0. With client ID 0 the label shows the bare name, without "(0)".
CustomGraphicsItem::CustomGraphicsItem(uint64 scHandlerID, qreal x, qreal y, qreal w, qreal h, anyID clientID,
                                       const QString& name, Sound3DWidget* widget, bool isMe, QGraphicsItem* parent)
    : QObject(nullptr), QGraphicsEllipseItem(x, y, w, h, parent), m_widget(widget), m_handlerId(scHandlerID),
      m_clientId(clientID)
{
    const QString tip = withId(name, clientID);
    setUp(isMe ? QStringLiteral("20x20_3d_sound_me.png") : QStringLiteral("20x20_3d_sound_user.png"), tip,
          clientID == 0 ? name : tip, isMe);
    // Only a client's name label repeats the item's tip.
    m_label->setToolTip(tip);
    m_name = markTextDirection(name);
}

CustomGraphicsItem::CustomGraphicsItem(uint64 scHandlerID, qreal x, qreal y, qreal w, qreal h, bool isCommanderEntry,
                                       const QString& name, Sound3DWidget* widget, QGraphicsItem* parent)
    : QObject(nullptr), QGraphicsEllipseItem(x, y, w, h, parent), m_widget(widget), m_handlerId(scHandlerID),
      m_isCommanderEntry(isCommanderEntry)
{
    setUp(QStringLiteral("16x16_channel_commander.png"), name, name, false);
    m_name = markTextDirection(name);
}

// groupID must not be 0: contextMenuEvent takes an item with group 0 that is no commander entry
// for a client.
CustomGraphicsItem::CustomGraphicsItem(uint64 scHandlerID, qreal x, qreal y, qreal w, qreal h, bool isServerGroup,
                                       uint64 groupID, const QString& name, Sound3DWidget* widget,
                                       QGraphicsItem* parent)
    : QObject(nullptr), QGraphicsEllipseItem(x, y, w, h, parent), m_widget(widget), m_handlerId(scHandlerID),
      m_groupId(groupID), m_isServerGroup(isServerGroup)
{
    setUp(isServerGroup ? QStringLiteral("16x16_permissions_server_groups.png")
                        : QStringLiteral("16x16_permissions_channel_groups.png"),
          withId(name, groupID), name, false);
    m_name = markTextDirection(name);
}

void CustomGraphicsItem::setUp(const QString& iconName, const QString& toolTip, const QString& labelText, bool isMe)
{
    m_isMe = isMe;
    m_icon = IconManager::getIcon(iconName);
    setFlags(kItemFlags);
    setToolTip(toolTip);
    setZValue(isMe ? 0 : 1);
    setPen(Qt::NoPen);
    m_label = new CustomGraphicsTextItem(labelText, this, m_widget != nullptr && m_widget->isOptionChecked());
    // Centres the text below the 20 pixel wide icon: a text 60 wide starts at 10 - 30 = -20 and
    // ends at 40.
    m_label->setPos(10 - m_label->textWidth() / 2, 21);
    if (m_widget)
        QObject::connect(m_label, &CustomGraphicsTextItem::signalUnsolvedCollisions, m_widget,
                         &Sound3DWidget::onUnsolvedCollisions);
}

CustomGraphicsItem::~CustomGraphicsItem()
{
    // Leaving the scene while dying must not reach the editor any more.
    m_widget = nullptr;
    if (m_moving) {
        m_timer.stop();
        m_moving = false;
    }
    // The sound loops, so an open handle would outlive the item, and nothing else here closes it.
    if (m_waveHandle != 0) vmxclient_closeWaveFileHandle(m_handlerId, m_waveHandle);
}

// Starts circling; a call during a movement is ignored, so stopMoving must come first to change
// radius or centre. The start angle is measured from the own position whatever the centre mode,
// and the first tick puts the item on the circle at once.
void CustomGraphicsItem::moveTo(int direction, int radius, bool withSound, int centerMode)
{
    if (m_moving) return;
    m_rotateDirection = direction;
    m_radius = radius;
    m_rotateCenter = centerMode;
    m_moving = true;
    m_silent = !withSound;
    m_timer.start(kTickMs, this);
    m_startX = static_cast<int>(pos().x());
    m_startY = static_cast<int>(pos().y());
    m_angle = angleToCenter();
    if (m_angle == 0.0f) return;
    emit signalPropertyHasChanged(this, true, m_silent);
    if (!m_silent) playTestSound(false);
}

// Setting m_keepInside back means that setBoundaries(false) lasts for one movement and must be
// called again before the next. The sound is paused, not closed, so a later press resumes it.
void CustomGraphicsItem::stopMoving()
{
    if (!m_moving) return;
    m_timer.stop();
    m_moving = false;
    m_keepInside = true;
    playTestSound(true);
    emit signalPropertyHasChanged(this, true, m_silent);
}

void CustomGraphicsItem::selectOnly()
{
    // m_scene is kept by itemChange and is null until the item joins a scene. selectedItems()
    // returns a copy, so deselecting inside the loop does not disturb it.
    if (m_scene) {
        for (QGraphicsItem* other : m_scene->selectedItems())
            if (other != this) other->setSelected(false);
    }
    setSelected(true);
}

// A handle of 0 means that no sound has been opened yet; otherwise the call just pauses or
// resumes. Early returns leave it at 0, so the next press looks the file up again. Once opened,
// the file stays the same for the item's life, even if the connection's sound pack changes.
void CustomGraphicsItem::playTestSound(bool pause)
{
    if (pause) {
        if (m_waveHandle != 0) vmxclient_pauseWaveFileHandle(m_handlerId, m_waveHandle, 1);
        return;
    }
    if (m_waveHandle != 0) {
        vmxclient_pauseWaveFileHandle(m_handlerId, m_waveHandle, 0);
        return;
    }
    // The file is named by the sound pack of this item's connection, read
    // from that connection's tab: the main window's server tabs hold it
    // (the one ServerViewManager the window holds, its serverViewManager()).
    QWidget* window = widgetseams::shell().mainWindow();
    if (window == nullptr) {
        uilog::assertionAt(QStringLiteral("mainWindow"), kAssertionSource, __LINE__);
        return;
    }
    const auto* tabs = window->findChild<ServerViewManager*>();
    if (tabs == nullptr) {
        uilog::assertionAt(QStringLiteral("serverViewManager"), kAssertionSource, __LINE__);
        return;
    }
    const auto* view = qobject_cast<const ServerView*>(tabs->getServerView(m_handlerId));
    if (view == nullptr) {
        uilog::assertionAt(QStringLiteral("serverView"), kAssertionSource, __LINE__);
        return;
    }
    const QString pack = view->getSoundPackName();
    if (pack.isEmpty()) return;
    Notifications* notifications = Notifications::existingInstance();
    if (!notifications) return;
    const QString file = notifications->getWaveFile(pack, NotificationId(notify::SPECIAL_3D_TEST));
    if (file.isEmpty()) return;
    // The pack name comes from bookmarks and the file from the pack's own
    // settings: only a regular file below the sound folder is played.
    const QString path = notifications->confinedSoundPath(pack, file);
    if (path.isEmpty()) return;
    uint64 handle = 0;
    if (vmxclient_playWaveFileHandle(m_handlerId, path.toUtf8().constData(), 1, &handle) == 0) m_waveHandle = handle;
}

// Gives the direction from the own position to this item, in degrees as timerEvent uses them. With
// no editor, or both at the same point, there is no direction and 1 is returned, which moveTo does
// not take for its zero case.
float CustomGraphicsItem::angleToCenter() const
{
    if (!m_widget) return 1.0f;
    const QPointF own = mapFromScene(QPointF(m_widget->ownPosition()));
    const double dx = own.x();
    const double dy = own.y();
    if (dx == 0.0 && dy == 0.0) return 1.0f;
    if (dy == 0.0) return static_cast<float>(dx > 0 ? -90.0 : 90.0);
    // For an own position 30 right of and 30 below the item, a is -45 and the result 225. Cosine
    // and sine of 225 are both about -0.71, which points up and left from the own position to the
    // item.
    const double a = std::atan(dx / dy) * (-180.0) / M_PI;
    if (dx == 0.0) return static_cast<float>(a);
    if (dy > 0) return static_cast<float>(a + 270.0);
    return static_cast<float>(a + 90.0);
}

void CustomGraphicsItem::onRemove()
{
    if (m_widget) m_widget->deleteItem(this);
}

void CustomGraphicsItem::onHide()
{
    if (m_widget) m_widget->hideItem(this);
}

void CustomGraphicsItem::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) return;
    // Scene y grows downwards, so direction 0 turns clockwise on screen. At half a degree every 15
    // ms a full turn takes 720 ticks, about 10.8 seconds.
    m_angle += m_rotateDirection == 0 ? kAngleStep : -kAngleStep;
    const float theta = m_angle * 3.1415927f / 180.0f;
    const float dx = std::cos(theta) * static_cast<float>(m_radius);
    const float dy = std::sin(theta) * static_cast<float>(m_radius);
    QPointF centre(0, 0);
    switch (m_rotateCenter) {
    case AroundStart:
        centre = QPointF(m_startX, m_startY);
        break;
    case AroundMe:
        // Read anew at every tick, so the circle follows the own icon when that is moved.
        if (m_widget) centre = QPointF(m_widget->ownPosition());
        break;
    case AroundSceneCenter:
        if (m_widget) {
            const QSize size = m_widget->sceneSize();
            // Positions are top-left corners, so half an item is taken off: in a scene 400 wide
            // the centre is 190 and an item there covers 190 to 210.
            centre = QPointF(size.width() / 2 - 10, size.height() / 2 - 10);
        }
        break;
    default:
        break;
    }
    setPos(centre + QPointF(dx, dy));
    // setPos reports through itemChange only when the position really changed; this signal also
    // goes out while clamping holds the item at an edge.
    emit signalPosUpdate(this, m_pressed);
}

void CustomGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const bool labelSelected = m_label && m_label->isSelected();
    if (!isSelected() && !labelSelected) {
        painter->drawPixmap(0, 0, m_icon.pixmap(kIconSize, kIconSize, QIcon::Normal));
        setZValue(1);
        return;
    }
    painter->drawPixmap(0, 0, m_icon.pixmap(kIconSize, kIconSize, QIcon::Selected));
    if (!m_label) return;
    m_label->setSelected(true);
    // The icon and its own label may touch each other; that pair does not count as a collision.
    const auto collidesWithOthers = [this](const QGraphicsItem* item) {
        for (QGraphicsItem* other : overlapping(item))
            if (other != this && other != m_label) return true;
        return false;
    };
    // With icon and label both free, the label returns to the first slot below the icon and
    // automatic placing ends for it. The stored count comes from the label's last paint and
    // includes its own icon.
    if (!collidesWithOthers(this) && !collidesWithOthers(m_label) && m_label->m_collisionCount == 0) {
        m_label->m_slot = 0;
        m_label->m_ring = 0;
        // Must run before m_autoPlace is cleared, since without force it moves the label only
        // while that flag is set.
        m_label->placeLabel(false);
        m_label->m_autoPlace = false;
        if (m_widget) m_widget->setOptionCheckState(Qt::PartiallyChecked);
    }
}

void CustomGraphicsItem::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    setSelected(true);
    if (m_isMe) return;
    // Opened without an event loop of its own, inside this handler: a lost
    // connection closes the editor, which deletes itself with its scene and
    // this item, and the loop would return into the freed item. The menu
    // belongs to the editor's view and goes with it.
    auto* menu = new QMenu(event->widget());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Hiding is offered for clients alone; commander and group entries can just be removed.
    const bool clientItem = !m_isCommanderEntry && m_groupId == 0;
    if (clientItem) menu->addAction(tr("Hide Item"), this, &CustomGraphicsItem::onHide);
    menu->addAction(tr("Remove Item"), this, &CustomGraphicsItem::onRemove);
    menu->popup(event->screenPos());
}

void CustomGraphicsItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // The test sound starts with the left button only: a right press opens
    // the context menu, which takes the release, so a sound it started
    // would loop on until the next click.
    if (event->button() == Qt::LeftButton) {
        // Passed along with signalPosUpdate, so the receiver can tell a drag from a movement by
        // timer.
        m_pressed = true;
        if (!m_silent) playTestSound(false);
    }
    update();
    QGraphicsEllipseItem::mousePressEvent(event);
}

void CustomGraphicsItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // Set before the base class moves the item: itemChange records percentages only while this is
    // true.
    m_placing = true;
    update();
    QGraphicsEllipseItem::mouseMoveEvent(event);
}

void CustomGraphicsItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) m_pressed = false;
    // A circling item keeps its sound after the release; stopMoving pauses it later.
    if (!m_moving) playTestSound(true);
    m_placing = false;
    update();
    QGraphicsEllipseItem::mouseReleaseEvent(event);
}

QVariant CustomGraphicsItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    switch (change) {
    case ItemPositionChange: {
        // A movement started with boundaries off may leave the scene. In all other cases the
        // position is clamped.
        if (m_moving && !m_keepInside) break;
        if (!m_widget) break;
        const QSize size = m_widget->sceneSize();
        const int freeW = size.width() - kItemSize;
        const int freeH = size.height() - kItemSize;
        QPointF p = value.toPointF();
        // The lower limit of 0 for the free range keeps the bounds in order in a scene smaller
        // than an item. In a scene 420 wide the range is 0 to 400, so 410 becomes 400.
        p.setX(qBound(0.0, p.x(), qMax(0.0, double(freeW))));
        p.setY(qBound(0.0, p.y(), qMax(0.0, double(freeH))));
        // A scene no larger than an item has no free range to measure in.
        if (m_placing && freeW > 0 && freeH > 0) {
            // Percent of the free range, not of the scene: x 100 in a scene 420 wide is 25.
            // Clamping and timer movements leave the percentages alone, so they hold the place the
            // user chose last.
            m_percentX = static_cast<float>(100.0 * p.x() / freeW);
            m_percentY = static_cast<float>(100.0 * p.y() / freeH);
        }
        return p;
    }
    case ItemPositionHasChanged:
        emit signalPosUpdate(this, m_pressed || (m_label && m_label->m_pressed));
        break;
    case ItemSelectedHasChanged:
        emit signalPropertyHasChanged(this, value.toBool(), m_silent);
        break;
    case ItemSceneHasChanged:
        // Null when the item has been taken out of its scene.
        m_scene = value.value<QGraphicsScene*>();
        break;
    default:
        break;
    }
    return QGraphicsEllipseItem::itemChange(change, value);
}

// ---- the name label

CustomGraphicsTextItem::CustomGraphicsTextItem(const QString& text, CustomGraphicsItem* parentItem, bool autoPlace)
    : QGraphicsTextItem(text, parentItem), m_parentItem(parentItem), m_autoPlace(autoPlace)
{
    setFlags(kLabelFlags);
}

CustomGraphicsTextItem::~CustomGraphicsTextItem() = default;

// Hides QGraphicsTextItem::textWidth(), which gives the wrapping width and is -1 while none is
// set.
int CustomGraphicsTextItem::textWidth() const
{
    return QFontMetrics(font()).horizontalAdvance(toPlainText());
}

// Slots 0 to 2 lie below the icon, 3 to 5 above it, 6 to its left and 7 to its right. The ring
// moves just the first six outwards: slot 2 in ring 1 is at 10, 48, while 6 and 7 are the same in
// every ring. With force the label is placed even when automatic placing is off.
void CustomGraphicsTextItem::placeLabel(bool force)
{
    if (!force && !m_autoPlace) return;
    const int w = textWidth();
    const int h = w / 2;
    const int r = m_ring;
    QPointF p;
    switch (m_slot) {
    case 0: p = QPointF(10 - h, kRingStep * (r + 1)); break;
    case 1: p = QPointF(-w, kRingStep * (r + 1)); break;
    case 2: p = QPointF(10, kRingStep * (r + 1)); break;
    case 3: p = QPointF(10 - h, -kRingStep * (r + 1)); break;
    case 4: p = QPointF(-w, -kRingStep * (r + 1)); break;
    case 5: p = QPointF(10, -kRingStep * (r + 1)); break;
    case 6: p = QPointF(-10 - w, 0); break;
    default: p = QPointF(21, 0); break;
    }
    setPos(p);
    // m_slot now names the place to try next. After slot 7 the search goes on at slot 0 one ring
    // further out.
    if (m_autoPlace) {
        if (++m_slot >= kSlots) {
            m_slot = 0;
            ++m_ring;
        }
    }
}

// Switching on restarts the search next to the icon, and later paints carry it on; switching off
// leaves the label where it is.
void CustomGraphicsTextItem::setSolveCollisions(bool on)
{
    m_autoPlace = on;
    if (!on) return;
    m_slot = 0;
    m_ring = 0;
    placeLabel(false);
    update();
}

// Looks at the whole scene, not just this label: true as soon as any item with a parent, that is a
// label, overlaps a visible item. Every label is compared with all items, so the cost grows with
// the square of their number.
bool CustomGraphicsTextItem::labelsCollide() const
{
    if (!scene()) return false;
    for (QGraphicsItem* item : scene()->items()) {
        if (!item->parentItem()) continue;
        if (!overlapping(item).isEmpty()) return true;
    }
    return false;
}

void CustomGraphicsTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const QList<QGraphicsItem*> overlaps = overlapping(this);
    // Kept for the icon's paint, which resets the label only at 0.
    m_collisionCount = static_cast<int>(overlaps.size());
    if (!overlaps.isEmpty()) {
        painter->setPen(Qt::darkRed);
        for (QGraphicsItem* other : std::as_const(overlaps)) {
            // Icons have no parent item. Touching one colours the text but does not move the
            // label.
            if (!other->parentItem()) continue;
            // Moves one step per overlapping label. Rings 0 to 4 with 8 slots make 40 places to
            // try before giving up.
            if (m_ring < kMaxRing) {
                placeLabel(false);
            } else {
                painter->setPen(Qt::red);
                if (m_autoPlace) {
                    // Cleared before the signal, so the label reports its failure once and stays
                    // put until placing is switched on again.
                    m_autoPlace = false;
                    emit signalUnsolvedCollisions();
                }
            }
        }
        // Once no label in the scene overlaps anything, a later collision starts its search close
        // to the icon again.
        if (!labelsCollide()) m_ring = 0;
    } else if (m_parentItem && m_parentItem->isSelected()) {
        painter->setPen(Qt::blue);
    }
    painter->drawText(option->rect, toPlainText());
}

void CustomGraphicsTextItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_parentItem) {
        // kLabelFlags does not make the label selectable, so a press on it selects its icon
        // instead.
        m_parentItem->selectOnly();
        m_pressed = true;
        m_parentZ = m_parentItem->zValue() + 1;
        if (!m_parentItem->m_silent) m_parentItem->playTestSound(false);
    }
    QGraphicsTextItem::mousePressEvent(event);
}

void CustomGraphicsTextItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // m_pressed limits the pause to a press that began on this label with the left button.
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        if (m_parentItem && !m_parentItem->m_silent) m_parentItem->playTestSound(true);
    }
    QGraphicsTextItem::mouseReleaseEvent(event);
}

QVariant CustomGraphicsTextItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemSelectedChange && m_parentItem) {
        m_parentItem->setZValue(m_parentZ);
        m_parentItem->update();
    }
    return QGraphicsTextItem::itemChange(change, value);
}
