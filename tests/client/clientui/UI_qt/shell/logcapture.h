#pragma once
// The interface writes its log through the library; tests start the library
// once with the user-logging callback and read the lines it reports.

#include <QStringList>

namespace logcapture {

// Starts the library with the capturing callback (once per process).
bool start();
// Ends the library.
void stop();
// The messages logged since the last clear().
QStringList lines();
void clear();
// True when some line contains `text`; waits up to a few seconds for the
// library to report it.
bool waitForLineContaining(const QString& text);

}  // namespace logcapture
