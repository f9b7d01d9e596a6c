/*
 * The widget is both the shortcut's parent and the receiver of its setFocus() slot.
 */
#include "widgets/focusshortcut.h"

FocusShortcut::FocusShortcut(QWidget* widget) : ImprovedShortcut(QKeySequence::Find, widget, SLOT(setFocus())) {}
