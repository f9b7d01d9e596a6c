#pragma once
// The order of the server's group lists, wherever the interface lists
// groups: by sort key, then by group id. The key is the group's sort id, or
// the low 32 bits of its id where the sort id is 0, compared as a signed
// 32-bit number, as the permission cache sorts them. Widened to 64 bits and
// taken unsigned, a negative sort id came after every other group instead
// of first.

#include <QtGlobal>

inline qint32 groupSortKey(int sortID, quint64 id) {
    return sortID != 0 ? qint32(sortID) : qint32(quint32(id));
}

inline bool groupSortsBefore(int sortA, quint64 idA, int sortB, quint64 idB) {
    const qint32 ka = groupSortKey(sortA, idA);
    const qint32 kb = groupSortKey(sortB, idB);
    return ka != kb ? ka < kb : idA < idB;
}
