/*
 * Collects actions in a menu owned by the bar and runs it at the event's global position, blocking
 * until it closes.
 */
#include "widgets/improvedmenubar.h"

#include <QContextMenuEvent>
#include <QMenu>

ImprovedMenuBar::ImprovedMenuBar(QWidget* parent) : QMenuBar(parent), m_contextMenu(new QMenu(this)) {}

void ImprovedMenuBar::addContextAction(QAction* action) { m_contextMenu->addAction(action); }

void ImprovedMenuBar::contextMenuEvent(QContextMenuEvent* event) { m_contextMenu->exec(event->globalPos()); }
