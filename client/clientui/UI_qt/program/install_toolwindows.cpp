// The tool windows: the updater with its server-version notice, the style
// sheet inspector, the about box, change log, news pages and server list;
// the URL catcher and its window; the storing of the hotkey push button's
// recordings, and the sound setup pages' device box; the plug-in dialog;
// the client log's buffer and window; the channel tree's overlay marks; the
// server-list code's log lines.
#include "program/install.h"

#include <vmxclient/vmxclient.h>

#include "accounting/accountinglog.h"

#include "hotkeys/setup/hotkeypushbutton.h"
#include "serverview/seams/serverviewseams.h"
#include "shell/seams/mainwindowseams.h"
#include "soundsetup/soundsetupseams.h"
#include "servertabs/infoframeservices.h"
#include "servertabs/richtextservices.h"
#include "toolwindows/avatarmanager.h"
#include "toolwindows/devicecombobox.h"
#include "toolwindows/hotkeyrecording.h"
#include "toolwindows/clientlogdata.h"
#include "toolwindows/toolwindowsseams.h"
#include "tree/treeseams.h"

namespace program {

namespace {

// The info pages' services with the avatar files added.
class AvatarInfoFrameServices : public ForwardingInfoFrameServices {
public:
    using ForwardingInfoFrameServices::ForwardingInfoFrameServices;
    QString avatarPath(uint64 h, anyID c, const QString& hash) override {
        AvatarManager* manager = AvatarManager::instance(h);
        return manager != nullptr ? manager->getAvatar(c, hash.toUtf8()) : QString();
    }
};

// The rich-text views' services with the avatar manager added (its
// avatarAboutToBeDeleted drops their copies of a replaced file).
class AvatarRichTextServices : public ForwardingRichTextServices {
public:
    using ForwardingRichTextServices::ForwardingRichTextServices;
    QObject* avatarManager(uint64 h) const override { return AvatarManager::instance(h); }
};

// The server-list code is linked into the program, whose own copy of the log
// has no sink: its lines go to the client library's log (file and log window).
void forwardServerListLogLine(const char* message, int level, const char* channel) {
    vmxclient_logMessage(message, static_cast<unsigned int>(level), channel, 0);
}

}  // namespace

void installToolWindows() {
    Vocamesh3Accounting::setLogFunction(&forwardServerListLogLine);
    MainWindowSeams& seams = MainWindowSeams::current();
    seams.updater = std::make_shared<UpdaterProgramSeam>();
    seams.styleSheetHelper = std::make_shared<StyleSheetHelperProgramSeam>();
    seams.toolWindows = std::make_shared<ToolWindowsProgramSeam>();
    seams.clientLog = ClientLogData::createInstance();
    ServerViewSeams::current().toolWindows = std::make_shared<ServerViewToolWindowsProgramSeam>();
    seams.avatars = std::make_shared<AvatarProgramSeam>();
    InfoFrameServices::install(std::make_shared<AvatarInfoFrameServices>(InfoFrameServices::installedServices()));
    RichTextServices::install(std::make_shared<AvatarRichTextServices>(RichTextServices::installedServices()));
    HotkeyPushButton::setRecordingHandler(&HotkeyRecording::onDoneRecording);
    soundsetupseams::setDeviceComboBoxFactory([](QWidget* parent) -> QComboBox* { return new DeviceComboBox(parent); });
    static const TreeOverlayProgramSeam overlay;
    treeseams::setOverlay(&overlay);
}

}  // namespace program
