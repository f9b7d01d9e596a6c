#pragma once
// What the info pages use of subsystems built later (permissions, contacts,
// avatars, remote icons) and of the outside world (web images, the clock,
// opening links). Each answer below is the absent one; the program and the
// tests install their own set with install().

#include <QString>
#include <QUrl>

#include <memory>

#include <vmxclient/vmxclient_types.h>

// A server or channel group as the client page shows it.
struct InfoGroup {
    QString name;
    quint64 iconID = 0;
    int sortID = 0;
};

// The contact-list entry of a client.
struct InfoContact {
    QString nickname;
    bool ignoreAvatar = false;
    bool ignoreAwayMessage = false;
    bool haveVolumeModifier = false;
    float volumeModifier = 0.0f;
};

class InfoFrameServices {
public:
    virtual ~InfoFrameServices() = default;

    // Groups: without a permissions manager there are no group records.
    // permissionsPresent() tells whether the permission service exists at
    // all; only then is a connection without a manager a broken invariant.
    virtual bool permissionsPresent() const { return false; }
    virtual bool hasPermissionsManager(uint64 /*scHandlerID*/) const { return false; }
    virtual bool channelGroup(uint64 /*scHandlerID*/, uint64 /*groupID*/, InfoGroup* /*group*/) const { return false; }
    virtual bool serverGroup(uint64 /*scHandlerID*/, uint64 /*groupID*/, InfoGroup* /*group*/) const { return false; }
    // Contacts.
    virtual bool contact(const QString& /*uniqueID*/, InfoContact* /*entry*/) const { return false; }
    // The avatar file (or a placeholder) of a client; empty without one.
    virtual QString avatarPath(uint64 /*scHandlerID*/, anyID /*clientID*/, const QString& /*hash*/) { return {}; }
    // Local file of a server icon, empty while none is at hand.
    virtual QString remoteIconPath(uint64 /*scHandlerID*/, quint64 /*iconID*/, uint64 /*itemID*/, int /*itemType*/) {
        return {};
    }
    // The cached copy of a web image, empty while it downloads. Only http
    // and https addresses with a host are ever passed.
    virtual QString requestWebImage(const QUrl& url, uint64 scHandlerID, uint64 channelID);
    // Milliseconds of a clock that never goes back (broken marks, file
    // checks).
    virtual qint64 monotonicMs() const;
    // Opens a web or server link outside the frame.
    virtual void openLink(const QUrl& url);

    static InfoFrameServices& current();
    // Null puts the absent set back.
    static void install(std::shared_ptr<InfoFrameServices> services);
    // The installed set itself, so a later set can add to it.
    static std::shared_ptr<InfoFrameServices> installedServices();
};

// A set that adds to the one installed before it: every answer goes to that
// set unless a subclass answers it itself.
class ForwardingInfoFrameServices : public InfoFrameServices {
public:
    explicit ForwardingInfoFrameServices(std::shared_ptr<InfoFrameServices> next) : m_next(std::move(next)) {}
    bool permissionsPresent() const override { return m_next->permissionsPresent(); }
    bool hasPermissionsManager(uint64 h) const override { return m_next->hasPermissionsManager(h); }
    bool channelGroup(uint64 h, uint64 id, InfoGroup* g) const override { return m_next->channelGroup(h, id, g); }
    bool serverGroup(uint64 h, uint64 id, InfoGroup* g) const override { return m_next->serverGroup(h, id, g); }
    bool contact(const QString& uniqueID, InfoContact* entry) const override { return m_next->contact(uniqueID, entry); }
    QString avatarPath(uint64 h, anyID c, const QString& hash) override { return m_next->avatarPath(h, c, hash); }
    QString remoteIconPath(uint64 h, quint64 icon, uint64 item, int type) override {
        return m_next->remoteIconPath(h, icon, item, type);
    }
    QString requestWebImage(const QUrl& url, uint64 h, uint64 channel) override {
        return m_next->requestWebImage(url, h, channel);
    }
    qint64 monotonicMs() const override { return m_next->monotonicMs(); }
    void openLink(const QUrl& url) override { m_next->openLink(url); }

private:
    std::shared_ptr<InfoFrameServices> m_next;
};
