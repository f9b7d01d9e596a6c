#include "widgets/improvedtabbar.h"

#include "foundation/settings/settingsdatabase.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMouseEvent>

namespace {
const char* const kGroup = "Application";
const char* const kAlwaysShowKey = "AlwaysShowServersTabBar";
}  // namespace

ImprovedTabBar::ImprovedTabBar(QWidget* parent) : QTabBar(parent) {}

void ImprovedTabBar::mousePressEvent(QMouseEvent* event) {
    // The base handling first: a left press has made the tab current before
    // anyone hears of it.
    QTabBar::mousePressEvent(event);
    const QPoint pos = event->position().toPoint();
    int index = -1;
    for (int i = 0; i < count(); ++i) {
        if (tabRect(i).contains(pos)) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    switch (event->button()) {
    case Qt::LeftButton:
        emit leftMousePressed();
        break;
    case Qt::RightButton:
        emit rightMousePressed(index, event->globalPosition().toPoint());
        break;
    case Qt::MiddleButton:
        emit middleMousePressed(index);
        break;
    default:
        break;
    }
}

void ImprovedTabBar::contextMenuEvent(QContextMenuEvent* event) {
    // A right press on a tab was reported as rightMousePressed, and the
    // owner has shown that tab's menu by now. On X11 the context-menu event
    // follows the press; passed on, it would open the tab widget's own menu
    // as well once the tab's menu closed. Beside the tabs, and from the
    // keyboard, it goes on to the tab widget as before.
    if (event->reason() == QContextMenuEvent::Mouse && tabAt(event->pos()) >= 0) {
        event->accept();
        return;
    }
    QTabBar::contextMenuEvent(event);
}

void ImprovedTabBar::setupServerTabsAction() {
    m_serverTabsAction = new QAction(tr("Server Tabs"), this);
    m_serverTabsAction->setCheckable(true);
    bool visible = false;
    if (SettingsDatabase* db = SettingsDatabase::instance())
        visible = db->getValue(QString::fromLatin1(kGroup), QString::fromLatin1(kAlwaysShowKey), false).toBool();
    m_serverTabsAction->setChecked(visible);
    onSetVisible(visible);
    connect(m_serverTabsAction, &QAction::triggered, this, &ImprovedTabBar::onSetVisible);
}

void ImprovedTabBar::onSetVisible(bool visible) {
    if (SettingsDatabase* db = SettingsDatabase::instance())
        db->setValue(QString::fromLatin1(kGroup), QString::fromLatin1(kAlwaysShowKey), visible);
    // Unchecked, the choice only lets the strip of a single connection go:
    // hidden while two or more connections were open, their tabs could no
    // longer be seen or picked.
    setVisible(visible || count() > 1);
}
