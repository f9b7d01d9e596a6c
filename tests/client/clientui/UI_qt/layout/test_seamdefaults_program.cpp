// The program's composition against the seams: after the install functions
// main() runs (program::installAll), every seam that the program needs holds
// a real service, not its stand-in (which gives the absent answer: nothing
// shown, nothing stored). A seam left at its stand-in fails here unless it
// is written down below with the reason it stays so.
#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>

#include "bookmarks/awaypresetstore.h"
#include "bookmarks/bookmarkshost.h"
#include "bookmarks/filelinksource.h"
#include "chat/chatinputhost.h"
#include "files/filetransferseams.h"
#include "options/optionssoundpages.h"
#include "program/install.h"
#include "servertabs/infoframeservices.h"
#include "servertabs/richtextservices.h"
#include "servertabs/virtualserverfieldsseam.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svadmindialogs.h"
#include "serverview/seams/svbookmarks.h"
#include "serverview/seams/svchat.h"
#include "serverview/seams/svfilebrowser.h"
#include "serverview/seams/svfiletransfer.h"
#include "serverview/seams/svhotkeys.h"
#include "serverview/seams/svidentities.h"
#include "serverview/seams/svmainwindow.h"
#include "serverview/seams/svnotifications.h"
#include "serverview/seams/svoptions.h"
#include "serverview/seams/svpermissions.h"
#include "serverview/seams/svservertabs.h"
#include "serverview/seams/svsoundsetup.h"
#include "serverview/seams/svtoolwindows.h"
#include "serverview/seams/svwhisper.h"
#include "shell/seams/evtconverterseam.h"
#include "shell/seams/mainwindowseams.h"

namespace {

// A seam holds a real service when it holds an object of a class derived
// from the interface: every stand-in here is the interface class itself.
template <typename Base>
bool real(const Base* service) {
    return service != nullptr && typeid(*service) != typeid(Base);
}
template <typename Base>
bool real(const std::shared_ptr<Base>& service) {
    return real(service.get());
}

using Check = std::function<bool()>;

// Every seam the composition is to fill, by name.
std::map<std::string, Check> seams() {
    MainWindowSeams& w = MainWindowSeams::current();
    ServerViewSeams& v = ServerViewSeams::current();
    return {
        // The main window's services.
        {"MainWindowSeams::evtConverter", [&w] { return real(w.evtConverter); }},
        {"MainWindowSeams::keyBindings", [&w] { return real(w.keyBindings); }},
        {"MainWindowSeams::bookmarks", [&w] { return real(w.bookmarks); }},
        {"MainWindowSeams::identities", [&w] { return real(w.identities); }},
        {"MainWindowSeams::contacts", [&w] { return real(w.contacts); }},
        {"MainWindowSeams::profiles", [&w] { return real(w.profiles); }},
        {"MainWindowSeams::notifications", [&w] { return real(w.notifications); }},
        {"MainWindowSeams::statusModel", [&w] { return real(w.statusModel); }},
        {"MainWindowSeams::permissions", [&w] { return real(w.permissions); }},
        {"MainWindowSeams::options", [&w] { return real(w.options); }},
        {"MainWindowSeams::sound3D", [&w] { return real(w.sound3D); }},
        {"MainWindowSeams::masterVolume", [&w] { return real(w.masterVolume); }},
        {"MainWindowSeams::recorder", [&w] { return real(w.recorder); }},
        {"MainWindowSeams::whispers", [&w] { return real(w.whispers); }},
        {"MainWindowSeams::styleSheetHelper", [&w] { return real(w.styleSheetHelper); }},
        {"MainWindowSeams::chatTabs", [&w] { return real(w.chatTabs); }},
        {"MainWindowSeams::offlineMessages", [&w] { return real(w.offlineMessages); }},
        {"MainWindowSeams::updater", [&w] { return real(w.updater); }},
        {"MainWindowSeams::toolWindows", [&w] { return real(w.toolWindows); }},
        {"MainWindowSeams::adminWindows", [&w] { return real(w.adminWindows); }},
        {"MainWindowSeams::transfers", [&w] { return real(w.transfers); }},
        {"MainWindowSeams::clientLog", [&w] { return real(w.clientLog); }},
        {"MainWindowSeams::remoteImages", [&w] { return real(w.remoteImages); }},
        {"MainWindowSeams::avatars", [&w] { return real(w.avatars); }},
        // (MainWindowSeams::plugins has no stand-in: its own class reads the
        // running plug-in host, an earlier subsystem.)
        // The server views' services (the prompts are the prompt seam's own
        // case).
        {"ServerViewSeams::serverTabs", [&v] { return real(v.serverTabs); }},
        {"ServerViewSeams::bookmarks", [&v] { return real(v.bookmarks); }},
        {"ServerViewSeams::chat", [&v] { return real(v.chat); }},
        {"ServerViewSeams::hotkeys", [&v] { return real(v.hotkeys); }},
        {"ServerViewSeams::options", [&v] { return real(v.options); }},
        {"ServerViewSeams::soundSetup", [&v] { return real(v.soundSetup); }},
        {"ServerViewSeams::adminDialogs", [&v] { return real(v.adminDialogs); }},
        {"ServerViewSeams::permissions", [&v] { return real(v.permissions); }},
        {"ServerViewSeams::fileBrowser", [&v] { return real(v.fileBrowser); }},
        {"ServerViewSeams::fileTransfer", [&v] { return real(v.fileTransfer); }},
        {"ServerViewSeams::whisper", [&v] { return real(v.whisper); }},
        {"ServerViewSeams::notifications", [&v] { return real(v.notifications); }},
        {"ServerViewSeams::identities", [&v] { return real(v.identities); }},
        {"ServerViewSeams::toolWindows", [&v] { return real(v.toolWindows); }},
        {"ServerViewSeams::mainWindow", [&v] { return real(v.mainWindow); }},
        // Process-wide services of single subsystems.
        {"BookmarksHost", [] { return real(&BookmarksHost::current()); }},
        {"FileLinkSource", [] { return real(&FileLinkSource::current()); }},
        {"AwayPresetStore", [] { return real(&AwayPresetStore::current()); }},
        {"RichTextServices", [] { return real(&RichTextServices::current()); }},
        {"InfoFrameServices", [] { return real(&InfoFrameServices::current()); }},
        {"TransferManagerSeam", [] { return real(&TransferManagerSeam::current()); }},
        {"ChatInputHost", [] { return real(&ChatInputHost::current()); }},
        {"OptionsSoundPages", [] { return real(&OptionsSoundPages::current()); }},
        {"VirtualServerFieldsSeam", [] { return real(&VirtualServerFieldsSeam::current()); }},
    };
}

// Seams the composition leaves at their stand-in, and why.
const std::map<std::string, std::string> kStandInsThatStay = {
    {"ChatInputHost", "filled when the main window builds its chat input (the chat seam's createChatInput), not before"},
    {"ServerViewSeams::mainWindow",
     "filled when the main window makes its server tabs (installServerTabs' makeServerViewManager), not before"},
};

}  // namespace

TEST(SeamDefaults, ProgramFillsEveryNeededSeam) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_seamdefaults";
    static char* argv[] = {name, nullptr};
    // As main() does: every subsystem installed before the application
    // object exists.
    program::installAll();
    QApplication app(argc, argv);
    MainWindowSeams::current().fillStandIns();
    ServerViewSeams::current().fillStandIns();

    std::string unfilled;
    std::string filled;
    for (const auto& [seam, isReal] : seams()) {
        const bool stays = kStandInsThatStay.count(seam) != 0;
        if (!isReal() && !stays) unfilled += "  " + seam + "\n";
        if (isReal() && stays) filled += "  " + seam + "\n";
    }
    for (const auto& [seam, reason] : kStandInsThatStay)
        if (seams().count(seam) == 0) filled += "  " + seam + " (no such seam)\n";
    EXPECT_TRUE(unfilled.empty()) << "seams main() leaves at their stand-in:\n" << unfilled;
    EXPECT_TRUE(filled.empty()) << "listed as staying stand-ins but filled (or gone) now; drop the entries:\n"
                                << filled;
}
