#pragma once
// The small close button on the right side of closable tabs (server tabs,
// private chat tabs). The page it closes is also its parent, unless another
// parent is given: a page that lays out its children itself (a splitter
// makes every child widget a pane) gets the button under the tab bar.

#include <QPointer>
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
    // Held weakly: under the tab bar the button can outlive its page for a
    // moment (the bar deletes a removed tab's button later), and a click
    // then must not hand out a deleted page to close.
    QPointer<QWidget> m_page;
};
