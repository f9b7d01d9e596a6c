#pragma once
// What the connect dialog reads from the identities, the sound setup's
// profiles and the notifications' sound packs. The default forwards to the
// main window's services where they exist and answers "absent" for the rest;
// the subsystems that build the real services install their own, tests
// install doubles.

#include <QList>
#include <QString>
#include <QStringList>

class ConnectDialogSources {
public:
    struct SoundPack {
        QString folder;       // stored and sent
        QString displayName;  // shown
    };

    virtual ~ConnectDialogSources() = default;

    virtual QStringList identityList() const;
    virtual QString defaultIdentityName() const;
    virtual QString nickname(const QString& identity) const;
    virtual QString phoneticNickname(const QString& identity) const;
    // kind: "Capture", "Playback" or "Hotkeys". The default profile first.
    virtual QStringList profileNames(const QString& kind) const;
    virtual QString defaultProfile(const QString& kind) const;
    // The installed sound packs, in the notifications' order.
    virtual QList<SoundPack> soundPacks() const;
    virtual QString currentSoundPack() const;

    // The installed sources; installing null puts the default back. The
    // caller keeps ownership.
    static const ConnectDialogSources& current();
    static void setCurrent(const ConnectDialogSources* sources);
};
