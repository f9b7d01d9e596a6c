#include "widgets/improvedwidget.h"

#include "foundation/settings/settingsdatabase.h"
#include "widgets/mainwindowtrayrelay.h"
#include "widgets/widgetseams.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>

namespace {
// Offsets of the placement rules: a cascaded window sits this far right and
// down of its sibling; a window pushed back onto the screen keeps these
// distances from the work area's edges (the bottom one is larger so a title
// bar or task bar below is not covered).
constexpr int kCascadeOffset = 20;
constexpr int kScreenMargin = 20;
constexpr int kScreenBottomMargin = 40;

const QString& geometrySuffix() {
    static const QString suffix = QStringLiteral("Geometry");
    return suffix;
}
}  // namespace

ImprovedWidget::ImprovedWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {
    // Windows built before the main window exists do not follow the tray.
    if (widgetseams::shell().mainWindow()) {
        connect(MainWindowTrayRelay::instance(), &MainWindowTrayRelay::toTray, this, &ImprovedWidget::onImprovedHide);
        connect(MainWindowTrayRelay::instance(), &MainWindowTrayRelay::fromTray, this,
                &ImprovedWidget::onImprovedShow);
    }
}

ImprovedWidget::~ImprovedWidget() { saveGeometry(); }

QWidget* ImprovedWidget::programWindow() { return widgetseams::shell().mainWindow(); }

QString ImprovedWidget::settingsGroup() { return QStringLiteral("Global"); }

QString ImprovedWidget::geometryKey(const QString& objectName) { return objectName + geometrySuffix(); }

bool ImprovedWidget::restoreGeometry() {
    const QString key = geometryKey(objectName());
    SettingsDatabase* db = SettingsDatabase::instance();
    if (!widgetseams::shell().noGeometry() && db && db->exists(settingsGroup(), key)) {
        // A damaged value is refused by Qt; the window keeps its size and
        // the placement below still runs.
        QWidget::restoreGeometry(QByteArray::fromHex(db->getValue(settingsGroup(), key, QVariant()).toByteArray()));

        QPoint point(0, 0);
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget* other : windows) {
            if (other == this || other->objectName() != objectName())
                continue;
            const QPoint pos = other->pos();
            if (pos.x() > point.x() || pos.y() > point.y())
                point = pos;
        }
        if (point != QPoint(0, 0))
            move(point.x() + kCascadeOffset, point.y() + kCascadeOffset);
        ensureOnScreen(this);
        m_placement = Placement::Restored;
        m_placedAt = {pos(), geometry().topLeft()};
        return true;
    }

    // Embedded widgets, and windows that belong to another window than the
    // main one, stay where their opener puts them. A window whose parent is
    // the main window is a free window all the same: it has that parent only
    // so that the window manager keeps it above the main window (an
    // always-on-top main window would cover it otherwise). Left unplaced,
    // such a window opened wherever the window manager dropped it, often at
    // the screen's corner far from the main window, instead of over it.
    if (!isWindow() || (parentWidget() && parentWidget() != programWindow()))
        return false;
    if (!widgetseams::shell().mainWindow())
        return false;
    centreOverMainWindow();
    m_placement = Placement::Centred;
    m_placedAt = {pos(), geometry().topLeft()};
    return false;
}

void ImprovedWidget::centreOverMainWindow() {
    QWidget* mainWindow = widgetseams::shell().mainWindow();
    if (!mainWindow)
        return;
    const QRect frame = mainWindow->frameGeometry();
    const QRect inner = mainWindow->geometry();
    const int x = frame.x() + frame.width() / 2 - (frame.width() - inner.width()) / 2 - width() / 2;
    const int y = frame.y() + frame.height() / 2 - (frame.height() - inner.height()) / 2 - height() / 2;
    move(x, y);
    // Centred alone, a window wider or taller than the room beside a main
    // window near the screen's edge hung partly off the screen (the
    // placement's description has no correction on this path). The new
    // window's frame is mostly not known before it is shown: the main
    // window's is taken for it unless it has one of its own by then.
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen) screen = mainWindow->screen();
    const auto marginsOf = [](const QRect& outer, const QRect& client) {
        return QMargins(client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
                        outer.bottom() - client.bottom());
    };
    QMargins margins = marginsOf(frameGeometry(), geometry());
    if (margins.isNull()) margins = marginsOf(frame, inner);
    keepFrameOnScreen(this, screen, margins);
}

void ImprovedWidget::keepFrameOnScreen(QWidget* widget, const QScreen* screen, const QMargins& frameMargins) {
    if (!widget || !screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect outer = widget->geometry().marginsAdded(frameMargins);
    int dx = 0;
    int dy = 0;
    if (outer.right() > area.right())
        dx = area.right() - outer.right();
    if (outer.left() + dx < area.left())
        dx = area.left() - outer.left();  // a window wider than the area keeps its left edge on it
    if (outer.bottom() > area.bottom())
        dy = area.bottom() - outer.bottom();
    if (outer.top() + dy < area.top())
        dy = area.top() - outer.top();  // the title bar stays reachable
    if (dx != 0 || dy != 0)
        widget->move(widget->pos() + QPoint(dx, dy));
}

void ImprovedWidget::saveGeometry() {
    if (widgetseams::shell().noGeometry() || !m_wasShown)
        return;
    if (SettingsDatabase* db = SettingsDatabase::instance())
        db->setValue(settingsGroup(), geometryKey(objectName()), QString::fromLatin1(QWidget::saveGeometry().toHex()));
}

void ImprovedWidget::ensureOnScreen(QWidget* widget) {
    if (!widget)
        return;
    QScreen* screen = widget->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect rect = widget->geometry();
    if (area.contains(rect))
        return;

    int x = rect.x();
    if (rect.right() > area.right())
        x = rect.x() - (rect.right() - area.right()) - kScreenMargin;
    else if (rect.x() < area.x())
        x = area.x() + kScreenMargin;

    int y = rect.y();
    if (rect.bottom() > area.bottom())
        y = rect.y() - (rect.bottom() - area.bottom()) - kScreenBottomMargin;
    else if (rect.y() < area.y())
        y = area.y() + kScreenMargin;

    // A window taller or wider than the work area (a full-height window
    // cascaded below its sibling, a geometry kept from a larger screen):
    // pulled up by its overflow and the margin it went past the top or left
    // edge, its title bar out of reach of the pointer. Its top-left corner
    // (move() places the frame) stays on the area then; only the far side
    // runs over.
    x = qMax(x, area.x());
    y = qMax(y, area.y());

    widget->move(x, y);
}

void ImprovedWidget::showEvent(QShowEvent* /*event*/) {
    // Placed again at the first show, before the window is mapped: only now
    // is its size the one it is shown with. The constructor places it at
    // its form's size, and a layout that needs more (or a size set after
    // the placement) grows it to the right and down, past the screen's
    // edge. A window moved elsewhere since keeps that place.
    if (!m_wasShown && isVisible()) {
        // Once the native window exists, either the frame's or the client
        // area's corner is taken as given and the other follows its frame;
        // a window moved by its opener has neither where it was placed.
        const bool moved = pos() != m_placedAt.first && geometry().topLeft() != m_placedAt.second;
        if (isWindow() && !moved) {
            if (m_placement == Placement::Centred)
                centreOverMainWindow();
            else if (m_placement == Placement::Restored)
                ensureOnScreen(this);
        }
        m_placement = Placement::None;
    }
    if (!m_wasShown)
        m_wasShown = isVisible();
}

void ImprovedWidget::onImprovedHide() {
    if (isVisible()) {
        setVisible(false);
        m_hiddenToTray = true;
    }
}

void ImprovedWidget::onImprovedShow() {
    if (m_hiddenToTray) {
        setVisible(true);
        m_hiddenToTray = false;
    }
}
