#pragma once
// The id a server icon's file name carries ("icon_<id>", a local pack's
// "group_<id>.png"). Qt Core only, so the fuzzer compiles it alone.

#include <QString>

namespace iconid {

// The id in a file name: the decimal number after its last "_", up to its
// last "."; false (with a log line) without one.
bool parseIconId(const QString& fileName, QString* idText, quint32* id);

}  // namespace iconid
