#pragma once
// Tool windows: avatars and the overlay monitor (the outdated-server
// notice goes through the window seam).
// Absent: no avatars; there is no overlay, so its monitor never fires.

#include <QString>

#include <vmxclient/vmxclient_types.h>

class QObject;
class QWidget;
class ServerView;

class SvToolWindows {
public:
    virtual ~SvToolWindows() = default;
    virtual bool hasAvatarManager(uint64 /*scHandlerID*/) const { return false; }
    virtual void deleteAvatar(uint64 /*scHandlerID*/, anyID /*clientID*/) {}
    virtual void clearAvatars(uint64 /*scHandlerID*/) {}
    virtual void updateOwnBadges(uint64 /*scHandlerID*/, anyID /*clientID*/) {}
    // Avatars of the connection: the own upload with the allowed size, and
    // stopping (deleting) another client's avatar.
    virtual void uploadAvatar(uint64 /*scHandlerID*/, anyID /*ownClientID*/, int /*maxSize*/, bool /*known*/) {}
    virtual void haltAvatarTransfer(uint64 /*scHandlerID*/, anyID /*clientID*/) {}
    virtual void haltAvatarTransferByUid(uint64 /*scHandlerID*/, const QString& /*uid*/) {}
    // A new tab (its handler id set): its avatar service is made, fed by
    // the main window's transfer ends. The manager dies with the tab.
    virtual void attach(ServerView* /*view*/, QObject* /*mainWindow*/) {}
    // A plug-in asks for a client's avatar file: false when the connection
    // has no avatar service, else the service's code and path.
    virtual bool avatar(uint64 /*scHandlerID*/, anyID /*clientID*/, unsigned int* /*code*/, QString* /*path*/) {
        return false;
    }
    // The URL catcher scans a link a chat line carried, with its sender.
    virtual void catchUrl(const QString& /*text*/, const QString& /*senderName*/) {}
};
