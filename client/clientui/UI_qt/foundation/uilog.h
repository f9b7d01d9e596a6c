#pragma once
// Logging of the interface. Everything goes through the library's log so the
// interface's lines land in the same log file and callbacks as the library's.

#include <QString>

#include <functional>

namespace uilog {

// Channel "ClientUI", handler id 0: WARNING for missing targets, ERROR for
// refused library calls, INFO for ordinary events.
void info(const QString& text);
void warning(const QString& text);
void error(const QString& text);
void debug(const QString& text);

// Assertion lines and crypto errors: written with an empty channel. The
// library ends the process on a CRITICAL line, and these texts can be reached
// by stored data or server input, so they are written at ERROR and the caller
// goes on.
void assertion(const QString& text);

// One line on a channel of the caller's choice (level 1 ERROR .. 5 DEVEL;
// CRITICAL is written as ERROR for the reason above).
void write(int level, const QString& text, const QString& channel);

// Tests: every line written is also handed to the observer (level as
// written, text, channel); an empty function removes it.
void setObserverForTesting(std::function<void(int level, const QString& text, const QString& channel)> observer);

}  // namespace uilog
