#pragma once
// Closes its parent window on Ctrl+W, and on Escape through a second
// shortcut it gives the parent.

#include "widgets/improvedshortcut.h"

class WindowCloseShortcut : public ImprovedShortcut {
public:
    explicit WindowCloseShortcut(QWidget* parent);
};
