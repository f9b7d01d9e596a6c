#pragma once
// Plug-in packages ("*.vmx_plugin") should open the add-on installer when
// double-clicked. At the end of start-up the client checks that the desktop
// knows the file type and has an application for it, and otherwise offers
// to run the "typebinder" script beside the program, which installs the
// type and the desktop entry for this user (no elevation needed).
#include <QString>

#include <functional>

// Asks once per start unless the user chose never to be asked again.
void checkFileAssociation();

namespace pluginassociation {

inline constexpr const char* kMimeType = "application/x-vmx-plugin";
inline constexpr const char* kProgramName = "typebinder";

// The questions the check asks of the desktop. Tests replace them.
struct Desktop {
    // The MIME database maps "*.vmx_plugin" to the plug-in type.
    std::function<bool()> knowsFileType;
    // The name of the default application of the type ("xdg-mime query
    // default"), empty when none.
    std::function<QString()> defaultApplication;
    // Starts the program detached; false when it could not be started.
    std::function<bool(const QString& program, const QString& workingFolder)> startDetached;
};
void setDesktopForTesting(const Desktop& desktop);
void resetDesktop();

// Starts the association program through the installed desktop.
bool startProgram(const QString& program, const QString& folder);

// True when the association exists by the two tests above.
bool associationPresent();

}  // namespace pluginassociation
