#include "widgets/improvedwidget.h"

#include "foundation/settings/settingsdatabase.h"
#include "widgets/mainwindowtrayrelay.h"
#include "widgets/widgetseams.h"

#include <QApplication>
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
        return true;
    }

    if (parentWidget())
        return false;
    QWidget* mainWindow = widgetseams::shell().mainWindow();
    if (!mainWindow)
        return false;
    const QRect frame = mainWindow->frameGeometry();
    const QRect inner = mainWindow->geometry();
    const int x = frame.x() + frame.width() / 2 - (frame.width() - inner.width()) / 2 - width() / 2;
    const int y = frame.y() + frame.height() / 2 - (frame.height() - inner.height()) / 2 - height() / 2;
    move(x, y);
    return false;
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

    widget->move(x, y);
}

void ImprovedWidget::showEvent(QShowEvent* /*event*/) {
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
