// Applying the editor's changes, the default group lists with their
// warnings, the host message preview, the icon and the banner drop.

#include <QComboBox>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QScopeGuard>
#include <QToolTip>

#include <algorithm>

#include <vmxclient/vmxclient.h>

#include "foundation/bbcodetext.h"
#include "foundation/uilog.h"
#include "foundation/inforesourcepolicy.h"
#include "seams/serverviewseams.h"
#include "seams/svfiletransfer.h"
#include "seams/svpermissions.h"
#include "seams/svprompts.h"
#include "serverview.h"
#include "virtualservereditdialog.h"

namespace {

constexpr int kLogWarning = 2;
// MODALQUIT: nobody can stay connected.
constexpr quint64 kModalQuitMode = 3;
// The group type listed as a default.
constexpr int kRegularGroup = 1;
constexpr int kSaveFlagRole = Qt::UserRole + 1;
constexpr int kIconSize = 16;

void warn(const QString& text) { uilog::write(kLogWarning, text, QString()); }

SvPrompts& prompts() { return *ServerViewSeams::current().prompts; }

// A warning box over the dialog; the choice it warns about is kept. It is
// shown without a loop of its own: the warnings come from inside a combo
// box's change signal, and a tab closed while a modal box ran took the
// dialog and that combo box along, which then went on in freed memory.
void warnAbout(QWidget* parent, const QString& key, const QString& title, const QString& text)
{
    SvPromptRequest warning;
    warning.key = key;
    warning.kind = SvPromptRequest::Warning;
    warning.title = title;
    warning.text = text;
    prompts().show(parent, warning);
}

// Regular groups, by sort id (the group id where it is 0), then group id.
QList<SvGroup> sortedRegularGroups(const QList<SvGroup>& groups)
{
    QList<SvGroup> out;
    for (const SvGroup& g : groups)
        if (g.type == kRegularGroup) out.append(g);
    sortGroups(out);
    return out;
}

}  // namespace

unsigned int VirtualServerEditDialog::stage(const Field& field, const QVariant& value)
{
    switch (field.writeAs) {
    case Value::Text:
        return vmxclient_setServerVariableAsString(m_scHandlerID, m_virtualServerID, field.property,
                                                   value.toString().toUtf8().constData());
    case Value::UInt64:
        return vmxclient_setServerVariableAsUInt64(m_scHandlerID, m_virtualServerID, field.property,
                                                   value.toULongLong());
    case Value::Int:
        return vmxclient_setServerVariableAsInt(m_scHandlerID, m_virtualServerID, field.property,
                                                static_cast<int>(value.toLongLong()));
    }
    return ERROR_undefined_error;
}

int VirtualServerEditDialog::confirmPassword()
{
    const QString text = vsPasswordLineEdit->text();
    if (text.isEmpty()) return 0;
    SvPromptRequest request;
    request.key = QStringLiteral("confirmServerPassword");
    request.kind = SvPromptRequest::TextInput;
    request.title = tr("Password Confirmation");
    request.text = tr("Please confirm the new Password:");
    request.echoMode = QLineEdit::Password;
    const SvPromptAnswer answer = prompts().ask(vsPasswordLineEdit, request);
    if (!answer.accepted() || answer.text.isEmpty()) return 1;
    return answer.text == text ? 0 : 2;
}

void VirtualServerEditDialog::revertPassword()
{
    vsPasswordLineEdit->clear();
    vsPasswordLineEdit->insert(m_passwordFocusText);
}

bool VirtualServerEditDialog::onApplyChangedOnly()
{
    if (vsPasswordLineEdit->text() != m_rememberedPassword) {
        // Both questions run their own loop, and a tab closed meanwhile
        // takes this dialog along: nothing is left to revert or stage then.
        const QPointer<VirtualServerEditDialog> self(this);
        const int confirmed = confirmPassword();
        if (self.isNull()) return false;
        switch (confirmed) {
        case 0: {
            const QByteArray password = vsPasswordLineEdit->text().toUtf8();
            // A staging the library refused keeps the field changed, so the
            // next apply tries again.
            if (vmxclient_setServerVariableAsString(m_scHandlerID, m_virtualServerID, virtualserver_password,
                                                    password.constData()) == ERROR_ok)
                m_rememberedPassword = vsPasswordLineEdit->text();
            else
                warn(QStringLiteral("Failed to set virtual server password"));
            break;
        }
        case 1:
            revertPassword();
            return false;
        default: {
            revertPassword();
            SvPromptRequest mismatch;
            mismatch.key = QStringLiteral("serverPasswordMismatch");
            mismatch.kind = SvPromptRequest::Information;
            mismatch.text = tr("Your entered passwords did not match!\nNo changes have been written yet.");
            prompts().ask(nullptr, mismatch);
            return false;
        }
        }
    }
    for (const Field& field : m_fields) {
        if (!differs(field)) continue;
        const QVariant value = currentValue(field);
        if (stage(field, value) != ERROR_ok) {
            warn(QString::fromLatin1(field.failure));
            continue;
        }
        m_remembered.insert(field.property, value);
        if (field.kind == Widget::Icon) m_rememberedIconID = m_currentIconID;
    }
    onCheckChanges();
    return true;
}

void VirtualServerEditDialog::onApply()
{
    const QPointer<VirtualServerEditDialog> self(this);
    if (!m_changed || !onApplyChangedOnly() || self.isNull()) return;
    if (vmxclient_flushServerUpdates(m_scHandlerID, m_virtualServerID, nullptr) != ERROR_ok)
        warn(QStringLiteral("Failed to flush virtual server updates"));
    const unsigned int error = vmxclient_requestServerVariables(m_scHandlerID);
    if (error != ERROR_ok && error != ERROR_not_connected)
        warn(QStringLiteral("Error requesting virtual server update: %1").arg(error));
}

void VirtualServerEditDialog::onRetrieveDefaultGroups()
{
    m_fillingDefaultGroups = true;
    const auto filled = qScopeGuard([this] { m_fillingDefaultGroups = false; });
    defaultServerGroupComboBox->clear();
    defaultChannelGroupComboBox->clear();
    defaultChannelAdminGroupComboBox->clear();

    auto readDefault = [this](int property, const char* failure) {
        uint64 id = 0;
        if (vmxclient_getServerVariableAsUInt64(m_scHandlerID, property, &id) != ERROR_ok) {
            warn(QString::fromLatin1(failure));
            id = 0;
        }
        m_remembered.insert(property, qlonglong(id));
        return id;
    };
    const uint64 adminDefault =
        readDefault(virtualserver_default_channel_admin_group, "Failed to get virtual server default channel admin group");
    const uint64 serverDefault =
        readDefault(virtualserver_default_server_group, "Failed to get virtual server default server group");
    const uint64 channelDefault =
        readDefault(virtualserver_default_channel_group, "Failed to get virtual server default channel group");

    SvPermissionsManager* manager = permissions();
    if (manager == nullptr) return;
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    const QString perm = QStringLiteral("perm"), temp = QStringLiteral("temp");

    int serverIndex = -1;
    for (const SvGroup& g : sortedRegularGroups(manager->getServerGroups())) {
        // The name is appended, not used as a pattern: "%1" in it stays.
        defaultServerGroupComboBox->addItem(g.name + QStringLiteral(" (%1) [%2]").arg(g.id).arg(g.permanent ? perm : temp),
                                            QVariant(qulonglong(g.id)));
        const int index = defaultServerGroupComboBox->count() - 1;
        defaultServerGroupComboBox->setItemData(index, g.permanent, kSaveFlagRole);
        if (g.id == serverDefault) serverIndex = index;
    }
    // A default the lists do not hold (a group this client may not see)
    // leaves its box without a selection. The box would otherwise rest on
    // its first entry: the dialog opened as changed and any apply wrote
    // that entry over the server's default.
    defaultServerGroupComboBox->setCurrentIndex(serverIndex);
    if (serverIndex >= 0) defaultServerGroupComboBox->setItemData(serverIndex, bold, Qt::FontRole);

    int channelIndex = -1, adminIndex = -1;
    for (const SvGroup& g : sortedRegularGroups(manager->getChannelGroups())) {
        const QString base = unescapeHtml(g.name) + QStringLiteral(" (%1)").arg(g.id);
        defaultChannelGroupComboBox->addItem(base + QStringLiteral(" [%1]").arg(g.permanent ? perm : temp),
                                             QVariant(qulonglong(g.id)));
        defaultChannelGroupComboBox->setItemData(defaultChannelGroupComboBox->count() - 1, g.permanent, kSaveFlagRole);
        defaultChannelAdminGroupComboBox->addItem(base, QVariant(qulonglong(g.id)));
        if (g.id == channelDefault) channelIndex = defaultChannelGroupComboBox->count() - 1;
        if (g.id == adminDefault) adminIndex = defaultChannelAdminGroupComboBox->count() - 1;
    }
    defaultChannelGroupComboBox->setCurrentIndex(channelIndex);
    if (channelIndex >= 0) defaultChannelGroupComboBox->setItemData(channelIndex, bold, Qt::FontRole);
    defaultChannelAdminGroupComboBox->setCurrentIndex(adminIndex);
    if (adminIndex >= 0) defaultChannelAdminGroupComboBox->setItemData(adminIndex, bold, Qt::FontRole);
}

void VirtualServerEditDialog::warnIfPermanentGroup(QComboBox* comboBox, int index)
{
    // Only the user's own pick warns. The refill selects the server's
    // current default, which most servers keep permanent: warning then
    // would raise the alarm at every opening of the dialog and every
    // change of a default elsewhere, about a choice nobody made.
    if (m_fillingDefaultGroups || comboBox->itemData(index, kSaveFlagRole).toInt() != 1) return;
    warnAbout(this, QStringLiteral("permanentDefaultGroup"), tr("Warning"),
              tr("<p>You have selected a permanent group as default.</p><p style=\"color:red;\">Be careful, all "
                 "existing users in the selected group will be removed!</p>"));
}

void VirtualServerEditDialog::onDefaultServerGroupChanged(int index)
{
    warnIfPermanentGroup(defaultServerGroupComboBox, index);
}

void VirtualServerEditDialog::onDefaultChannelGroupChanged(int index)
{
    warnIfPermanentGroup(defaultChannelGroupComboBox, index);
}

void VirtualServerEditDialog::onHostMessageModeChanged(int index)
{
    if (hostMessageComboBox->itemData(index, Qt::UserRole).toULongLong() != kModalQuitMode) return;
    warnAbout(this, QStringLiteral("modalQuitHostMessage"), tr("Warning"),
              tr("<p>You selected MODALQUIT host message mode.</p><p style=\"color:red;\">Be careful, with this "
                 "setting no user can connect to this server!</p>"));
}

QString VirtualServerEditDialog::escapeHtml(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    out.replace(QStringLiteral("\\n"), QStringLiteral("<br />"));
    out.replace(QLatin1Char('\n'), QStringLiteral("<br />"));
    return out;
}

QString VirtualServerEditDialog::hostMessagePreview() const
{
    // The tool tip loads its images itself: only what the info pages may
    // show stays (no file:, qrc:, data: or device sources).
    const QString html =
        InfoResourcePolicy::standard().dropRefusedImages(bbcodeToHtml(escapeHtml(hostMessageLineEdit->text()), false));
    return QStringLiteral("<p style='white-space:pre'>") + (html.isEmpty() ? tr("Host Message is empty") : html) +
           QStringLiteral("</p>");
}

void VirtualServerEditDialog::on_previewButton_clicked()
{
    QToolTip::showText(hostMessageLineEdit->mapToGlobal(QPoint(0, 0)), hostMessagePreview());
}

void VirtualServerEditDialog::showIcon(uint64 iconID)
{
    const QString path =
        ServerViewSeams::current().fileTransfer->getIconPath(m_scHandlerID, static_cast<quint32>(iconID), 0, 0, 0);
    if (path.isEmpty())
        setNoIcon();
    else
        toolButtonIcon->setIcon(QIcon(path));
}

void VirtualServerEditDialog::onIconAvailable(const QString& serverUID, quint32 iconID)
{
    if (m_currentIconID == 0 || iconID != static_cast<quint32>(m_currentIconID)) return;
    if (m_serverView != nullptr && serverUID != m_serverView->getServerUniqueIdentifier()) return;
    showIcon(m_currentIconID);
}

void VirtualServerEditDialog::setNoIcon()
{
    QPixmap none(kIconSize, kIconSize);
    none.fill(Qt::transparent);
    toolButtonIcon->setIcon(QIcon(none));
}

// The connection's icon viewer picks the icon; a double click there comes
// back as onIconDoubleClicked, closing it without one as onCancelled.
void VirtualServerEditDialog::onIconEdit()
{
    QPointer<VirtualServerEditDialog> self(this);
    ServerViewSeams::current().fileTransfer->pickIcon(
        m_serverView, this, m_currentIconID,
        [self](quint32 iconID) {
            if (self) self->onIconDoubleClicked(iconID);
        },
        [self] {
            if (self) self->onCancelled();
        });
}

void VirtualServerEditDialog::onIconDoubleClicked(quint32 iconID)
{
    if (!m_loaded) m_iconChosenBeforeLoad = true;
    m_currentIconID = iconID;
    showIcon(m_currentIconID);
    onCheckChanges();
    if (QObject* viewer = sender(); viewer != nullptr && viewer != this) viewer->deleteLater();
}

void VirtualServerEditDialog::onCancelled()
{
    m_currentIconID = m_rememberedIconID;
    showIcon(m_currentIconID);
    onCheckChanges();
}

void VirtualServerEditDialog::onIconRemove()
{
    if (!m_loaded) m_iconChosenBeforeLoad = true;
    m_currentIconID = 0;
    setNoIcon();
    onCheckChanges();
}

void VirtualServerEditDialog::onHostBannerGfxImageDropped(const QString& link)
{
    hostbannerGfxUrlLineEdit->setText(link);
    onCheckChanges();
}
