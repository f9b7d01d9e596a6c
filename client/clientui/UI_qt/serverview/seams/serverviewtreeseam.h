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

private:
    ServerView* m_view;
};
