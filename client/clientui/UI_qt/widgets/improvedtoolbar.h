#pragma once
// The main window's tool bar: its visibility is the setting
// "Application" / "ToolBarVisible", switched by a checkable action that
// also heads its context menu.

#include <QToolBar>

class QMenu;

class ImprovedToolBar : public QToolBar {
    Q_OBJECT

public:
    ImprovedToolBar(const QString& title, QWidget* parent = nullptr);

    void addContextAction(QAction* action);
    QAction* toggleAction() const { return m_toggleAction; }
    QMenu* contextMenu() const { return m_contextMenu; }

public slots:
    void onToggleToolBar(bool visible);

protected:
    void moveEvent(QMoveEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString m_title;
    QMenu* m_contextMenu = nullptr;
    QAction* m_toggleAction = nullptr;
};
