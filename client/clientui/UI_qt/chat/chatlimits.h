#pragma once
// Values of the chat area that are open choices, named in one place with
// the reason. Each engineer of the chat adds the ones they need.


namespace chatlimits {

// Upper bound on a chat line handed to a tab: a server may send far more
// than a chat message can carry, and rendering megabytes blocks the UI.
inline constexpr int kMaxRenderedMessageChars = 64 * 1024;

}  // namespace chatlimits

namespace chatlimits {

// The emoticons popup is a fixed grid of two rows of two buttons: only the
// first four emoticons of the definitions get a button.
inline constexpr int kEmoticonGridRows = 2;
inline constexpr int kEmoticonGridColumns = 2;

// Longest chat message: UTF-8 bytes after command-text escaping.
inline constexpr int kChatInputMaxEscapedLength = 1024;
// The chat input grows with its text up to this many lines, then scrolls.
inline constexpr int kChatInputMaxLines = 10;

}  // namespace chatlimits

namespace chatlimits {

// A chat tab keeps this many lines when its settings record is absent (the
// record's own default).
inline constexpr int kDefaultMaxLines = 500;
// While the reader is away from the newest line the view holds this many
// more lines, so what they read is not cut away under them.
inline constexpr int kExtraLinesWhileAway = 1000;
// The view returns to the newest line this long after the first line that
// arrived while the reader was away.
inline constexpr int kReturnToEndMs = 120000;
// The input history is trimmed while it holds more than this many entries
// before a line is added, so at most one more is kept.
inline constexpr int kHistoryTrimAbove = 20;
// A chat message carries at most this many UTF-8 bytes; dropped file links
// are packed below it.
inline constexpr int kMaxChatMessageBytes = 1024;
// Dropped links that need this many messages or more are not sent at all.
inline constexpr int kMaxDropMessages = 3;

}  // namespace chatlimits

namespace chatlimits {

// The length cut of a chat line steps back over an entity begun within this
// many characters before it: the longest named entity of HTML has 31
// letters, numeric ones far fewer.
inline constexpr int kLongestEntityChars = 40;

}  // namespace chatlimits

