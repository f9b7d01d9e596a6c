/*
 * Passes no slot for ambiguous activation, so nothing is called when two active shortcuts share
 * the key.
 */
#include "widgets/improvedshortcut.h"

ImprovedShortcut::ImprovedShortcut(const QKeySequence& key, QWidget* parent, const char* member)
    : QShortcut(key, parent, member, nullptr, Qt::WindowShortcut) {}
