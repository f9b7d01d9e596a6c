/*
 * Passes each question of the connect dialog to the identities, profiles or notifications service
 * held in MainWindowSeams. The service is looked up on every call, so one set up later is used
 * from the next call on, and a missing one gives an empty string or list. current() decides who
 * answers: the object installed by setCurrent, or a shared instance of this class.
 */
#include "connectdialogsources.h"

#include "shell/seams/mainwindowseams.h"

namespace {
// Borrowed, not owned: whoever installs an object has to keep it alive until setCurrent has
// replaced it or been given null.
const ConnectDialogSources* g_installed = nullptr;
}

QStringList ConnectDialogSources::identityList() const {
    return MainWindowSeams::current().identities ? MainWindowSeams::current().identities->getIdentityList()
                                                 : QStringList();
}

QString ConnectDialogSources::defaultIdentityName() const {
    return MainWindowSeams::current().identities ? MainWindowSeams::current().identities->getDefaultIdentityName()
                                                 : QString();
}

QString ConnectDialogSources::nickname(const QString& identity) const {
    return MainWindowSeams::current().identities ? MainWindowSeams::current().identities->getNickname(identity)
                                                 : QString();
}

QString ConnectDialogSources::phoneticNickname(const QString& identity) const {
    return MainWindowSeams::current().identities ? MainWindowSeams::current().identities->getPhoneticNickname(identity)
                                                 : QString();
}

QStringList ConnectDialogSources::profileNames(const QString& kind) const {
    // Every stored profile of the kind, so a bookmark or a connection can
    // name any of them (the profile service lists the default first).
    if (!MainWindowSeams::current().profiles) return {};
    QStringList names = MainWindowSeams::current().profiles->getProfileNames(kind);
    // An empty name means "no profile" in the connect dialog, so a listed one could not be told
    // from "None".
    names.removeAll(QString());
    return names;
}

QString ConnectDialogSources::defaultProfile(const QString& kind) const {
    return MainWindowSeams::current().profiles ? MainWindowSeams::current().profiles->getDefaultProfile(kind)
                                               : QString();
}

// Keeps the service's order, which the dialog relies on when it turns a list position into a box
// index. No service gives an empty list.
QList<ConnectDialogSources::SoundPack> ConnectDialogSources::soundPacks() const {
    QList<SoundPack> packs;
    NotificationsSeam* service = MainWindowSeams::current().notifications.get();
    if (service == nullptr) return packs;
    for (const QString& folder : service->soundPacks()) {
        const QString name = service->soundPackName(folder);
        // A pack without a display name is listed by its folder: an empty
        // entry could not be told from another pack without one.
        packs.append({folder, name.isEmpty() ? folder : name});
    }
    return packs;
}

QString ConnectDialogSources::currentSoundPack() const {
    return MainWindowSeams::current().notifications ? MainWindowSeams::current().notifications->currentSoundPack()
                                                    : QString();
}

const ConnectDialogSources& ConnectDialogSources::current() {
    // Built on the first call, so it does not depend on the order in which globals are
    // initialised.
    static const ConnectDialogSources standIn;
    return g_installed != nullptr ? *g_installed : standIn;
}

void ConnectDialogSources::setCurrent(const ConnectDialogSources* sources) {
    g_installed = sources;
}
