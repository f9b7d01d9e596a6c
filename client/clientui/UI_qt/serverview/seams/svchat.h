#pragma once
// The main window's chat tabs as the view uses them. The stand-in keeps
// every line by its tab's specifier and kind and renders it through the
// BBCode converter, so the lines a connection produced can be read back.

#include <QHash>
#include <QList>
#include <QString>

#include <vmxclient/vmxclient_types.h>

#include "../serverviewtypes.h"

class SvChat {
public:
    struct Line {
        ChatTabSpecifier specifier;
        int kind = 0;
        // The text as given (BBCode or escaped HTML) and as rendered.
        QString text;
        QString html;
        QString senderDisplayName;
        QString senderNickname;
    };

    virtual ~SvChat() = default;
    // Creates the tab unless it exists; false for an empty title.
    virtual bool addNewTab(const QString& title, const ChatTabSpecifier& specifier);
    virtual bool hasTab(const ChatTabSpecifier& specifier) const;
    virtual void printMessage(const QString& title, const QString& text, const ChatTabSpecifier& specifier, int kind,
                              const QString& senderDisplayName, const QString& senderNickname);
    virtual void removeServerTabs(uint64 scHandlerID);
    virtual void setConnectionState(uint64 scHandlerID, bool disconnected);
    virtual void renameTab(const QString& title, const ChatTabSpecifier& specifier);
    // Tabs with a line not yet seen; the stand-in counts lines per tab.
    virtual int unreadCount(const ChatTabSpecifier& specifier) const;
    virtual void markRead(const ChatTabSpecifier& specifier);

    // What was printed, oldest first.
    QList<Line> lines() const { return m_lines; }
    QList<Line> linesOf(uint64 scHandlerID) const;
    bool isDisconnected(uint64 scHandlerID) const { return m_disconnected.value(scHandlerID, false); }

protected:
    struct Tab {
        ChatTabSpecifier specifier;
        QString title;
        int unread = 0;
    };
    QList<Tab> m_tabs;
    QList<Line> m_lines;
    QHash<uint64, bool> m_disconnected;
    int findTab(const ChatTabSpecifier& specifier) const;
};
