#pragma once
// Built-in country table: country id <-> English name. The id of an alpha-2
// code is (first - 'A') * 26 + (second - 'A') + 1, 1 ("AA") to 676 ("ZZ"),
// the same ids the server-list service uses.

#include <cstddef>
#include <map>
#include <string>

namespace Vocamesh3WebList {

extern const char kCountryTableText[];
extern const size_t kCountryTableTextLength;

// 0 unless both characters are capital letters A to Z.
int countryCodeToId(const std::string& code);
// Lines "NAME;CODE"; lines without exactly two fields or with a bad code are
// skipped; a later line with the same code replaces the name.
std::map<int, std::string> parseCountryTable(const std::string& text);
std::map<int, std::string> loadCountryTable();

}  // namespace Vocamesh3WebList
