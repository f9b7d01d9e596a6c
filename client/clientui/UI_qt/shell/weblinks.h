#pragma once
// The program's own web addresses, named once: the Help menu's entries, the
// setup wizard's rent-a-server page and the action texts that show a host.
// They open through the link opener like every other link.

namespace weblinks {

inline constexpr const char* kWebsiteHost = "www.vocamesh.com";
inline constexpr const char* kSupportForumHost = "forum.vocamesh.com";

inline constexpr const char* kWebsite = "https://www.vocamesh.com/";
inline constexpr const char* kSupportForum = "https://forum.vocamesh.com/";
inline constexpr const char* kTutorials = "https://www.vocamesh.com/tutorials";
inline constexpr const char* kRentAServer = "https://www.vocamesh.com/rent-a-server";

}  // namespace weblinks
