// The server's answers to the view's moderation and administration
// requests that decide something themselves: group ticks taken back,
// priority speaker undone, and the codes that get their own line or box
// instead of the general error report (clearing the message silences it).

#include "serverview.h"

#include <QAction>

#include "ecbdata.h"
#include "serverviewsupport.h"
#include "serverviewtreesupport.h"

namespace {
// The priority speaker entry of the context actions.
constexpr int kPrioritySpeakerActionKey = 0x0307003E;
}  // namespace

QAction* ServerView::prioritySpeakerAction() const { return m_actionsByCode.value(kPrioritySpeakerActionKey, nullptr); }

void ServerView::onAddToServerGroupAnswer(const ECBData& data, uint64, const QPointer<QAction>& action)
{
    if (data.error != ERROR_ok && !action.isNull()) action->setChecked(false);
}

void ServerView::onRemoveFromServerGroupAnswer(const ECBData& data, uint64, const QPointer<QAction>& action)
{
    if (data.error != ERROR_ok && !action.isNull()) action->setChecked(true);
}

void ServerView::onServerQueryLoginAnswer(const ECBData& data)
{
    if (data.error != ERROR_database_invalid_constraint) return;
    SvPromptRequest box;
    box.key = QStringLiteral("serverQueryLoginUsed");
    box.kind = SvPromptRequest::Error;
    box.text = tr("This ServerQuery login name is already used.");
    box.look = SvPromptRequest::MessageDialog;
    svSeams().prompts->show(m_pMainWindow, box);
    data.errorMessage.clear();
}

void ServerView::onTempPasswordAnswer(const ECBData& data)
{
    if (data.error == ERROR_ok) emit refreshServerTempPasswordList();
}

void ServerView::onPrioritySpeakerAnswer(const ECBData& data, bool on)
{
    if (data.error == ERROR_ok) return;
    if (QAction* action = prioritySpeakerAction()) action->setChecked(!on);
    if (!on && data.error == ERROR_invalid_permission_id) {
        // Granted through a group or another permission kind.
        data.errorMessage.clear();
        printMessage(tr("Failed to remove priority speaker. Probably it was not set as channel client permission. "
                        "Check other permissions types manually in the permissions window."),
                     TextMessageType_ServerError);
    }
}

void ServerView::onComplaintAnswer(const ECBData& data)
{
    if (data.error == ERROR_ok) {
        printMessage(tr("Complaint sent."), TextMessageType_ServerEdited);
    } else if (data.error == ERROR_database_duplicate_entry) {
        data.errorMessage.clear();
        printMessage(tr("Cannot add multiple complaints about the same client."), TextMessageType_ServerError);
    }
}
