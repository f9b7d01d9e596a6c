#pragma once
// The small close button on the right side of closable tabs (server tabs,
// private chat tabs). The page it closes is also its parent, unless another
// parent is given: a page that lays out its children itself (a splitter
// makes every child widget a pane) gets the button under the tab bar.

#include <QToolButton>

class ImprovedTabBarCloseButton : public QToolButton {
    Q_OBJECT

public:
    explicit ImprovedTabBarCloseButton(QWidget* page);
    ImprovedTabBarCloseButton(QWidget* page, QWidget* parent);

    QWidget* page() const { return m_page; }

signals:
    void closeRequestedTab(QWidget* page);

public slots:
    void onCloseRequestedTab();

private:
    QWidget* m_page;
};
