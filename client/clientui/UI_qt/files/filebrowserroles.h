#pragma once
// Data roles of a listing row's name item (the other columns carry only
// their sort key).

#include <Qt>

namespace fbrole {
constexpr int Size = Qt::UserRole;             // bytes
constexpr int IsDir = Qt::UserRole + 1;        // bool
constexpr int DateTime = Qt::UserRole + 2;     // seconds since 1970, UTC
constexpr int Name = Qt::UserRole + 3;         // the listed name
constexpr int SortKey = Qt::UserRole + 4;      // every column
constexpr int Folder = Qt::UserRole + 5;       // remote folder of the entry
constexpr int Incomplete = Qt::UserRole + 6;   // bytes of an unfinished upload
}  // namespace fbrole
