#include "identitymanager_seams.h"

#include <QObject>

#include "identities/identitymanager.h"
#include "identities/identityqualitywidget.h"
#include "identities/phoneticnicknamedialog.h"

namespace {
// The seams say "empty" for the default identity, the store says null.
QString storeName(const QString& name) { return name.isEmpty() ? QString() : name; }
}  // namespace

QStringList StoreIdentitySeam::getIdentityList() const { return IdentityManager::getIdentityList(); }
void StoreIdentitySeam::createDefaultIdentity(const QString& nickname) {
    IdentityManager::createDefaultIdentity(nickname);
}
QString StoreIdentitySeam::getDefaultIdentityName() const { return IdentityManager::getDefaultIdentityName(); }
QString StoreIdentitySeam::getNickname(const QString& identity) const {
    return IdentityManager::getNickname(storeName(identity));
}
void StoreIdentitySeam::setNickname(const QString& nickname, const QString& identity) {
    IdentityManager::setNickname(nickname, storeName(identity));
}
QString StoreIdentitySeam::getPhoneticNickname(const QString& identity) const {
    return IdentityManager::getPhoneticNickname(storeName(identity));
}
QWidget* StoreIdentitySeam::showIdentityManager(QWidget* parent) {
    return IdentityManager::showIdentityManager(parent);
}
QDialog* StoreIdentitySeam::showPhoneticNicknameDialog(QWidget* parent, const QString& text) {
    return PhoneticNicknameDialog::showPhoneticNicknameDialog(parent, text);
}

QString StoreSvIdentities::getIdentity(const QString& name) { return IdentityManager::getIdentity(storeName(name)); }
void StoreSvIdentities::setIdentity(const QString& name, const QString& identity) {
    IdentityManager::setIdentity(storeName(name), identity);
}
QString StoreSvIdentities::getDefaultIdentityName() const { return IdentityManager::getDefaultIdentityName(); }

bool StoreSvIdentities::improveIdentity(const QString& name, int level, ImprovedDone done) {
    IdentityQualityWidget* dialog = IdentityQualityWidget::showIdentityQualityWidget(
        name, getIdentity(name), level < 0 ? IdentityQualityWidget::kNoLevel : quint32(level));
    if (dialog == nullptr) return false;
    QObject::connect(dialog, &IdentityQualityWidget::identityAvailable, dialog,
                     [done](const QString& n, const QString& identity, bool* handled) {
                         // The tab stores the result under its identity's
                         // name and connects with it. Renamed, removed or
                         // no longer the default meanwhile, that name finds
                         // another record (the default identity), whose key
                         // this would replace, and a connection with that
                         // name would not use this key. So the tab is left
                         // out and the flag stays unset: the dialog then
                         // stores the result in the record that holds its
                         // key. Marking it handled here threw the result
                         // away, hours of work lost.
                         if (!IdentityManager::recordHoldsKeyOf(storeName(n), identity)) return;
                         if (done) done(n, identity, handled);
                     });
    return true;
}
