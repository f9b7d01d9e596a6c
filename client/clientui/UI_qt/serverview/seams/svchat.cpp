/*
 * Keeps chat tabs and printed lines in two in-memory lists. Nearly every operation first resolves
 * its specifier to a tab index through findTab, then reads or changes that tab. Lines carry a copy
 * of their tab's specifier instead of an index, so they stay readable after the tab is closed or
 * its connection's tabs are removed.
 */
#include "svchat.h"

#include "foundation/bbcodetext.h"

// Handler and mode must match first. A private tab is then compared by unique identifier when both
// sides have one, otherwise by target id. With a stored tab of client 5 and identifier "A", a
// search for client 9 with "A" finds it, and so does client 5 with an empty identifier, but client
// 5 with "B" does not.
int SvChat::findTab(const ChatTabSpecifier& s) const
{
    for (int i = 0; i < m_tabs.size(); ++i) {
        const ChatTabSpecifier& t = m_tabs.at(i).specifier;
        if (t.scHandlerID != s.scHandlerID || t.mode != s.mode) continue;
        if (s.mode == TextMessageTarget_CLIENT && !s.uniqueID.isEmpty() && !t.uniqueID.isEmpty()) {
            if (t.uniqueID == s.uniqueID) return i;
            // Differing identifiers settle it: falling through to the target id would take another
            // person under the same client id for this partner.
            continue;
        }
        if (t.targetID == s.targetID) return i;
    }
    return -1;
}

// Also true when the tab already exists; its title then stays as it was.
bool SvChat::addNewTab(const QString& title, const ChatTabSpecifier& specifier)
{
    if (title.isEmpty()) return false;
    if (findTab(specifier) < 0) m_tabs.append(Tab{specifier, title, 0, false});
    return true;
}

bool SvChat::hasTab(const ChatTabSpecifier& specifier) const { return findTab(specifier) >= 0; }

void SvChat::printMessage(const QString& title, const QString& text, const ChatTabSpecifier& specifier, int kind,
                          const QString& senderDisplayName, const QString& senderNickname)
{
    // Checked before the lookup, so an empty message neither opens a tab nor raises an unread
    // count.
    if (text.isEmpty()) return;
    int index = findTab(specifier);
    if (index < 0) {
        // The server tab is made with the view, never here.
        if (specifier.mode == TextMessageTarget_SERVER) return;
        m_tabs.append(Tab{specifier, title, 0, false});
        index = m_tabs.size() - 1;
    }
    // Counts even for the current tab: two messages into a new tab give 2 until markRead resets
    // it.
    ++m_tabs[index].unread;
    // Stores the tab's own specifier, which may hold an identifier the caller's lacks.
    m_lines.append(Line{m_tabs.at(index).specifier, kind, text, bbcodeToHtml(text), senderDisplayName, senderNickname});
}

void SvChat::removeServerTabs(uint64 scHandlerID)
{
    // Runs backwards so that a removal doesn't shift the entries still to be visited.
    for (int i = m_tabs.size() - 1; i >= 0; --i) {
        if (m_tabs.at(i).specifier.scHandlerID == scHandlerID) m_tabs.removeAt(i);
    }
    m_disconnected.remove(scHandlerID);
}

void SvChat::setConnectionState(uint64 scHandlerID, bool disconnected) { m_disconnected[scHandlerID] = disconnected; }

void SvChat::renameTab(const QString& title, const ChatTabSpecifier& specifier)
{
    const int index = findTab(specifier);
    if (index >= 0) m_tabs[index].title = title;
}

int SvChat::unreadCount(const ChatTabSpecifier& specifier) const
{
    const int index = findTab(specifier);
    return index >= 0 ? m_tabs.at(index).unread : 0;
}

void SvChat::markRead(const ChatTabSpecifier& specifier)
{
    const int index = findTab(specifier);
    if (index >= 0) m_tabs[index].unread = 0;
}

QList<SvChat::Line> SvChat::linesOf(uint64 scHandlerID) const
{
    QList<Line> out;
    for (const Line& l : m_lines) {
        if (l.specifier.scHandlerID == scHandlerID) out.append(l);
    }
    return out;
}

// An empty identifier yields an empty list, even if tabs without an identifier exist.
QList<ChatTabSpecifier> SvChat::getTabsOfServer(uint64 scHandlerID, const QString& uniqueID) const
{
    QList<ChatTabSpecifier> out;
    for (const Tab& t : m_tabs) {
        if (t.specifier.scHandlerID == scHandlerID && t.specifier.mode == TextMessageTarget_CLIENT &&
            !uniqueID.isEmpty() && t.specifier.uniqueID == uniqueID)
            out.append(t.specifier);
    }
    return out;
}

bool SvChat::chatPartnerLeftView(const ChatTabSpecifier& specifier)
{
    const int index = findTab(specifier);
    if (index < 0) return false;
    m_tabs[index].partnerLeft = true;
    const QString text = QStringLiteral("Chat partner disconnected out of view.");
    // Appended directly, so unlike printMessage this leaves the unread count alone.
    m_lines.append(Line{m_tabs.at(index).specifier, TextMessageType_Disconnected, text, bbcodeToHtml(text), {}, {}});
    return true;
}

bool SvChat::chatPartnerBack(const ChatTabSpecifier& specifier)
{
    const int index = findTab(specifier);
    if (index < 0) return false;
    m_tabs[index].partnerLeft = false;
    return true;
}

bool SvChat::isInactive(const ChatTabSpecifier& specifier) const
{
    const int index = findTab(specifier);
    return index >= 0 && m_tabs.at(index).partnerLeft;
}

// The tab is found by its old specifier; afterwards its client id is the new one, while its unique
// identifier is kept.
void SvChat::clientRejoinedChat(const ChatTabSpecifier& tab, uint64 scHandlerID, anyID clientID, const QString& nickname)
{
    const int index = findTab(tab);
    if (index < 0) return;
    Tab& t = m_tabs[index];
    t.specifier.scHandlerID = scHandlerID;
    t.specifier.targetID = clientID;
    t.partnerLeft = false;
    // The nickname is escaped because the line's text is handed on as markup.
    const QString text = QStringLiteral("%1 rejoined chat.").arg(nickname.toHtmlEscaped());
    m_lines.append(Line{t.specifier, TextMessageType_Normal, text, bbcodeToHtml(text), {}, {}});
}

// Never creates a tab: without one the line is dropped.
void SvChat::appendMessage(const ChatTabSpecifier& specifier, const QString& text, int kind)
{
    const int index = findTab(specifier);
    if (index < 0 || text.isEmpty()) return;
    m_lines.append(Line{m_tabs.at(index).specifier, kind, text, bbcodeToHtml(text), {}, {}});
}


QString SvChat::uniqueIDOfTab(const ChatTabSpecifier& specifier) const
{
    const int index = findTab(specifier);
    return index >= 0 ? m_tabs.at(index).specifier.uniqueID : QString();
}

// The tab keeps ownership through its shared pointer, so callers must not delete the object.
QObject* SvChat::tabOwner(const ChatTabSpecifier& specifier) const
{
    const int index = findTab(specifier);
    return index >= 0 ? m_tabs.at(index).owner.get() : nullptr;
}

void SvChat::closeTab(const ChatTabSpecifier& specifier)
{
    const int index = findTab(specifier);
    if (index < 0) return;
    // Drops the list's hold on the tab's owner object; printed lines remain.
    m_tabs.removeAt(index);
}

QList<SvChat::PrivateTab> SvChat::privateTabs(uint64 scHandlerID) const
{
    QList<PrivateTab> out;
    for (const Tab& t : m_tabs) {
        if (t.specifier.scHandlerID == scHandlerID && t.specifier.mode == TextMessageTarget_CLIENT)
            out.append(PrivateTab{t.specifier, t.partnerLeft});
    }
    return out;
}

// Changes the mark silently, whereas chatPartnerLeftView also adds a line.
void SvChat::setPartnerLeft(const ChatTabSpecifier& specifier, bool left)
{
    const int index = findTab(specifier);
    if (index >= 0) m_tabs[index].partnerLeft = left;
}
