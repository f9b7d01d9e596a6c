#pragma once
// Escaping of command text values and channel paths: backslash, slash, blank,
// vertical bar and seven control characters travel as two-byte sequences.

#include <cstddef>
#include <string>
#include <string_view>

// Copy of text with every member of the escape set replaced by its sequence.
std::string escapeCommandText(std::string_view text);

// Writer form: returns text itself (scratch untouched) when nothing needs
// escaping; otherwise appends the escaped form to scratch and returns scratch.
const std::string& escapeCommandTextInto(const std::string& text, std::string& scratch);
inline const std::string& escapeCommandTextInPlace(const std::string& text, std::string& scratch) {
    return escapeCommandTextInto(text, scratch);
}

// Buffer forms (the others are built on them): write the result to `out`,
// which has room for twice the text (escaping) or the text's length
// (unescaping), and give its length. For callers that keep one buffer.
size_t escapeCommandTextTo(std::string_view text, char* out);
size_t unescapeCommandTextTo(std::string_view text, char* out);

// Reverse of the escaping; a trailing lone backslash is dropped, a backslash
// followed by a byte >= 0x80 drops both bytes, any other escaped byte stands
// for itself.
std::string unescapeCommandText(const char* data, size_t length);
inline std::string unescapeCommandText(std::string_view text) { return unescapeCommandText(text.data(), text.size()); }
// The same into `out` (replacing its content), reusing its storage.
void unescapeCommandTextInto(std::string_view text, std::string& out);

// Takes the first level of an escaped slash-separated path off path and
// returns it unescaped.
std::string popPathSegment(std::string& path);

// The escaping and unescaping code in use: the best this processor runs
// (Best), or one forced by a test so that each is checked on any machine.
// False, and nothing changed, for a form the processor cannot run.
enum class CommandTextPath { Best, Scalar, SSE2, AVX2 };
bool forceCommandTextPathForTesting(CommandTextPath path);
