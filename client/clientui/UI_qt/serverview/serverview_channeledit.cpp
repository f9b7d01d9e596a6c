// Channels made, edited, moved and reordered from the tab: the channel
// dialog opens with its initial values, and what it hands back becomes staged
// channel variables and one flush. Permissions the dialog collected follow
// once the channel exists.

#include "serverview.h"

#include <QPointer>
#include <QItemSelectionModel>

#include "errorcallbacklist.h"
#include "foundation/clienthelpers.h"
#include "foundation/textformat.h"
#include "seams/svchanneldialog.h"
#include "serverviewsupport.h"
#include "serverviewtreesupport.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treeview.h"

namespace {

// The codec and quality a new channel gets when the request names none, so
// the create request leaves them out.
constexpr int kServerDefaultCodec = 4;
// newChannelValues starts the dialog at quality 6, which differs from this value, so a dialog
// handed back untouched still sends its quality, while its codec 4 equals the default and is left
// out.
constexpr int kServerDefaultCodecQuality = 5;

// Staged sets on one channel; after the first refusal the rest are skipped
// and the refusal is kept.
class ChannelStage {
public:
    // Channel 0 stands for the channel being created; an edit passes the real id.
    ChannelStage(uint64 scHandlerID, uint64 channelID) : m_handler(scHandlerID), m_channel(channelID) {}
    void text(int property, const QString& value)
    {
        // The error doubles as the gate: once it is set, no later set reaches the library, and
        // error() reports the first refusal instead of the last result.
        if (m_error == ERROR_ok)
            m_error = vmxclient_setChannelVariableAsString(m_handler, m_channel, property, value.toUtf8().constData());
    }
    void number(int property, int value)
    {
        if (m_error == ERROR_ok) m_error = vmxclient_setChannelVariableAsInt(m_handler, m_channel, property, value);
    }
    void flag(int property, bool value) { number(property, value ? 1 : 0); }
    void id(int property, uint64 value)
    {
        if (m_error == ERROR_ok) m_error = vmxclient_setChannelVariableAsUInt64(m_handler, m_channel, property, value);
    }
    unsigned int error() const { return m_error; }
    // Lets a failed flush be reported through the same error as a refused set. Both callers use it
    // only when staging went well, so no earlier refusal is overwritten.
    void fail(unsigned int error) { m_error = error; }

private:
    uint64 m_handler;
    uint64 m_channel;
    unsigned int m_error = ERROR_ok;
};

// Two result codes count as success. Comparing a flush with ERROR_ok alone would log an error for
// a change that went through.
bool flushSucceeded(unsigned int result) { return result == ERROR_ok || result == ERROR_ok_0003; }

// A new channel (parent 0, below the server item) or sub-channel: Opus
// Voice, quality 6, no client limit, the family limit of the parent.
SvChannelDialogValues newChannelValues(TreeItem* item, uint64 parentID)
{
    SvChannelDialogValues values;
    // For a new channel this field holds the parent, not the channel itself.
    // onCreateChannelDataFilledRequest passes the id it receives on to the creation flush; an edit
    // puts the edited channel's own id here.
    values.channelID = parentID;
    values.item = item;
    values.codec = 4;
    values.codecQuality = 6;
    values.maxClientsUnlimited = true;
    values.maxFamilyClientsInherited = true;
    return values;
}

void bringToFront(QWidget* dialog)
{
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// "<prefix>" and the library's text of the error, at ERROR; nothing when the
// library has no text for it.
void logWithErrorText(uint64 scHandlerID, const char* prefix, unsigned int error)
{
    char* text = nullptr;
    if (vmxclient_getErrorMessage(error, &text) != ERROR_ok) return;
    svlog::error(scHandlerID, QString::fromUtf8(prefix) + QString::fromUtf8(text != nullptr ? text : ""));
    // The library allocated the text, so it must go back through vmxclient_freeMemory and not free
    // or delete. The QString above already holds its own copy.
    if (text != nullptr) vmxclient_freeMemory(text);
}

}  // namespace

// An item passed in wins over the selection. Server and client items give null, so callers need
// just the one check before they treat the result as a channel.
TreeItem* ServerView::channelTarget(TreeItem* item) const
{
    TreeItem* target = item != nullptr ? item : getSelectedTreeItem();
    if (target == nullptr || target->getType() != Channel) return nullptr;
    return target;
}

void ServerView::openNewChannelDialog(const SvChannelDialogValues& values)
{
    SvChannelDialog* dialog = svSeams().adminDialogs->createChannelDialog(this, m_scHandlerID, values);
    if (dialog == nullptr) return;
    // The dialog is shown without blocking, and its values come back later through this signal.
    connect(dialog, &SvChannelDialog::createOrEditChannelDataEntered, this,
            &ServerView::onCreateChannelDataFilledRequest);
    dialog->show();
}

void ServerView::onCreateChannelRequest()
{
    TreeItem* server = getServerItem();
    if (server == nullptr) return;
    openNewChannelDialog(newChannelValues(server, 0));
}

void ServerView::onCreateSubChannelRequest()
{
    TreeItem* parent = channelTarget(nullptr);
    if (parent == nullptr) return;
    // A dialog already open for this channel is brought forward, so a second one does not compete
    // with it.
    if (QWidget* open = svSeams().adminDialogs->openChannelDialog(m_scHandlerID, parent->getID())) {
        bringToFront(open);
        return;
    }
    openNewChannelDialog(newChannelValues(parent, parent->getID()));
}

// A spacer is made like any other permanent channel below the server item; its name sets it apart.
// The phonetic name matters because handleNewChannel registers it as the speech name, so the
// bracketed name is not what gets spoken.
void ServerView::onCreateSpacer()
{
    TreeItem* server = getServerItem();
    if (server == nullptr) return;
    SvChannelDialogValues values;
    values.item = server;
    values.name = QStringLiteral("[spacer0]");
    values.permanent = true;
    values.phoneticName = QStringLiteral("spacer");
    openNewChannelDialog(values);
}

// Creation sends mostly what differs from the server's defaults: empty texts, unset flags and
// default numbers are left out. The sets are staged on channel 0, and one flush then asks for the
// channel below channelID.
void ServerView::onCreateChannelDataFilledRequest(
    uint64 channelID, const QString& name, const QString& topic, const QString& description, bool passwordChanged,
    const QString& password, bool permanent, bool semiPermanent, bool isDefault, uint64 order, bool orderByServer,
    int codec, int codecQuality, bool maxClientsUnlimited, int maxClients, bool maxFamilyClientsInherited,
    bool maxFamilyClientsUnlimited, int maxFamilyClients, int neededTalkPower, const QString& phoneticName,
    const QHash<QString, int>& permissions, bool unencrypted, int deleteDelay)
{
    // A default channel is permanent and open to everyone, whatever the
    // dialog sent.
    if (isDefault) {
        permanent = true;
        semiPermanent = false;
        // With the limits lifted here, the blocks below skip them: a default channel sent with a
        // limit of 10 clients stages neither the limit nor the cleared unlimited flag.
        maxClientsUnlimited = true;
        maxFamilyClientsUnlimited = true;
    }
    ChannelStage stage(m_scHandlerID, 0);
    if (!name.isEmpty()) stage.text(channel_name, name);
    if (!topic.isEmpty()) stage.text(channel_topic, topic);
    if (!description.isEmpty()) stage.text(channel_description, description);
    if (!password.isEmpty()) stage.text(channel_password, password);
    if (permanent) stage.flag(channel_flag_permanent, true);
    if (semiPermanent) stage.flag(channel_flag_semi_permanent, true);
    if (isDefault) stage.flag(channel_flag_default, true);
    // When the server is to choose the position, no order is staged at all. Sending 0 instead
    // would ask for the first place.
    if (!orderByServer) stage.id(channel_order, order);
    if (codec != kServerDefaultCodec) stage.number(channel_codec, codec);
    if (codecQuality != kServerDefaultCodecQuality) stage.number(channel_codec_quality, codecQuality);
    // The limit needs both sets: for 10 clients the unlimited flag is cleared and then 10 is
    // staged.
    if (!maxClientsUnlimited) {
        stage.flag(channel_flag_maxclients_unlimited, false);
        stage.number(channel_maxclients, maxClients);
    }
    if (maxFamilyClientsInherited) stage.flag(channel_flag_maxfamilyclients_inherited, true);
    if (!maxFamilyClientsUnlimited) stage.flag(channel_flag_maxfamilyclients_unlimited, false);
    // The number is sent only when neither flag replaces it. Inherited stages the inherited flag,
    // and clears the unlimited flag if that is off, without a number; both off with a limit of 5
    // clears the unlimited flag and stages 5.
    if (!maxFamilyClientsInherited && !maxFamilyClientsUnlimited) stage.number(channel_maxfamilyclients, maxFamilyClients);
    if (neededTalkPower != 0) stage.number(channel_needed_talk_power, neededTalkPower);
    if (!phoneticName.isEmpty()) stage.text(channel_name_phonetic, phoneticName);
    stage.flag(channel_codec_is_unencrypted, unencrypted);
    // The delay matters for temporary channels only, and one equal to the server's default is left
    // out. With a default of 60, a delay of 60 stages nothing and 300 is sent.
    if (!permanent && !semiPermanent &&
        deleteDelay != getServerVariableAsInt(m_scHandlerID, virtualserver_default_temp_channel_delete_delay))
        stage.number(channel_delete_delay, deleteDelay);
    // One refused set prevents the flush, so no channel is created with just part of its settings.
    if (stage.error() == ERROR_ok) {
        const unsigned int e = vmxclient_flushChannelCreation(m_scHandlerID, channelID, nullptr);
        if (!flushSucceeded(e)) stage.fail(e);
    }
    // Leaves before the pending entries below are touched, because no new channel is on its way.
    if (stage.error() != ERROR_ok) {
        logWithErrorText(m_scHandlerID, "Error creating channel: ", stage.error());
        return;
    }
    // The new channel's id is known only when the server announces it; until
    // then the password and the permissions wait under "the channel being
    // created".
    // A create the server refused leaves its entries behind; they must not
    // reach the next channel this client makes.
    if (passwordChanged)
        m_pendingChannelPasswords.insert(0, password);
    else
        m_pendingChannelPasswords.remove(0);
    // Assigned even when empty, which drops permissions left by an earlier create.
    // onNewChannelCreated uses and clears them once the server announces this client's channel.
    m_pendingChannelSettings = permissions;
}

void ServerView::onEditChannelRequest()
{
    onEditChannelRequest(nullptr);
}

// May run twice for one edit. If the description has to be fetched first, the first call notes the
// channel and sends the request, and the second, made from the description events, opens the
// dialog.
void ServerView::onEditChannelRequest(TreeItem* item)
{
    TreeItem* channel = channelTarget(item);
    if (channel == nullptr) return;
    const uint64 channelID = channel->getID();
    // The dialog shows the description, so it waits for it; the description
    // events call back here once it has arrived or was refused.
    const int descriptionState = channel->getDescriptionState();
    // State 0 means the description is up to date and 4 that the server refused it; both open the
    // dialog now. From 1, the request sets 3, handleUpdateChannel turns that into 0, and
    // onUpdateChannel calls back here, where the test now passes. Without letting 4 through, a
    // refused description would be requested over and over.
    if (descriptionState != 0 && descriptionState != 4) {
        // Noted before the request, as the answer handlers compare their channel with it to see
        // that an edit is waiting.
        m_editedChannelID = channelID;
        requestChannelDescription(channelID);
        return;
    }

    SvChannelDialogValues values;
    values.channelID = channelID;
    values.item = channel;
    values.editMode = true;
    values.name = channel->getName();
    // Shared by the text reads and the number loop: after the first failure the remaining reads
    // are skipped and a single check below covers them all.
    unsigned int e = ERROR_ok;
    auto readText = [&](int property, QString& out) {
        if (e != ERROR_ok) return;
        char* text = nullptr;
        e = vmxclient_getChannelVariableAsString(m_scHandlerID, channelID, property, &text);
        if (e == ERROR_ok) out = QString::fromUtf8(text != nullptr ? text : "");
        if (text != nullptr) vmxclient_freeMemory(text);
    };
    // Runs parallel to numberProperties, and the assignments below pick values by position, for
    // example numbers[7] for the client limit. A property added anywhere but at the end shifts
    // those positions, and the sizes and the loop bound must change with it.
    int numbers[12] = {};
    const int numberProperties[12] = {channel_codec,
                                      channel_codec_quality,
                                      channel_flag_permanent,
                                      channel_flag_semi_permanent,
                                      channel_flag_default,
                                      channel_flag_password,
                                      channel_flag_maxclients_unlimited,
                                      channel_maxclients,
                                      channel_flag_maxfamilyclients_inherited,
                                      channel_flag_maxfamilyclients_unlimited,
                                      channel_maxfamilyclients,
                                      channel_needed_talk_power};
    readText(channel_topic, values.topic);
    readText(channel_description, values.description);
    readText(channel_name_phonetic, values.phoneticName);
    for (int i = 0; i < 12 && e == ERROR_ok; ++i)
        e = vmxclient_getChannelVariableAsInt(m_scHandlerID, channelID, numberProperties[i], &numbers[i]);
    if (e != ERROR_ok) {
        // Losing the connection is an ordinary reason for a failed read and is not logged.
        if (e != ERROR_not_connected) svlog::warning(m_scHandlerID, QStringLiteral("Error editing channel: %1").arg(e));
        return;
    }
    values.codec = numbers[0];
    values.codecQuality = numbers[1];
    values.permanent = numbers[2] != 0;
    values.semiPermanent = numbers[3] != 0;
    values.isDefault = numbers[4] != 0;
    values.passwordSet = numbers[5] != 0;
    values.maxClientsUnlimited = numbers[6] != 0;
    values.maxClients = numbers[7];
    values.maxFamilyClientsInherited = numbers[8] != 0;
    values.maxFamilyClientsUnlimited = numbers[9] != 0;
    values.maxFamilyClients = numbers[10];
    values.neededTalkPower = numbers[11];

    // An open dialog comes to the front as it stands, and the values just read are dropped, so
    // what the user has typed into it is not overwritten.
    if (QWidget* open = svSeams().adminDialogs->openChannelDialog(m_scHandlerID, channelID)) {
        bringToFront(open);
        return;
    }
    SvChannelDialog* dialog = svSeams().adminDialogs->createChannelDialog(this, m_scHandlerID, values);
    if (dialog == nullptr) return;
    connect(dialog, &SvChannelDialog::createOrEditChannelDataEntered, this,
            &ServerView::onEditChannelDataFilledRequest);
    dialog->show();
}

// Unlike creation, an edit stages nearly every property whether or not it changed, so a value set
// back to its default reaches the server too. The password, the delete delay and the permissions
// are the conditional ones.
void ServerView::onEditChannelDataFilledRequest(
    uint64 channelID, const QString& name, const QString& topic, const QString& description, bool passwordChanged,
    const QString& password, bool permanent, bool semiPermanent, bool isDefault, uint64 order, bool orderByServer,
    int codec, int codecQuality, bool maxClientsUnlimited, int maxClients, bool maxFamilyClientsInherited,
    bool maxFamilyClientsUnlimited, int maxFamilyClients, int neededTalkPower, const QString& phoneticName,
    const QHash<QString, int>& permissions, bool unencrypted, int deleteDelay)
{
    // An edit stages the order in any case, so this flag has no say here.
    Q_UNUSED(orderByServer);
    if (isDefault) {
        permanent = true;
        semiPermanent = false;
        maxClientsUnlimited = true;
        maxFamilyClientsUnlimited = true;
    }
    // A failed read is logged and counts as flag not set. If both reads fail, the channel is taken
    // as already temporary and the question below is not asked.
    auto readFlag = [this, channelID](int property, const char* failure) {
        int value = 0;
        const unsigned int e = vmxclient_getChannelVariableAsInt(m_scHandlerID, channelID, property, &value);
        if (e == ERROR_ok) return value;
        if (e == ERROR_invalid_channelid)
            svlog::info(m_scHandlerID, "Error channel invalid id");
        else
            svlog::error(m_scHandlerID, failure);
        return 0;
    };
    const bool wasPermanent = readFlag(channel_flag_permanent, "Error getting channel perm status") != 0;
    const bool wasSemiPermanent = readFlag(channel_flag_semi_permanent, "Error getting channel semiperm status") != 0;
    TreeItem* item = m_pTreeModel->getChannelItem(channelID);
    if (item == nullptr) return;
    const bool temporary = !permanent && !semiPermanent;

    // Asked only when a permanent or semi-permanent channel without clients turns temporary, since
    // that change can make the server delete it.
    if ((wasPermanent || wasSemiPermanent) && temporary && !item->hasClients()) {
        int emptySecs = 0;
        const unsigned int e = vmxclient_getChannelEmptySecs(m_scHandlerID, channelID, &emptySecs);
        SvPromptRequest question;
        question.key = QStringLiteral("channelToTemporary");
        question.kind = SvPromptRequest::Question;
        question.title = tr("Question");
        // The time the channel has already been empty counts towards the delay. A delay of 60 with
        // 45 seconds empty leaves 15 to show; with 60 or more seconds empty, or when the time
        // cannot be read, the text announces the deletion without a delay.
        if (e != ERROR_ok || deleteDelay <= emptySecs) {
            question.text = tr("There are no clients in this channel.\nChanging it to temporary will delete it.\n"
                               "Do you want to change the channel to temporary?");
        } else {
            question.text = tr("There are no clients in this channel.\nChanging it to temporary will delete it "
                               "after %1.\nDo you want to change the channel to temporary?")
                                .arg(formatTimeSpan(static_cast<quint64>(deleteDelay - emptySecs)));
        }
        question.modality = Qt::WindowModal;
        // The box belongs to the main window: the tab may be closed meanwhile.
        QPointer<ServerView> self(this);
        if (!svSeams().prompts->ask(m_pMainWindow, question).accepted() || self.isNull()) return;
        // Events ran while the question was open: the channel may be gone.
        if (m_pTreeModel->getChannelItem(channelID) == nullptr) return;
    }

    ChannelStage stage(m_scHandlerID, channelID);
    stage.text(channel_name, name);
    stage.text(channel_topic, topic);
    stage.text(channel_description, description);
    if (!isDefault) {
        // The dialog is told only whether a password is set, not which, so an untouched field must
        // not be staged: it would replace the password with whatever the dialog holds.
        if (passwordChanged) {
            stage.text(channel_password, password);
            // Kept only once the library has taken the set, and under the channel's own id, as it
            // is already known here; creation has to use 0.
            if (stage.error() == ERROR_ok) m_pendingChannelPasswords.insert(channelID, password);
        }
    } else if (stage.error() == ERROR_ok && getChannelVariableAsInt(m_scHandlerID, channelID, channel_flag_password) != 0) {
        // Everyone may enter the default channel: its password goes.
        stage.text(channel_password, QString());
        if (stage.error() == ERROR_ok) m_pendingChannelPasswords.insert(channelID, QString());
    }
    stage.flag(channel_flag_permanent, permanent);
    stage.flag(channel_flag_semi_permanent, semiPermanent);
    stage.flag(channel_flag_default, isDefault);
    stage.id(channel_order, order);
    stage.number(channel_codec, codec);
    stage.number(channel_codec_quality, codecQuality);
    stage.flag(channel_flag_maxclients_unlimited, maxClientsUnlimited);
    // -1 goes out in place of a limit when there is none, so a number left over in the dialog is
    // not sent along with the unlimited flag.
    stage.number(channel_maxclients, maxClientsUnlimited ? -1 : maxClients);
    stage.flag(channel_flag_maxfamilyclients_inherited, maxFamilyClientsInherited);
    stage.flag(channel_flag_maxfamilyclients_unlimited, maxFamilyClientsUnlimited);
    // The limit counts only when it is neither unlimited nor inherited: 8 with both flags off
    // stages 8, and 8 with either flag on stages -1.
    stage.number(channel_maxfamilyclients,
                 !maxFamilyClientsUnlimited && !maxFamilyClientsInherited ? maxFamilyClients : -1);
    stage.number(channel_needed_talk_power, neededTalkPower);
    stage.text(channel_name_phonetic, phoneticName);
    stage.flag(channel_codec_is_unencrypted, unencrypted);
    // Left out for permanent and semi-permanent channels, where the delay has no use.
    if (temporary) stage.number(channel_delete_delay, deleteDelay);
    if (stage.error() == ERROR_ok) {
        const unsigned int e = vmxclient_flushChannelUpdates(m_scHandlerID, channelID, nullptr);
        if (flushSucceeded(e)) {
            // Permissions are no channel variables and need a request of their own, sent only
            // after the flush has gone through.
            if (!permissions.isEmpty()) applyChannelPermissions(channelID, permissions);
            if (m_pTreeView != nullptr && m_pTreeView->selectionModel() != nullptr)
                m_pTreeView->selectionModel()->clearSelection();
            return;
        }
        stage.fail(e);
    }
    // Reached by a refused set as well as by a failed flush. In both cases the permissions are not
    // sent and the selection stays.
    logWithErrorText(m_scHandlerID, "Error editing channel: ", stage.error());
}

// Turns permission names into ids and sends them in one request; used after an edit and, through
// applyPendingChannelPermissions, for a channel just created.
void ServerView::applyChannelPermissions(uint64 channelID, const QHash<QString, int>& permissions)
{
    if (permissions.isEmpty()) return;
    std::vector<unsigned int> ids;
    std::vector<int> values;
    ids.reserve(permissions.size());
    values.reserve(permissions.size());
    for (auto it = permissions.constBegin(); it != permissions.constEnd(); ++it) {
        unsigned int id = 0;
        // An unknown name is sent as id 0 and not skipped. ids and values are parallel arrays
        // sharing one count, so an entry must go into both or into neither.
        if (m_pPermissionsManager == nullptr || !m_pPermissionsManager->permissionIDByName(it.key(), &id)) id = 0;
        ids.push_back(id);
        values.push_back(it.value());
    }
    const QString code = m_pErrorCallbackList->add(
        [this, channelID](const ECBData& data) { onChannelPermissionsAppliedAnswer(data, channelID); }, true, this);
    const unsigned int e = vmxclient_requestChannelAddPerm(m_scHandlerID, channelID, ids.data(), values.data(),
                                                           static_cast<int>(ids.size()), code.toUtf8().constData());
    if (e != ERROR_ok) svlog::error(m_scHandlerID, "Failed to set channel permissions after create/edit");
}

void ServerView::onChannelPermissionsAppliedAnswer(const ECBData& data, uint64 channelID)
{
    // The dialog may have been closed before the answer came. If it is still open it gets success
    // as well as failure.
    if (QWidget* dialog = svSeams().adminDialogs->openChannelDialog(m_scHandlerID, channelID))
        svSeams().adminDialogs->channelPermissionsApplied(dialog, data.error);
}

// order is the id of the channel to sit directly below, or 0 for the first place, the way
// onUpdateChannelEdited reads it back.
void ServerView::onSetChannelOrder(uint64 channelID, uint64 order)
{
    unsigned int e = vmxclient_setChannelVariableAsUInt64(m_scHandlerID, channelID, channel_order, order);
    // The set only stages the value; without the flush the server would not hear of it.
    if (e == ERROR_ok) e = vmxclient_flushChannelUpdates(m_scHandlerID, channelID, nullptr);
    if (!flushSucceeded(e)) svlog::error(m_scHandlerID, QStringLiteral("Error setting channel order: %1").arg(e));
}

// Sends the request and leaves the tree alone. The item moves when the server's event reaches
// onChannelMove, so a refused move needs nothing undone here.
void ServerView::onMoveChannelRequest(uint64 channelID, uint64 newParentID, uint64 order)
{
    if (vmxclient_requestChannelMove(m_scHandlerID, channelID, newParentID, order, nullptr) != ERROR_ok)
        svlog::warning(m_scHandlerID, "Error moving channel");
}
