/*
 * Holds the process-wide set of services and gives each empty service field a default-constructed
 * object of its interface type, keeping those already set.
 */
#include "serverviewseams.h"

ServerViewSeams& ServerViewSeams::current()
{
    static ServerViewSeams seams;
    return seams;
}

namespace {
template <typename T>
void fill(std::shared_ptr<T>& field)
{
    if (!field) field = std::make_shared<T>();
}
}  // namespace

void ServerViewSeams::fillStandIns()
{
    fill(prompts);
    fill(serverTabs);
    fill(bookmarks);
    fill(chat);
    fill(hotkeys);
    fill(options);
    fill(soundSetup);
    fill(adminDialogs);
    fill(permissions);
    fill(fileBrowser);
    fill(fileTransfer);
    fill(whisper);
    fill(notifications);
    fill(identities);
    fill(toolWindows);
    fill(mainWindow);
}

void ServerViewSeams::resetToStandIns()
{
    // The fresh set also empties mutedWarningTimer, which fillStandIns() does not touch.
    current() = ServerViewSeams();
    current().fillStandIns();
}
