#pragma once
// The small close button on the right side of closable tabs (server tabs,
// private chat tabs). The page it closes is also its parent.

#include <QToolButton>

class ImprovedTabBarCloseButton : public QToolButton {
    Q_OBJECT

public:
    explicit ImprovedTabBarCloseButton(QWidget* page);

    QWidget* page() const { return m_page; }

signals:
    void closeRequestedTab(QWidget* page);

public slots:
    void onCloseRequestedTab();

private:
    QWidget* m_page;
};
