// The whole composition in one call: main() and the tests that run the
// program in-process install the same services in the same order.
#include "program/install.h"

namespace program {

std::shared_ptr<KeyBindingsService> installAll() {
    installServerTabs();
    installBridge();
    installTree();
    installChat();
    installBookmarks();
    auto hotkeys = installHotkeys();
    installSoundSetup();
    installOptions();
    installAdmin();
    installPermissions();
    installPermissionTemplates();
    installFiles();
    installFileTransfers();
    installRemoteIcons();
    // After the info frame and rich-text sets of the two above, which the
    // contact look-ups are added to.
    installIdentities();
    installWhisper();
    installAudio();
    installToolWindows();
    return hotkeys;
}

}  // namespace program
