#pragma once
// Identities and contacts. The stand-in makes one identity the first time
// one is asked for and keeps it in the secrets file; there are no contacts.

#include <QString>

#include <vmxclient/vmxclient_types.h>

class SvIdentities {
public:
    virtual ~SvIdentities() = default;
    // An empty name means the default identity.
    virtual QString getIdentity(const QString& name);
    virtual void setIdentity(const QString& name, const QString& identity);
    virtual QString getDefaultIdentityName() const { return QStringLiteral("Default"); }
    // A contact's display name of a client, as a BBCode client link.
    virtual QString getDisplayNameWithId(anyID clientID, const QString& nickname, const QString& uid) const;
    // 0 friend, 1 blocked, 2 none.
    virtual int contactStatus(const QString& /*uid*/) const { return 2; }
};
