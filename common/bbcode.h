#pragma once
#include <string>

// BBCode to HTML: bold, italic, underline, links and colours.
std::string convertBBCodeBasic(const std::string& text);
// Basic, then sizes, alignment and lists.
std::string convertBBCodeExtended(const std::string& text);
// List conversion alone ([LIST], [LIST=1|A|a|I|i], [*]).
std::string convertBBCodeLists(const std::string& text);
inline std::string convertBBCodeTags(const std::string& text) { return convertBBCodeBasic(text); }
