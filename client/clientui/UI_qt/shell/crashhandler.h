#pragma once
// The process's last word when it crashes: a short text report (signal and
// backtrace) in the documents folder (in the temp folder when it cannot be
// created there), then the crash-report program beside the program file is
// started in the program folder with ("0", <report path>), or with "0"
// alone when no report could be written, and the process ends with status
// 255.
//
// Everything the handler needs (folders, UTC offset, reporter path and its
// argument vector) is prepared when it is installed: inside a crashed
// process only async-signal-safe calls are made, and the process ends with
// _exit so that no exit handler runs in a broken state.

#include <QString>

#include <cstdint>

namespace crashhandler {

struct Setup {
    QString documentsFolder;   // made at install when missing; empty: the current folder
    QString reporterProgram;   // full path of the crash-report program
    std::uint64_t libraryVersion = 0;
    long utcOffsetSeconds = 0; // local time = UTC + offset, taken at install
};

// File name of the crash-report program in the program folder.
inline constexpr const char* kReporterFileName = "vmx_crashreport";

// The setup of the real program: documents folder, the program folder's
// reporter, the library's version number and the current UTC offset.
Setup defaultSetup();

// Installs writeCrashDump for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT on
// an alternate signal stack, and as the handler of std::terminate.
void installCrashHandler();
void installCrashHandler(const Setup& setup);

// The signal handler itself (also called by the terminate handler with
// SIGABRT). Never returns.
[[noreturn]] void writeCrashDump(int signalNumber);

// The report's file name for a moment given as UTC seconds and microseconds
// (the handler formats it by hand; tests compare it with this).
QString reportFileName(std::uint64_t libraryVersion, std::int64_t utcSeconds, long microseconds,
                       long utcOffsetSeconds);

}  // namespace crashhandler
