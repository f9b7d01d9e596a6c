#pragma once
// The main window's menu bar with a context menu of its own.

#include <QMenuBar>

class QMenu;

class ImprovedMenuBar : public QMenuBar {
public:
    explicit ImprovedMenuBar(QWidget* parent = nullptr);

    void addContextAction(QAction* action);
    QMenu* contextMenu() const { return m_contextMenu; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QMenu* m_contextMenu;
};
