#pragma once
// The tree's view of its server view: the fields the tree reads, kept
// current by the view, and the calls it makes answered by the view.

#include "treeseams.h"

class ServerView;

class ServerViewTreeSeam : public ServerViewSeam {
public:
    explicit ServerViewTreeSeam(ServerView* view);

    bool hasTalkerPermission() const override;
    anyID findClientByUID(const QString& uid) const override;
    void onRequestClientTalkPower(bool request) override;
    void onGrantTalkPower(anyID client) override;
    void onRevokeTalkPower(anyID client) override;
    uint64 currentServerConnectionHandlerID() const override;
    // The lookup runs over the view's client-id requests; `done` gets every
    // client id the server reports for the identity (none when nobody is
    // connected under it or the server refused).
    void requestClientIDs(const QString& uid, QObject* owner,
                          std::function<void(const QList<anyID>&)> done) override;
    // Local files and folders dropped on a channel go up into it through
    // the channel's file browser; other URLs are not the view's to send.
    void uploadToChannel(QDropEvent* event, TreeItem* channel) override;
    // The groups of the view's permission manager; null without one.
    const TreeGroupLookup* permissionsManager() const override;

private:
    // Reads the view's current manager on every look-up, so a manager made
    // or replaced later is seen.
    class Groups : public TreeGroupLookup {
    public:
        explicit Groups(ServerView* view) : m_view(view) {}
        std::optional<TreeGroup> serverGroup(uint64 id) const override;
        std::optional<TreeGroup> channelGroup(uint64 id) const override;

    private:
        ServerView* m_view;
    };

    ServerView* m_view;
    Groups m_groups;
};
