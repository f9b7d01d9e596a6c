#pragma once
// "Invite Buddy": a text for somebody else to reach this server — a
// "vmxserver://" link, the same through a web redirection service, or an
// HTML anchor holding the link. One window per connection.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <vmxclient/vmxclient_types.h>

#include "widgets/improvedwidget.h"

class ServerView;
struct ECBData;

namespace Ui {
class InvitationDialog;
}

class InvitationDialog : public ImprovedWidget {
    Q_OBJECT

public:
    enum Type { VmxLink = 0, HttpRedirection = 1, HtmlCode = 2 };
    // Servers from this build check passwords on request.
    static constexpr qint64 kVerifyPasswordsBuild = 14690;

    explicit InvitationDialog(ServerView* view);
    ~InvitationDialog() override;

    static InvitationDialog* showInvitationDialog(ServerView* view, const QString& token, const QString& tempPassword,
                                                  bool tempPasswordHasChannel);
    static InvitationDialog* instance(uint64 scHandlerID) { return m_dialogs.value(scHandlerID); }

    // A value as the link carries it: backslash and "&" escaped by a
    // backslash, then UTF-8 percent-encoded (unreserved characters stay).
    static QString encodeLinkValue(const QString& value);
    // The key is only percent-encoded.
    static QString percentEncode(const QString& value);
    // The base of the web redirection ("Misc"/"InvitationRedirectBase"),
    // empty while none is set; the http type is offered only with one.
    static QString redirectionBase();
    // The link of a type (the HTML type holds the plain link): "vmxserver://"
    // and the host, or the redirection base, the host and "/"; then "?" and
    // the parameters, led by "port=" with the port in use unless the port as
    // given was the default one. Without parameters there is no "?".
    static QString composeLink(Type type, const QString& redirectionBase, const QString& host, quint16 requestedPort,
                               quint16 portInUse, QStringList parameters);

    Ui::InvitationDialog* form() const { return m_ui; }
    QString invitationText() const;

private slots:
    void onAddTokenClicked();
    void onTokenAddFinished(int result);
    void onCopyToClipboard();
    void onComboBoxIndexChanged(int index);
    void onStateChanged(int state);
    void onDisconnected(uint64 scHandlerID);

private:
    void verifyPasswords();
    void onPasswordVerified(const ECBData& data, const QString& password, int kind);
    void updateInvitationText();

    Ui::InvitationDialog* m_ui = nullptr;
    QPointer<ServerView> m_serverView;
    uint64 m_scHandlerID = 0;
    QString m_token;
    int m_invitationType = VmxLink;
    QString m_serverPassword;
    QString m_channelPassword;
    QString m_tempPassword;
    bool m_tempPasswordHasChannel = false;

    static QHash<uint64, InvitationDialog*> m_dialogs;
};
