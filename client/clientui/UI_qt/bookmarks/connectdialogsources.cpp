#include "connectdialogsources.h"

#include "shell/seams/mainwindowseams.h"

namespace {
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
    const QString name = defaultProfile(kind);
    return name.isEmpty() ? QStringList() : QStringList{name};
}

QString ConnectDialogSources::defaultProfile(const QString& kind) const {
    return MainWindowSeams::current().profiles ? MainWindowSeams::current().profiles->getDefaultProfile(kind)
                                               : QString();
}

QString ConnectDialogSources::currentSoundPack() const {
    return MainWindowSeams::current().notifications ? MainWindowSeams::current().notifications->currentSoundPack()
                                                    : QString();
}

const ConnectDialogSources& ConnectDialogSources::current() {
    static const ConnectDialogSources standIn;
    return g_installed != nullptr ? *g_installed : standIn;
}

void ConnectDialogSources::setCurrent(const ConnectDialogSources* sources) {
    g_installed = sources;
}
