// The tool windows: the updater with its server-version notice, the style
// sheet inspector, the about box, change log, news pages and server list;
// the URL catcher and its window; the storing of the hotkey push button's
// recordings, and the sound setup pages' device box; the plug-in dialog;
// the client log's buffer and window.
#include "program/install.h"

#include "hotkeys/setup/hotkeypushbutton.h"
#include "serverview/seams/serverviewseams.h"
#include "shell/seams/mainwindowseams.h"
#include "soundsetup/soundsetupseams.h"
#include "toolwindows/devicecombobox.h"
#include "toolwindows/hotkeyrecording.h"
#include "toolwindows/clientlogdata.h"
#include "toolwindows/toolwindowsseams.h"

namespace program {

void installToolWindows() {
    MainWindowSeams& seams = MainWindowSeams::current();
    seams.updater = std::make_shared<UpdaterProgramSeam>();
    seams.styleSheetHelper = std::make_shared<StyleSheetHelperProgramSeam>();
    seams.toolWindows = std::make_shared<ToolWindowsProgramSeam>();
    seams.clientLog = ClientLogData::createInstance();
    ServerViewSeams::current().toolWindows = std::make_shared<ServerViewToolWindowsProgramSeam>();
    HotkeyPushButton::setRecordingHandler(&HotkeyRecording::onDoneRecording);
    soundsetupseams::setDeviceComboBoxFactory([](QWidget* parent) -> QComboBox* { return new DeviceComboBox(parent); });
}

}  // namespace program
