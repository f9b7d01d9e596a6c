// Deleting a channel: the default channel is refused, the channel's files
// are looked for so the question can warn about them, Shift deletes without
// asking, and a channel the server finds not empty is asked about again and
// deleted with force.

#include "serverview.h"

#include <QPointer>
#include <QTimer>

#include "errorcallbacklist.h"
#include "seams/svfilepeek.h"
#include "serverviewsupport.h"
#include "serverviewtreesupport.h"
#include "treeitem.h"
#include "treemodel.h"

namespace {
// A refused delete is asked about again once the answer has been handled.
constexpr int kForcedDeleteRetryDelayMs = 100;
}  // namespace

// With no item given, channelTarget falls back to the tree's selection, and nothing happens when
// that is not a channel.
void ServerView::onDeleteChannelRequest()
{
    onDeleteChannelRequest(nullptr, false, false);
}

void ServerView::onDeleteChannelRequest(TreeItem* item)
{
    onDeleteChannelRequest(item, false, false);
}

void ServerView::onDeleteChannelRequest(TreeItem* item, bool withoutConfirmation)
{
    onDeleteChannelRequest(item, withoutConfirmation, false);
}

// The other overloads and the delayed retry all end here. force does not skip the question: it
// makes the question speak of clients and sends the delete with the force flag set.
// withoutConfirmation skips both the file peek and the question.
void ServerView::onDeleteChannelRequest(TreeItem* item, bool withoutConfirmation, bool force)
{
    TreeItem* channel = channelTarget(item);
    if (channel == nullptr) return;
    // Checked before the branch for Shift, so the default channel is refused there as well.
    if (channel->isDefault()) {
        SvPromptRequest info;
        info.key = QStringLiteral("deleteDefaultChannel");
        info.kind = SvPromptRequest::Information;
        info.title = tr("Information");
        info.text = tr("The default channel cannot be deleted.");
        info.modality = Qt::WindowModal;
        svSeams().prompts->ask(nullptr, info);
        return;
    }
    const uint64 channelID = channel->getID();
    // A snapshot, which can be outdated when the delete goes out. If the channel was empty here
    // and a client enters while the question is open, the delete is sent without force, the server
    // refuses it and onDeleteChannelAnswer starts a second round.
    const bool withClients = force || channel->containsClients();
    QList<uint64> channels{channelID};
    // Clients are children of a channel too, so they are filtered out by type. Channel 5 with
    // subchannels 8 and 9 gives 5, 8, 9, and a size above 1 then means there are subchannels.
    for (const TreeItem* child : channel->children())
        if (child->getType() == Channel) channels.append(child->getID());

    if (!m_pFolderPeeker.isNull() || withoutConfirmation) {
        // One peek at a time: a confirmed delete waits for none and is
        // dropped, Shift+Delete goes out at once.
        if (withoutConfirmation) deleteChannel(channelID, withClients);
        return;
    }
    SvFilePeek* peek = svSeams().fileBrowser->makeFilePeek(this, m_scHandlerID);
    if (peek == nullptr) return;
    m_pFolderPeeker = peek;
    // The peek carries what the question needs later, so these fields and the connection must be
    // in place before start().
    peek->force = withClients;
    peek->hasClients = withClients;
    peek->hasSubChannels = channels.size() > 1;
    peek->channelID = channelID;
    connect(peek, &SvFilePeek::ready, this, &ServerView::onPeekFileListReady);
    peek->start(channels, QStringLiteral("/"), 0);
}

void ServerView::onPeekFileListReady()
{
    auto* peek = qobject_cast<SvFilePeek*>(m_pFolderPeeker.data());
    if (peek == nullptr) return;
    const int fileCount = peek->fileCount();
    const bool hasClients = peek->hasClients;
    const bool hasSubChannels = peek->hasSubChannels;
    const bool force = peek->force;
    const uint64 channelID = peek->channelID;
    // Everything needed was copied out of the peek above. From here on a new delete request can
    // start its own peek.
    m_pFolderPeeker = nullptr;
    // The tab may be closed while the question runs, deleting this view.
    QPointer<ServerView> self(this);
    const bool confirmed = confirmDeleteChannel(fileCount, hasClients, hasSubChannels);
    if (self.isNull() || !confirmed || channelID == 0) return;
    // The question may have outlived the connection.
    if (m_connectStatus != STATUS_CONNECTION_ESTABLISHED) return;
    deleteChannel(channelID, force);
}

// fileCount above 0 warns of files, -1 says there could be some, and 0 adds no note.
bool ServerView::confirmDeleteChannel(int fileCount, bool hasClients, bool hasSubChannels)
{
    QString text;
    if (fileCount > 0)
        text = tr("<strong>Note: This channel contains files.</strong><br><br>");
    else if (fileCount == -1)
        text = tr("<strong>Note: This channel could contain files.</strong><br><br>");
    // Clients take precedence: a channel with both clients and subchannels gets the text about
    // kicking clients.
    if (hasClients)
        text += tr("There are clients inside this channel.<br>Really delete this channel and kick all clients out of it?");
    else if (hasSubChannels)
        text += tr("This channel has subchannels.<br>Really delete this channel including all subchannels?");
    else
        text += tr("Do you really want to delete this channel?");
    SvPromptRequest question;
    question.key = QStringLiteral("confirmDeleteChannel");
    question.kind = SvPromptRequest::Question;
    question.title = tr("Confirmation");
    question.text = text;
    question.modality = Qt::WindowModal;
    return svSeams().prompts->ask(m_pMainWindow, question).accepted();
}

void ServerView::deleteChannel(uint64 channelID, bool force)
{
    // The lambda takes the id and not the tree item, since the item can be gone by the time the
    // answer arrives.
    const QString code = m_pErrorCallbackList->add(
        [this, channelID](const ECBData& data) { onDeleteChannelAnswer(data, channelID); }, false, this);
    if (vmxclient_requestChannelDelete(m_scHandlerID, channelID, force ? 1 : 0, code.toUtf8().constData()) !=
        ERROR_ok)
        svlog::error(m_scHandlerID, "Error deleting channel");
}

void ServerView::onDeleteChannelAnswer(const ECBData& data, uint64 channelID)
{
    // Any other error keeps its message and so still reaches the general error report.
    if (data.error != ERROR_channel_not_empty) return;
    m_delayedDeleteChannelID = channelID;
    QTimer::singleShot(kForcedDeleteRetryDelayMs, this, &ServerView::onDelayedDeleteChannelRequest);
    data.errorMessage.clear();
}

// Runs after the retry delay, so the item is looked up afresh and a channel that has gone ends the
// matter. The user is asked again even if the first delete was made with Shift, this time with the
// text about clients, and a yes sends the delete with force.
void ServerView::onDelayedDeleteChannelRequest()
{
    const uint64 channelID = m_delayedDeleteChannelID;
    m_delayedDeleteChannelID = 0;
    if (channelID == 0) return;
    if (TreeItem* item = m_pTreeModel->getChannelItem(channelID)) onDeleteChannelRequest(item, false, true);
}
