#pragma once
// The services of later subsystems the server view calls, one small
// interface each, and the set the views take them from. Whatever is left
// null gets its stand-in, which gives the absent answer; tests install
// recording doubles before they build a view.

#include <memory>

#include "svadmindialogs.h"
#include "svbookmarks.h"
#include "svchat.h"
#include "svfilebrowser.h"
#include "svfiletransfer.h"
#include "svhotkeys.h"
#include "svidentities.h"
#include "svmainwindow.h"
#include "svnotifications.h"
#include "svoptions.h"
#include "svpermissions.h"
#include "svprompts.h"
#include "svservertabs.h"
#include "svsoundsetup.h"
#include "svtimer.h"
#include "svtoolwindows.h"
#include "svwhisper.h"

struct ServerViewSeams {
    std::shared_ptr<SvPrompts> prompts;
    std::shared_ptr<SvServerTabs> serverTabs;
    std::shared_ptr<SvBookmarks> bookmarks;
    std::shared_ptr<SvChat> chat;
    std::shared_ptr<SvHotkeys> hotkeys;
    std::shared_ptr<SvOptions> options;
    std::shared_ptr<SvSoundSetup> soundSetup;
    std::shared_ptr<SvAdminDialogs> adminDialogs;
    std::shared_ptr<SvPermissions> permissions;
    std::shared_ptr<SvFileBrowser> fileBrowser;
    std::shared_ptr<SvFileTransfer> fileTransfer;
    std::shared_ptr<SvWhisper> whisper;
    std::shared_ptr<SvNotifications> notifications;
    std::shared_ptr<SvIdentities> identities;
    std::shared_ptr<SvToolWindows> toolWindows;
    std::shared_ptr<SvMainWindow> mainWindow;
    // The talking-while-muted warning's timer, made when a view first
    // needs it; empty: a QBasicTimer on the view.
    SvTimerFactory mutedWarningTimer;

    // The process's set; fillStandIns() puts a stand-in into every empty
    // field. Views read the set when they need a service, so a test may
    // swap a field between views.
    static ServerViewSeams& current();
    void fillStandIns();
    // Tests: every field back to its stand-in.
    static void resetToStandIns();
};
