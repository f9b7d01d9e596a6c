#pragma once
// Logging of the interface. Everything goes through the library's log so the
// interface's lines land in the same log file and callbacks as the library's.

#include <QString>

#include <functional>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace uilog {

// The caller's place, taken as a default argument. The standard type where
// the compiler and library provide it; the clang of the fuzz build lacks
// the builtin libstdc++'s needs, and there the same two values come from
// the builtins every compiler here has.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
struct SourceLocation {
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
        return SourceLocation{file, line};
    }
    constexpr const char* file_name() const { return m_file; }
    constexpr unsigned line() const { return m_line; }
    const char* m_file = "";
    unsigned m_line = 0;
};
#endif

// Channel "ClientUI", handler id 0: WARNING for missing targets, ERROR for
// refused library calls, INFO for ordinary events.
void info(const QString& text);
void warning(const QString& text);
void error(const QString& text);
void debug(const QString& text);

// A broken invariant, given its expression: the line
//   Assertion "<expression>" failed at <path>:<line>
// with the calling source file's path from the top of the source tree
// (without its extension) and the calling line, written with an empty
// channel. The library ends the process on a CRITICAL line, and these
// invariants can be broken by stored data or server input, so the line is
// written at ERROR and the caller goes on.
void assertion(const QString& expression, const SourceLocation& where = SourceLocation::current());
// The same line for an expression that stands for another place.
void assertionAt(const QString& expression, const char* file, unsigned line);
// The same line at CRITICAL, which ends the process: only for an invariant
// of the program's own code that no server, file, setting or user reaches.
void criticalAssertionAt(const QString& expression, const char* file, unsigned line);
// The text of such a line, and the path as it names a source file.
QString assertionText(const QString& expression, const char* file, unsigned line);
QString sourcePath(const char* file);

// One line on a channel of the caller's choice (level 1 ERROR .. 5 DEVEL;
// CRITICAL is written as ERROR for the reason above).
void write(int level, const QString& text, const QString& channel);
// The same, for one server connection: the library's line carries its
// handler id.
void write(int level, const QString& text, const QString& channel, unsigned long long handlerId);

// A broken invariant of the program itself, one that no server, file,
// setting or user can reach: the line goes out at CRITICAL, which ends the
// process. Anything outside input might reach goes through `write` or
// `assertion` instead.
void critical(const QString& text, const QString& channel);

// Tests: whether `text` is the assertion line of `expression`, written in
// the source file `path` (from the top of the tree, without extension;
// empty: any file) at any line.
bool isAssertionLineOf(const QString& text, const QString& expression, const QString& path = QString());

// Tests: every line written is also handed to the observer (level as
// written, text, channel); an empty function removes it.
void setObserverForTesting(std::function<void(int level, const QString& text, const QString& channel)> observer);
// Tests: the same, with the handler id the library's line carries.
void setHandlerObserverForTesting(
    std::function<void(int level, const QString& text, const QString& channel, unsigned long long handlerId)> observer);

}  // namespace uilog
