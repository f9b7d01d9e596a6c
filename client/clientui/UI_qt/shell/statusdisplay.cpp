#include "shell/statusdisplay.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>

#include "foundation/guardedmodal.h"
#include "foundation/iconmanager.h"

namespace {
// Below this bar height the 16-px icon is shrunk so it fits.
constexpr int kSmallBar = 20;
constexpr int kSmallIconHeight = 14;
}  // namespace

QPixmap statusIndicatorPixmap(const QString& iconFile, int size) {
    QPixmap pixmap = IconManager::getIcon(iconFile).pixmap(16, 16);
    if (size < kSmallBar && !pixmap.isNull()) pixmap = pixmap.scaledToHeight(kSmallIconHeight, Qt::SmoothTransformation);
    return pixmap;
}

QPixmap StatusDisplay::indicatorPixmap(const QString& iconFile, int size) { return statusIndicatorPixmap(iconFile, size); }

StatusDisplay::StatusDisplay(QWidget* parent) : QLabel(parent) {
    m_showAction = new QAction(this);
    m_clearAction = new QAction(this);
    connect(m_showAction, &QAction::triggered, this, &StatusDisplay::onShow);
    connect(m_clearAction, &QAction::triggered, this, &StatusDisplay::onClear);
    m_showTimer.setSingleShot(true);
    m_showTimer.setInterval(kShowDelayMs);
    connect(&m_showTimer, &QTimer::timeout, this, &StatusDisplay::showLogDisplay);
}

void StatusDisplay::increment() {
    ++m_count;
    updateToolTip();
}

void StatusDisplay::onShow() {
    if (!m_showTimer.isActive()) m_showTimer.start();
    emit clearOtherStatusDisplay();
}

void StatusDisplay::onClear() {
    m_count = 0;
    hide();
}

void StatusDisplay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton) {
        event->ignore();
        return;
    }
    // On the heap, watched: the window may be deleted while the menu runs
    // (a lost connection, a closed tab or the quit closing it), taking the
    // menu along.
    GuardedModal<QMenu> menu(this);
    menu->addAction(m_showAction);
    menu->addAction(m_clearAction);
    menu.exec(event->globalPosition().toPoint());
    event->accept();
}

void StatusDisplay::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_count = 0;
    hide();
    if (!m_showTimer.isActive()) m_showTimer.start();
    emit clearOtherStatusDisplay();
    event->accept();
}

StatusErrorDisplay::StatusErrorDisplay(QWidget* parent, int size) : StatusDisplay(parent) {
    setPixmap(indicatorPixmap(QStringLiteral("16x16_error.png"), size));
    m_showAction->setText(tr("Show errors"));
    m_clearAction->setText(tr("Clear errors"));
}

void StatusErrorDisplay::updateToolTip() { setToolTip(tr("%n new error message(s)", nullptr, m_count)); }

StatusWarningDisplay::StatusWarningDisplay(QWidget* parent, int size) : StatusDisplay(parent) {
    setPixmap(indicatorPixmap(QStringLiteral("16x16_warning.png"), size));
    m_showAction->setText(tr("Show warnings"));
    m_clearAction->setText(tr("Clear warnings"));
}

void StatusWarningDisplay::updateToolTip() { setToolTip(tr("%n new warning message(s)", nullptr, m_count)); }
