// Tree lookups for the plug-in host and the channel file browsers.

#include "serverview.h"

QString ServerView::channelPath(quint64) const { return {}; }
bool ServerView::isChannelPasswordProtected(quint64) const { return false; }
bool ServerView::findClientWhisperFlags(anyID, bool*, bool*) const { return false; }
QString ServerView::clientDisplayName(anyID) const { return {}; }
