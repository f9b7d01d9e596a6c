#pragma once
// The identity store as the main window and the server tabs reach it: the
// window's identity seam (store, identities window, phonetic nickname
// dialog) and the identity side of the server tab's seam (identity strings,
// improved ones stored back, the security level dialog for a server that
// demands a higher level). The tab seam's contact side keeps its stand-in
// answers.

#include "serverview/seams/svidentities.h"
#include "shell/seams/mainwindowseams.h"

class StoreIdentitySeam : public IdentitySeam {
public:
    QStringList getIdentityList() const override;
    void createDefaultIdentity(const QString& nickname) override;
    QString getDefaultIdentityName() const override;
    QString getNickname(const QString& identity) const override;
    void setNickname(const QString& nickname, const QString& identity) override;
    QString getPhoneticNickname(const QString& identity) const override;
    QWidget* showIdentityManager(QWidget* parent) override;
    QDialog* showPhoneticNicknameDialog(QWidget* parent, const QString& text) override;
};

class StoreSvIdentities : public SvIdentities {
public:
    QString getIdentity(const QString& name) override;
    void setIdentity(const QString& name, const QString& identity) override;
    QString getDefaultIdentityName() const override;
    // False when a security level dialog is open already.
    bool improveIdentity(const QString& name, int level, ImprovedDone done) override;
};
