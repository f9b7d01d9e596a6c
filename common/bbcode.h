#pragma once
#include <cstddef>
#include <string>

// BBCode to HTML: bold, italic, underline, links and colours.
std::string convertBBCodeBasic(const std::string& text);
// Basic, then sizes, alignment and lists.
std::string convertBBCodeExtended(const std::string& text);
// List conversion alone ([LIST], [LIST=1|A|a|I|i], [*]).
std::string convertBBCodeLists(const std::string& text);
inline std::string convertBBCodeTags(const std::string& text) { return convertBBCodeBasic(text); }

// [URL]X[/URL] writes X twice, so each nesting level of it doubles the text:
// forty levels in a few hundred bytes from a server would need terabytes.
// When a pass would make the text longer than this many times the original
// plus the allowance, the tags of that conversion are left as written (the
// original text is handed back). Ordinary texts stay far below: without such
// nesting a conversion at most about doubles a text.
constexpr size_t kBBCodeGrowthFactor = 16;
constexpr size_t kBBCodeGrowthAllowance = 64 * 1024;
