#pragma once
// The widget kit's view of chat tab pages: the tab widget base sets the
// pages of other connections aside and restores them through this.

#include "widgets/widgetseams.h"

class ChatPageSeam : public ChatTabSeam {
public:
    // The one instance the chat tab widget installs.
    static const ChatPageSeam& instance();

    bool isChatTab(const QWidget* page) const override;
    quint64 handlerId(const QWidget* page) const override;
    int mode(const QWidget* page) const override;
    QString tabText(const QWidget* page) const override;
    QIcon tabIcon(const QWidget* page) const override;
    QScrollBar* verticalScrollBar(QWidget* page) const override;
    int flags(const QWidget* page) const override;
    void setFlags(QWidget* page, int flags) const override;
    void clearUnreadFlag(QWidget* page) const override;
    bool isChatTabWidget(const ImprovedTabWidget* widget) const override;
    void connectCloseButton(ImprovedTabWidget* widget, ImprovedTabBarCloseButton* button) const override;
    void updateTabFlags(ImprovedTabWidget* widget, QWidget* page) const override;
};
