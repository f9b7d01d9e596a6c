#pragma once
// The addresses and names the update path uses, in one place. The services
// are this project's own; their host names are settings so an installation
// can point elsewhere.

#include <QString>

namespace updateconfig {

// "General"/"UpdateServer" overrides it.
inline constexpr const char* kDefaultUpdateHost = "update.vocamesh.com";
// The separate update program beside this one; only this fixed file in the
// application folder is ever started, whatever an answer says.
inline constexpr const char* kUpdateProgram = "vmxclient-update";
// The platform word the update program is given: a Windows word would make
// it fetch a build this system cannot run.
inline constexpr const char* kPlatformName = "client_linux_amd64";
// The page named in the outdated-server notice.
inline constexpr const char* kServerDownloadPage = "https://www.vocamesh.com/downloads";

}  // namespace updateconfig
