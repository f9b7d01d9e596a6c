// The design options a server tab follows as soon as they are applied.

#include "serverview.h"

#include "seams/serverviewtreeseam.h"
#include "seams/svservertabs.h"
#include "treeview.h"

void ServerView::setAnimateAvatars(bool animate) {
    if (m_pInfoFrame != nullptr) m_pInfoFrame->setAnimateAvatars(animate);
}

void ServerView::setAnimateImages(bool animate) {
    if (m_pInfoFrame != nullptr) m_pInfoFrame->setAnimateImages(animate);
}

void ServerView::setAwayMessageBesideNickName(bool on) {
    if (m_awayMessageBesideNickName == on) return;
    m_awayMessageBesideNickName = on;
    syncTreeSeam();
    // The client rows compute their text when drawn.
    if (m_pTreeView != nullptr) m_pTreeView->viewport()->update();
}
