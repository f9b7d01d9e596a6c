// The options window: the builder behind the main window's seam, the
// message dialog's "Setup" button, the window's live talking-while-muted
// switch as the server tabs read it, and what runs at quit before the
// singletons go.
#include "program/install.h"

#include <QDialog>

#include "options/cacheclearer.h"
#include "options/mainwindowsvoptions.h"
#include "options/optionsdialogbuilder.h"
#include "options/statuspresetservices.h"
#include "bookmarks/awaypresetstore.h"
#include "serverview/seams/serverviewseams.h"
#include "shell/mainwindow.h"
#include "shell/messagedialog.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"

namespace program {

namespace {

// Runs at quit before the singletons are destroyed: the cache clearing
// the user asked for.
void clearCacheAtQuit() { clearCacheOnClose(); }

}  // namespace

void installOptions() {
    MainWindowSeams::current().options = std::make_shared<OptionsDialogBuilder>();
    // The stored away and ban presets, for the Self menu and the away dialog.
    static StatusPresetServices presets;
    MainWindowSeams::current().statusModel = std::shared_ptr<StatusModelSeam>(&presets, [](StatusModelSeam*) {});
    AwayPresetStore::setCurrent(&presets);
    ServerViewSeams::current().options = std::make_shared<MainWindowSvOptions>(&MainWindow::running);
    MsgDialog::setOptionsOpener([](const QString& playback, const QString& capture) {
        OptionsDialogBuilder::selectSoundProfiles(MainWindow::running(), playback, capture);
    });
    // Whatever another subsystem hooked there runs after the clearing.
    std::function<void()> earlier = VMXApplication::beforeSingletonsDestroyed();
    VMXApplication::setBeforeSingletonsDestroyed([earlier] {
        clearCacheAtQuit();
        if (earlier) earlier();
    });
}

}  // namespace program
