#include "widgets/improvedtabbar.h"

#include "foundation/settings/settingsdatabase.h"

#include <QAction>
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
    setVisible(visible);
}
