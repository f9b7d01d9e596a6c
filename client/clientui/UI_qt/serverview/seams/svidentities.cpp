#include "svidentities.h"

#include <QSettings>
#include <QUrl>

#include <vmxclient/vmxclient.h>

#include "foundation/bbcodetext.h"
#include "foundation/passwordconfigfile.h"
#include "foundation/textformat.h"

namespace {
// Where the stand-in keeps its identities in the secrets file.
const QString kGroup = QStringLiteral("Identities");
QString keyOf(const QString& name) { return kGroup + QLatin1Char('/') + name; }
}  // namespace

QString SvIdentities::getIdentity(const QString& name)
{
    const QString id = name.isEmpty() ? getDefaultIdentityName() : name;
    QSettings* s = PasswordConfigFile::settings();
    if (s == nullptr) return {};
    QString identity = s->value(keyOf(id)).toString();
    if (!identity.isEmpty()) return identity;
    // Made once, then kept: a new identity at every connect would make the
    // server see a new client each time.
    char* made = nullptr;
    if (vmxclient_createIdentity(&made) != 0 || made == nullptr) return {};
    identity = QString::fromUtf8(made);
    vmxclient_freeMemory(made);
    s->setValue(keyOf(id), identity);
    s->sync();
    return identity;
}

void SvIdentities::setIdentity(const QString& name, const QString& identity)
{
    QSettings* s = PasswordConfigFile::settings();
    if (s == nullptr) return;
    s->setValue(keyOf(name.isEmpty() ? getDefaultIdentityName() : name), identity);
    s->sync();
}

QString SvIdentities::getDisplayNameWithId(anyID clientID, const QString& nickname, const QString& uid) const
{
    // The nickname is the server's text: escaped for HTML and with its
    // brackets escaped, so it can neither carry markup nor end the link.
    QString shown = closeDirectionOverrides(nickname);
    shown.replace(QLatin1Char('['), QLatin1String("\\["));
    shown.replace(QLatin1Char(']'), QLatin1String("\\]"));
    return QStringLiteral("[URL=client://%1/%2]%3[/URL]")
        .arg(QString::number(clientID), QString::fromLatin1(QUrl::toPercentEncoding(uid)), escapeHtml(shown));
}
