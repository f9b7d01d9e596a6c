#pragma once
// Gives the widget (a window's search field) the focus on the platform's
// Find key.

#include "widgets/improvedshortcut.h"

class FocusShortcut : public ImprovedShortcut {
public:
    explicit FocusShortcut(QWidget* widget);
};
