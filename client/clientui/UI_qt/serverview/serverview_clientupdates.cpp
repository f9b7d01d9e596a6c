// Client updates and talk status: a client's variables changed, a client
// started or stopped talking, push-to-talk forced or released by the own
// permissions, and server-query clients shown or hidden.

#include "serverview.h"

#include "foundation/bbcodetext.h"
#include "foundation/clienthelpers.h"
#include "serverviewsupport.h"
#include "serverviewtreesupport.h"
#include "foundation/textformat.h"
#include "treeitem.h"
#include "treemodel.h"
#include "treeseams.h"
#include "treeview.h"
#include "foundation/uilog.h"

// Works by difference: each value read from the client library is compared with what the tree item
// still holds, and a message or sound follows only when the two disagree. The item is therefore
// the record of the last known state, and each comparison has to run before its setter. A client
// without a tree item is tolerated: its variables are queried, nothing is compared, and plugins
// still get the event. The rest of the update, such as name, avatar and sorting, happens in
// updateClient().
void ServerView::onUpdateClient(anyID clientID, anyID invokerID, const QString& invokerName,
                                const QString& invokerUniqueIdentifier)
{
    TreeItem* item = m_pTreeModel->getClientItem(clientID);
    const QString nickname = getClientVariableAsQString(m_scHandlerID, clientID, client_nickname);
    // Without a nickname the whole update is dropped, including the plugin event at the end.
    if (nickname.isEmpty()) return;
    const bool own = clientID == m_clientID;
    // These two codes just mean that the connection or the client is gone by the time of the
    // query, so they are not logged; any other error is.
    const auto quiet = [](unsigned int e) { return e == ERROR_not_connected || e == ERROR_invalid_clientid; };
    SvNotifications& notes = *svSeams().notifications;
    const QString pack = getSoundPackName();

    bool talkPowerChanged = false;
    int talkPower = 0;
    if (const unsigned int e = vmxclient_getClientVariableAsInt(m_scHandlerID, clientID, client_talk_power, &talkPower);
        e == ERROR_ok) {
        // The item takes the new value here, so updateClient() could no longer detect the change
        // by comparing. The flag carries that knowledge to it, because a new talk power calls for
        // re-sorting the item.
        if (item != nullptr && item->getTalkPower() != talkPower) {
            item->setTalkPower(talkPower);
            talkPowerChanged = true;
        }
    } else if (!quiet(e)) {
        svlog::error(m_scHandlerID, QStringLiteral("Error querying talk power in client update: %1").arg(e));
    }

    bool talkerChanged = false;
    int talker = 0;
    if (const unsigned int e = vmxclient_getClientVariableAsInt(m_scHandlerID, clientID, client_is_talker, &talker);
        e == ERROR_ok) {
        if (item != nullptr) {
            // Must be evaluated before setTalker() below. Example: the item holds false and the
            // library reports 1, so the flag is true, the own user reads "Talk power granted" and
            // the item becomes true. A second update with the same 1 compares equal and stays
            // silent.
            talkerChanged = (talker != 0) != item->isTalker();
            if (own && talkerChanged) {
                const int id = talker != 0 ? YOU_WERE_GRANTED_TALK_POWER : YOU_WERE_REVOKED_TALK_POWER;
                QString line;
                // An invoker ID of 0 means there is no client to link to, so the sentence without
                // a name is used.
                if (invokerID == 0) {
                    line = talker != 0 ? tr("Talk power granted") : tr("Talk power revoked");
                } else {
                    const QString link = clientLinkBBCode(invokerID, invokerName, invokerUniqueIdentifier, true, false);
                    line = talker != 0 ? tr("Talk power granted by %1").arg(link)
                                       : tr("Talk power revoked by %1").arg(link);
                }
                printNotificationMessage(line, id,
                                         talker != 0 ? TextMessageType_TalkPowerAssigned
                                                     : TextMessageType_TalkPowerRevoked,
                                         clientID,
                                         getClientVariableAsQString(m_scHandlerID, clientID, client_unique_identifier));
                notes.playNotification(m_scHandlerID, pack, id, 0, QString(), clientID, nickname);
            }
            if (talkerChanged) item->setTalker(talker != 0);
        }
    } else if (!quiet(e)) {
        svlog::error(m_scHandlerID, QStringLiteral("Error querying is talker status in client update: %1").arg(e));
    }

    uint64 channel = 0;
    // After a failed query the channel is 0, and the comparisons with the own current channel
    // below work with that value.
    if (vmxclient_getChannelOfClient(m_scHandlerID, clientID, &channel) != ERROR_ok) channel = 0;
    const QString uid = item != nullptr ? item->getUniqueIdentifier()
                                        : getClientVariableAsQString(m_scHandlerID, clientID, client_unique_identifier);

    // 64 bits wide: read as an int, a request of a multiple of 2^32 showed none.
    uint64 request = 0;
    if (const unsigned int e = vmxclient_getClientVariableAsUInt64(m_scHandlerID, clientID, client_talk_request, &request);
        e == ERROR_ok) {
        if (item != nullptr && (request != 0) != item->isTalkRequest()) {
            item->setTalkRequest(request != 0);
            // The item's flag follows every change, but the user is told only about someone else's
            // request in the own channel, and only with the permission to act on it. A request
            // stored while the user was elsewhere is not announced by later updates, since the
            // flag already matches by then.
            if (request != 0 && !own && channel == m_currentChannelID && hasTalkerPermission()) {
                notes.playNotification(m_scHandlerID, pack, CLIENT_REQUESTED_TALK_POWER, 0, QString(), clientID,
                                       nickname);
                printNotificationMessage(tr("%1 requested talk power").arg(getClientLink(clientID, uid, nickname)),
                                         CLIENT_REQUESTED_TALK_POWER, TextMessageType_TalkPowerRequested, clientID,
                                         uid);
            }
        }
    } else if (!quiet(e)) {
        svlog::error(m_scHandlerID, QStringLiteral("Error querying talk request in client update: %1").arg(e));
    }

    // The own unread offline-message count may have grown (an open inbox
    // refreshes).
    if (own) updateUnreadOfflineMessages(0);

    // The server confirmed the own recording flag the recorder asked for:
    // the file is opened, or completed; other clients in the own channel are
    // announced.
    int recording = 0;
    if (own && vmxclient_getClientVariableAsInt(m_scHandlerID, clientID, client_is_recording, &recording) == ERROR_ok) {
        // This runs on every update of the own client, so the recording flag alone is not enough
        // to act on. Only a start or stop that is still pending makes the flag open or complete
        // the file; an unrelated update during a recording passes through both branches without
        // effect.
        if (recording != 0 && notes.isRecordingStartPending(m_scHandlerID)) {
            if (notes.isRecording(m_scHandlerID))
                uilog::assertion(QStringLiteral("!Recorder::getInstance()->isRecording(m_scHandlerID)"));
            QString error;
            if (notes.startRecording(m_scHandlerID, &error))
                printMessage(tr("Started recording"), TextMessageType_Normal);
            else
                printMessage(escapeHtml(error), TextMessageType_Normal);
            // Runs whether the start succeeded or failed, so the window's actions are brought up
            // to date in both cases.
            svSeams().mainWindow->updateAllActions();
        } else if (recording == 0 && notes.isRecordingStopPending(m_scHandlerID)) {
            if (!notes.isRecording(m_scHandlerID))
                uilog::assertion(QStringLiteral("Recorder::getInstance()->isRecording(m_scHandlerID)"));
            notes.stopRecording(m_scHandlerID);
            printMessage(tr("Stopped recording"), TextMessageType_Normal);
            svSeams().mainWindow->updateAllActions();
        }
    }
    // The announced flag is touched only while the client shares the own channel. If someone
    // starts recording elsewhere, the flag stays false here, and the first update that finds both
    // in one channel announces it. Comparing against the flag also keeps repeated updates from
    // announcing the same recording twice.
    if (!own && vmxclient_getClientVariableAsInt(m_scHandlerID, clientID, client_is_recording, &recording) == ERROR_ok &&
        channel == m_currentChannelID && item != nullptr && item->isRecordingAnnounced() != (recording != 0)) {
        item->setRecordingAnnounced(recording != 0);
        const int id = recording != 0 ? CLIENT_RECORDING_START : CLIENT_RECORDING_STOP;
        notes.playNotification(m_scHandlerID, pack, id, 0, QString(), clientID, nickname);
        const QString link = getClientLink(clientID, uid, nickname);
        printNotificationMessage(recording != 0 ? tr("%1 started recording").arg(link)
                                                : tr("%1 stopped recording").arg(link),
                                 id, TextMessageType_Normal, clientID, uid);
    }

    if (own && item != nullptr) {
        const QString description = getClientVariableAsQString(m_scHandlerID, clientID, client_description);
        if (description != item->getDescription()) {
            // The description is free text typed by users, so it is escaped before it goes into a
            // formatted message. The comparison above and the stored value use the raw text.
            const QString escaped = escapeHtml(description);
            QString line;
            if (invokerID == 0) {
                line = description.isEmpty() ? tr("Your description has been removed.")
                                              : tr("Your description has been changed to \"%1\".").arg(escaped);
            } else {
                const QString link = clientLinkBBCode(invokerID, invokerName, invokerUniqueIdentifier, true, false);
                // Passing both values to a single arg() call replaces %1 and %2 in one pass. With
                // chained calls, a description that itself contains "%2" would have the link
                // inserted into it.
                line = description.isEmpty() ? tr("Your description has been removed by %1.").arg(link)
                                             : tr("Your description has been changed to \"%1\" by %2.").arg(escaped, link);
            }
            printMessage(line, TextMessageType_Normal);
            item->setDescription(description);
        }
    }
    if (own) svSeams().mainWindow->updateSelfActionIcons(m_scHandlerID);
    // The item may be null here; updateClient() then looks it up once more and returns if there is
    // still none.
    updateClient(clientID, nickname, talkerChanged, talkPowerChanged, item);
    // Plugins are called last, so the tree item already carries the new values when their handlers
    // run.
    forwardToPlugins<PluginExport_onUpdateClientEvent>(m_scHandlerID, clientID, invokerID, invokerName,
                                                       invokerUniqueIdentifier);
}

// Applies the part of an update that concerns name, flags, avatar and position in the tree. The
// two change flags must come from the caller, which has already written the new talk values into
// the item. A null item is looked up by ID, and a client that is not in the tree is ignored
// without a log entry.
void ServerView::updateClient(anyID clientID, const QString& newName, bool isTalkerChanged, bool talkPowerChanged,
                              TreeItem* item)
{
    if (item == nullptr) item = m_pTreeModel->getClientItem(clientID);
    if (item == nullptr) return;
    if (item->getType() != Client) {
        svlog::info(m_scHandlerID, "updateClient(): invalid clientID");
        return;
    }
    const bool own = clientID == m_clientID;
    SvNotifications& notes = *svSeams().notifications;
    const QString pack = getSoundPackName();

    int commander = 0;
    // A failed read counts as "not a commander" and can clear the flag. The priority speaker query
    // further down differs: there a failed read leaves the item as it is.
    if (vmxclient_getClientVariableAsInt(m_scHandlerID, clientID, client_is_channel_commander, &commander) != ERROR_ok)
        commander = 0;
    if ((commander != 0) != item->isChannelCommander()) {
        item->setChannelCommander(commander != 0);
        emit clientChannelCommanderChanged(m_scHandlerID, clientID, commander != 0);
        notes.onChannelCommanderChanged(m_scHandlerID, clientID, commander != 0);
    }

    const QString oldName = item->getName();
    // An empty old name means the item has not been named yet, so filling it in for the first time
    // is not reported as a rename. The old name has to be read before setName() below overwrites
    // it.
    const bool renamed = !oldName.isEmpty() && oldName != newName;
    if (renamed && own) {
        const QString line = tr("You are now known as \"%1\"").arg(markTextDirection(escapeHtml(newName), 0));
        printNotificationMessage(line, CLIENT_RENAMED_BY_YOU, TextMessageType_ClientSwitched, 0, QString());
        notes.playNotification(m_scHandlerID, pack, CLIENT_RENAMED_BY_YOU, 0, QString(), clientID, newName);
        // The bookmark follows the new name only if this connection has a bookmark and the setting
        // is on; it defaults to off.
        if (!m_connectInfo.bookmarkUuid.isNull() &&
            svsettings::boolValue(QStringLiteral("Application"), QStringLiteral("UpdateNickInBookmark"), false))
            svSeams().bookmarks->setNickname(m_connectInfo.bookmarkUuid.toString(), newName);
        emit nicknameChanged(this);
    } else if (renamed) {
        // The link is built with the old name because the sentence introduces the new one
        // separately: "Ann is now known as Bob". The sound notification also gets the old name,
        // while the own rename above passes the new one.
        const QString link = clientLinkBBCode(
            clientID, oldName, getClientVariableAsQString(m_scHandlerID, clientID, client_unique_identifier), true,
            false);
        const QString line = tr("%1 is now known as %2").arg(link, markTextDirection(escapeHtml(newName), 1));
        printNotificationMessage(line, CLIENT_RENAMED_BY_OTHER, TextMessageType_ClientSwitched, 0, QString());
        notes.playNotification(m_scHandlerID, pack, CLIENT_RENAMED_BY_OTHER, 0, QString(), clientID, oldName);
        emit clientNicknameChanged(m_scHandlerID, item->getUniqueIdentifier(), newName);
    }
    if (renamed) emit treeColumnWidthReset();
    item->setName(newName);

    const QString avatar = getClientVariableAsQString(m_scHandlerID, clientID, client_flag_avatar);
    if (avatar != item->getAvatar()) {
        item->setAvatar(avatar);
        // A changed but non-empty avatar value is only stored. The avatar is deleted only when the
        // value became empty and this connection already has an avatar manager.
        if (avatar.isEmpty() && svSeams().toolWindows->hasAvatarManager(m_scHandlerID)) {
            svSeams().toolWindows->deleteAvatar(m_scHandlerID, clientID);
            if (own) printMessage(tr("Your avatar was deleted."), TextMessageType_ServerEdited);
        }
    }

    int priority = 0;
    if (vmxclient_getClientVariableAsInt(m_scHandlerID, clientID, client_is_priority_speaker, &priority) == ERROR_ok &&
        (priority != 0) != item->isPrioritySpeaker()) {
        // The plugin event needs the ID of the parent item; without a parent the assertion is
        // reported and 0 is passed instead.
        TreeItem* holder = item->getParent();
        if (holder == nullptr) uilog::assertion(QStringLiteral("client->getParent()"));
        item->setPrioritySpeaker(priority != 0);
        forwardToPlugins<PluginExport_onClientPrioritySpeakerChangedEvent>(
            m_scHandlerID, clientID, holder != nullptr ? holder->getID() : uint64{0}, priority);
    }
    m_pTreeModel->refreshClient(item);
    svSeams().chat->renameTab(newName, ChatTabSpecifier{m_scHandlerID, TextMessageTarget_CLIENT, clientID, {}, {}});

    QString spoken;
    // A phonetic name set on the contact wins over the one the client publishes. If both are
    // empty, the empty text is handed on.
    if (FriendFoeListItem* contact = treeseams::contacts().contactOf(item->getContactEntry()))
        spoken = treeseams::contacts().info(contact).phoneticNickname;
    if (spoken.isEmpty()) spoken = getClientVariableAsQString(m_scHandlerID, clientID, client_nickname_phonetic);
    notes.setClientSpeechName(m_scHandlerID, clientID, spoken);

    if (m_pTreeView != nullptr) {
        const QModelIndex current = m_pTreeView->currentIndex();
        if (current.isValid()) {
            TreeItem* shown = static_cast<TreeItem*>((current).internalPointer());
            // The type is checked along with the ID because channels and clients are numbered
            // separately: with channel 5 selected, an update of client 5 must not trigger a client
            // info request.
            if (shown != nullptr && shown->getType() == Client && shown->getID() == clientID)
                onClientInfoUpdateRequest(clientID);
        }
    }
    // Only these three changes lead to re-sorting, so other updates leave the row order and the
    // selection alone.
    if (renamed || isTalkerChanged || talkPowerChanged) {
        // The info request above may have run events: find the item again.
        item = m_pTreeModel->getClientItem(clientID);
        if (item != nullptr) {
            TreeItem* currentItem = nullptr;
            if (m_pTreeView != nullptr && m_pTreeView->currentIndex().isValid())
                currentItem = static_cast<TreeItem*>((m_pTreeView->currentIndex()).internalPointer());
            // The selection is remembered as ID and type rather than as an index, since moving
            // rows can make an index point elsewhere. After the re-sort the item is looked up
            // again, through the client or the channel lookup depending on the type, and made
            // current.
            const uint64 currentID = currentItem != nullptr ? currentItem->getID() : 0;
            const ItemType currentType = currentItem != nullptr ? currentItem->getType() : Channel;
            m_pTreeModel->resortItem(item, item->getParent());
            if (currentItem != nullptr && m_pTreeView != nullptr) {
                TreeItem* again = currentType == Client ? m_pTreeModel->getClientItem(static_cast<anyID>(currentID))
                                                        : m_pTreeModel->getChannelItem(currentID);
                if (again != nullptr) m_pTreeView->setCurrentIndex(m_pTreeModel->indexOf(again));
            }
        }
    }
    // The own client's away, mute and hardware flags may have changed: the
    // window's toggles follow (after an away hotkey "Away" stayed unchecked
    // and its next click set every tab away).
    if (own) svSeams().mainWindow->activeServerChanged(m_scHandlerID);
}

// Handles status 1 as talking, 0 as stopped and 2 as the case that leads to the muted warning for
// the own client. Tree flags are updated first, then the own client's volume and warning or the
// whisper handling, then the mic click, and plugins come last.
void ServerView::onTalkStatusChange(int status, int isReceivedWhisper, anyID clientID)
{
    TreeItem* item = m_pTreeModel->getClientItem(clientID);
    const bool own = clientID == m_clientID;
    // Only the own client's status decides the muted warning: another
    // client's talking must not end it.
    if (own) m_talkState = static_cast<quint32>(status);
    bool wasTalking = false;
    if (item != nullptr) {
        // Read before setTalking() changes it; the click for the end of talking depends on the
        // earlier state.
        wasTalking = item->isTalking();
        // A received whisper sets the whispering flag and leaves the talking flag alone, so the
        // tree can tell the two apart. For the own client a status marked as whisper changes
        // neither flag.
        if (isReceivedWhisper == 0)
            item->setTalking(status == 1);
        else if (!own)
            item->setWhispering(status == 1);
        m_pTreeModel->refreshClient(item);
    }
    if (own) {
        m_ownTalking = status == 1;
        svSeams().mainWindow->updateSelfActionIcons(m_scHandlerID);
        // A running timer is not restarted, so repeated reports do not postpone the warning. With
        // status 2 at 0 ms and again at 600 ms, the timeout still comes at about 1000 ms.
        if (status == 2 && svSeams().options->warnWhenMuted() && !mutedWarningTimer().isActive())
            mutedWarningTimer().start(1000);
        if (m_echoReduction && status == 1) {
            // Lowers the playback volume while the own client talks. With a modifier of -3 and a
            // reduction of 12, "-15" is set, and "-3" is restored once talking stops. The stored
            // modifier itself is not changed, so repeated lowering does not add up.
            svSeams().soundSetup->setPlaybackConfigValue(
                m_scHandlerID, "volume_modifier", QString::number(m_volumeModifier - m_echoReductionDb, 'g', 6).toUtf8());
            // The restoring branch tests this flag and not the echo reduction option, so the
            // volume also comes back if the option is switched off while talking.
            m_volumeLowered = true;
        } else if (status == 0 && m_volumeLowered) {
            svSeams().soundSetup->setPlaybackConfigValue(m_scHandlerID, "volume_modifier",
                                                         QString::number(m_volumeModifier, 'g', 6).toUtf8());
            m_volumeLowered = false;
        }
    } else if (isReceivedWhisper != 0) {
        svSeams().whisper->onClientWhispering(m_scHandlerID, clientID, status, item);
    }
    const bool wanted = own ? m_micClicksOnOwn : m_micClicksOnOthers;
    // The "on" click follows each status 1, but the "off" click also requires that the item was
    // marked as talking. A second status 0 in a row therefore makes no sound, nor does a client
    // without a tree item.
    if (status == 1 && wanted)
        playMicClick(m_scHandlerID, own, true);
    else if (status == 0 && wasTalking && wanted)
        playMicClick(m_scHandlerID, own, false);
    forwardToPlugins<PluginExport_onTalkStatusChangeEvent>(m_scHandlerID, status, isReceivedWhisper, clientID);
}

void ServerView::playMicClick(uint64 scHandlerID, bool own, bool on)
{
    const int id = own ? (on ? SPECIAL_MIC_CLICK_SELF_ON : SPECIAL_MIC_CLICK_SELF_OFF)
                       : (on ? SPECIAL_MIC_CLICK_OTHER_ON : SPECIAL_MIC_CLICK_OTHER_OFF);
    SvNotifications& notes = *svSeams().notifications;
    // A sound that cannot be played is only logged, together with the wave file chosen for it;
    // talk status handling goes on.
    if (!notes.playNotification(scHandlerID, getSoundPackName(), id))
        svlog::info(scHandlerID, QStringLiteral("Error playing mic click on: %1").arg(notes.getWaveFile(getSoundPackName(), id)));
}

// Brings the tree in line with the current query-client settings in two passes: first it adds
// visible query clients that are not shown yet, then it removes shown ones that should no longer
// be there. It can be called repeatedly, because both passes check what the tree holds.
void ServerView::refreshServerQueryClients()
{
    if (m_showQueryClients && m_queryClientViewPower > 0) {
        anyID* clients = nullptr;
        const unsigned int e = vmxclient_getClientList(m_scHandlerID, &clients);
        // Losing the connection is not worth a log entry. This return and the one for other errors
        // also skip the hiding pass, so the tree stays as it was.
        if (e == ERROR_not_connected) return;
        if (e != ERROR_ok) {
            svlog::error(m_scHandlerID, QStringLiteral("Error getting client list: %1").arg(e));
            return;
        }
        // The list ends with a client ID of 0.
        for (anyID* c = clients; c != nullptr && *c != 0; ++c) {
            int type = 0;
            uint64 channel = 0;
            int talkPower = 0;
            // Type 1 marks a server-query client; ordinary clients are left to the normal enter
            // events.
            if (vmxclient_getClientVariableAsInt(m_scHandlerID, *c, client_type, &type) != ERROR_ok || type != 1)
                continue;
            // Skipping clients that already have an item prevents a second row for the same
            // client.
            if (!isServerQueryClientVisible(*c) || m_pTreeModel->getClientItem(*c) != nullptr) continue;
            if (vmxclient_getChannelOfClient(m_scHandlerID, *c, &channel) != ERROR_ok) continue;
            if (vmxclient_getClientVariableAsInt(m_scHandlerID, *c, client_talk_power, &talkPower) != ERROR_ok)
                continue;
            clientEnterView(*c, channel, ENTER_VISIBILITY,
                            getClientVariableAsQString(m_scHandlerID, *c, client_nickname), 1,
                            getClientVariableAsQString(m_scHandlerID, *c, client_unique_identifier), talkPower);
        }
        // The client library allocated the list, so it must be released through the library's own
        // function.
        vmxclient_freeMemory(clients);
    }
    // IDs are collected first and hidden afterwards, so the tree is not altered while its clients
    // are being examined. With the option off every query client is listed, otherwise only those
    // that are no longer visible.
    QList<anyID> hide;
    for (anyID id : m_pTreeModel->getClientIDs()) {
        TreeItem* item = m_pTreeModel->getClientItem(id);
        if (item != nullptr && item->isQueryClient() && (!m_showQueryClients || !isServerQueryClientVisible(id)))
            hide.append(id);
    }
    // The index is signed so that it can reach -1: an empty list starts there and the body never
    // runs. Clients leave with channel 0 as target and LEAVE_VISIBILITY as the reason.
    for (qsizetype i = hide.size() - 1; i >= 0; --i) finishClientMove(hide.at(i), 0, LEAVE_VISIBILITY, 0);
}

// Input mode 2 stands for push-to-talk, 1 for voice activation and 0 for continuous transmission.
// m_forcedPushToTalk records that this function did the switching, so losing the permission undoes
// only what was forced here.
void ServerView::checkForcePushToTalk()
{
    bool known = false;
    const int forced = m_pPermissionsManager->getNeededPermission(QStringLiteral("b_client_force_push_to_talk"), &known);
    // While the permission value is not known yet, the mode stays untouched; 0 must not be
    // mistaken for a removed permission.
    if (!known) return;
    QString line;
    if (forced == 0 && m_forcedPushToTalk) {
        // The mode to return to is taken from the capture profile, with voice activation tested
        // before continuous transmission. If the profile has neither, push-to-talk stays on, only
        // the forced flag is cleared, and the empty line means no warning is shown.
        const SvCaptureProfile profile = svSeams().soundSetup->loadCaptureProfile(m_connectInfo.captureProfile);
        if (profile.vad) {
            line = tr("Turning Voice Activation on, \"force-push-to-talk\" permission has been removed.");
            printMessage(line, TextMessageType_ServerError);
            setInputDeactivated(false);
            m_inputMode = 1;
            svSeams().soundSetup->setPreProcessorConfigValue(m_scHandlerID, "vad", "true");
        } else if (profile.continuousTransmission) {
            line = tr("Turning Continuous Transmission on, \"force-push-to-talk\" permission has been removed.");
            printMessage(line, TextMessageType_ServerError);
            m_inputMode = 0;
            setInputDeactivated(false);
            svSeams().soundSetup->setPreProcessorConfigValue(m_scHandlerID, "vad", "false");
        }
        m_forcedPushToTalk = false;
    } else if (forced != 0 && !m_forcedPushToTalk && m_inputMode != 2) {
        line = tr("Turning Push-To-Talk on, \"force-push-to-talk\" permission was assigned.");
        printMessage(line, TextMessageType_ServerError);
        m_inputMode = 2;
        setInputDeactivated(true);
        svSeams().soundSetup->setPreProcessorConfigValue(m_scHandlerID, "vad", "false");
        m_forcedPushToTalk = true;
    }
    // The connection's one warning window: an open one takes the new line,
    // a new one opens unless the user chose not to see it again.
    if (!line.isEmpty()) svSeams().prompts->showPushToTalkWarning(m_pMainWindow, m_scHandlerID, line);
}

void ServerView::showRecordingFailed(const QString& error)
{
    // The error text is escaped because the message view takes formatted text.
    printMessage(escapeHtml(error), TextMessageType_Normal);
    svSeams().mainWindow->updateAllActions();
}
