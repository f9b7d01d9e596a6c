// The contact list's changes reach the private tabs of the contact's
// identities: their tab texts name the contact by its display mode.

#include "chattab.h"
#include "chattabwidget.h"
#include "chatwidgethost.h"

void ChatTabWidget::onFriendFoeChanged(FriendFoeListItem* ffItem) {
    const QStringList ids = host().contactUniqueIDs(ffItem);
    if (ids.isEmpty()) return;
    // Pages only: a tab set aside gets its text when it is put back.
    for (int i = 0; i < count(); ++i) {
        ChatTab* tab = chatTabAt(i);
        if (tab && tab->getSpecifier().mode == TextMessageTarget_CLIENT && ids.contains(tab->getSpecifier().name))
            setTabText(i, tab->getTabText());
    }
}

void ChatTabWidget::onFriendFoeChanged(int prop, FriendFoeListItem* ffItem) {
    if (prop != ChatWidgetHost::ContactProperty_Status && prop != ChatWidgetHost::ContactProperty_NickShowType)
        return;
    onFriendFoeChanged(ffItem);
}

void ChatTabWidget::onFriendFoeChanged(FriendFoeListItem* ffItem, const QStringList& /*idsAdded*/) {
    onFriendFoeChanged(ffItem);
}
