// The tab's part in the hotkey dispatch.

#include "serverview.h"

#include "seams/svhotkeys.h"

bool ServerView::holdsHotkeyAction(const Action* action, quint64 serial) const {
    return m_pHotkeySet != nullptr && m_pHotkeySet->holdsAction(action, serial);
}
