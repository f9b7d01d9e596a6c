/*
 * Keeps the tool bar's visibility, its checkable action and the stored setting in step. The
 * constructor reads the setting, visible by default, and hands it to the same slot that the action
 * triggers. The bar also fits its length to the main window whenever it is moved.
 */
#include "widgets/improvedtoolbar.h"

#include "foundation/settings/settingsdatabase.h"
#include "widgets/widgetseams.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>

namespace {
const char* const kGroup = "Application";
const char* const kVisibleKey = "ToolBarVisible";
}  // namespace

ImprovedToolBar::ImprovedToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent), m_title(title) {
    m_toggleAction = new QAction(title, parent);
    m_toggleAction->setObjectName(title);
    m_toggleAction->setCheckable(true);
    bool visible = true;
    if (SettingsDatabase* db = SettingsDatabase::instance())
        visible = db->getValue(QString::fromLatin1(kGroup), QString::fromLatin1(kVisibleKey), true).toBool();
    m_toggleAction->setChecked(visible);
    // Needs m_toggleAction, which the slot dereferences, so the action has to be created first.
    onToggleToolBar(visible);
    // Unlike toggled, triggered is not emitted by setChecked(), so the slot can set the check mark
    // without being called again.
    connect(m_toggleAction, &QAction::triggered, this, &ImprovedToolBar::onToggleToolBar);
    m_contextMenu = new QMenu(this);
    m_contextMenu->addAction(m_toggleAction);
}

void ImprovedToolBar::addContextAction(QAction* action) { m_contextMenu->addAction(action); }

void ImprovedToolBar::onToggleToolBar(bool visible) {
    if (SettingsDatabase* db = SettingsDatabase::instance())
        db->setValue(QString::fromLatin1(kGroup), QString::fromLatin1(kVisibleKey), visible);
    // A direct call of the slot does not pass through the action, so its check mark is brought in
    // line here.
    m_toggleAction->setChecked(visible);
    setVisible(visible);
}

void ImprovedToolBar::moveEvent(QMoveEvent* /*event*/) {
    QWidget* mainWindow = widgetseams::shell().mainWindow();
    // Without a main window, or under another parent, the size is left alone.
    if (!mainWindow || parentWidget() != mainWindow)
        return;
    // Stretch across the main window along the tool bar's direction.
    if (orientation() == Qt::Horizontal)
        resize(mainWindow->width(), height());
    else
        resize(width(), mainWindow->height());
}

void ImprovedToolBar::contextMenuEvent(QContextMenuEvent* event) { m_contextMenu->exec(event->globalPos()); }
