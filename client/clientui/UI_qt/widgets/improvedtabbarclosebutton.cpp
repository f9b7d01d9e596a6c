/*
 * Sets up a small flat button and turns its click into a request that names the page, leaving the
 * closing itself to whoever is connected.
 */
#include "widgets/improvedtabbarclosebutton.h"

#include "foundation/iconmanager.h"

namespace {
constexpr int kButtonSize = 20;
}

ImprovedTabBarCloseButton::ImprovedTabBarCloseButton(QWidget* page) : ImprovedTabBarCloseButton(page, page) {}

ImprovedTabBarCloseButton::ImprovedTabBarCloseButton(QWidget* page, QWidget* parent)
    : QToolButton(parent), m_page(page) {
    setAutoRaise(true);
    setFixedSize(kButtonSize, kButtonSize);
    // A click must not take the keyboard focus away from the widget that has it.
    setFocusPolicy(Qt::NoFocus);
    setIcon(IconManager::getIcon(QStringLiteral("8x7_tab_close_button.png")));
    connect(this, &QToolButton::clicked, this, &ImprovedTabBarCloseButton::onCloseRequestedTab);
    adjustSize();
}

void ImprovedTabBarCloseButton::onCloseRequestedTab() {
    if (m_page) emit closeRequestedTab(m_page);
}
