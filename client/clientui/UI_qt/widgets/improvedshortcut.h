#pragma once
// Keyboard shortcut active while its parent's window is active.

#include <QShortcut>
#include <QWidget>

class ImprovedShortcut : public QShortcut {
public:
    // `member` is a SLOT() of the parent.
    ImprovedShortcut(const QKeySequence& key, QWidget* parent, const char* member);
};
