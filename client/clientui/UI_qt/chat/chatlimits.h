#pragma once
// Values of the chat area that are open choices, named in one place with
// the reason. Each engineer of the chat adds the ones they need.

namespace chatlimits {

// Upper bound on a chat line handed to a tab: a server may send far more
// than a chat message can carry, and rendering megabytes blocks the UI.
inline constexpr int kMaxRenderedMessageChars = 64 * 1024;

}  // namespace chatlimits
