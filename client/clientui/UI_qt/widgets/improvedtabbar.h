#pragma once
// Tab bar that reports presses on its tabs by button, and (for the server
// tabs) owns the checkable "Server Tabs" action that keeps the strip
// visible even with a single connection.

#include <QTabBar>

class QAction;

class ImprovedTabBar : public QTabBar {
    Q_OBJECT

public:
    explicit ImprovedTabBar(QWidget* parent = nullptr);

    // Creates the "Server Tabs" action; called once by the server tab widget.
    void setupServerTabsAction();
    QAction* serverTabsAction() const { return m_serverTabsAction; }

signals:
    void leftMousePressed();
    void rightMousePressed(int index, const QPoint& globalPos);
    void middleMousePressed(int index);

public slots:
    void onSetVisible(bool visible);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QAction* m_serverTabsAction = nullptr;
};
