#include "shell/crashhandler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimeZone>

#include <vmxclient/vmxclient.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace crashhandler {
namespace {

// Everything below is filled at install time and only read by the handler.
constexpr std::size_t kPathMax = 4096;
char g_folder[kPathMax];       // documents folder with a trailing '/', or ""
char g_fallbackFolder[kPathMax]; // temp folder with a trailing '/': where a report goes that the first cannot hold
char g_reporter[kPathMax];
char g_programFolder[kPathMax]; // the reporter's folder, its working folder; "" keeps ours
char g_reportPath[kPathMax];   // written by the handler
char g_arg0[] = "0";
char* g_reporterArgv[4] = {g_reporter, g_arg0, g_reportPath, nullptr};
// When no report could be written anywhere, the reporter hears of the crash
// without a path to a file that does not exist.
char* g_reporterArgvNoReport[3] = {g_reporter, g_arg0, nullptr};
std::uint64_t g_libraryVersion = 0;
long g_utcOffset = 0;
std::atomic<bool> g_handling{false};

// 64 KiB is plenty for the handler's few frames and backtrace's own use.
alignas(16) char g_altStack[64 * 1024];

void copyTo(char* target, const QByteArray& text) {
    const std::size_t n = std::min<std::size_t>(std::size_t(text.size()), kPathMax - 1);
    std::memcpy(target, text.constData(), n);
    target[n] = '\0';
}

// Small text builder on a fixed buffer: no allocation inside the handler.
struct Buffer {
    char* data;
    std::size_t capacity;
    std::size_t length = 0;

    void put(const char* text) {
        while (*text != '\0' && length + 1 < capacity) data[length++] = *text++;
        data[length] = '\0';
    }
    void putNumber(std::uint64_t value, int width = 0) {
        char digits[24];
        std::size_t start = sizeof digits;
        do {
            digits[--start] = char('0' + value % 10);
            value /= 10;
        } while (value != 0 && start > 0);
        while (start > 0 && int(sizeof digits - start) < width) digits[--start] = '0';
        for (std::size_t i = start; i < sizeof digits && length + 1 < capacity; ++i) data[length++] = digits[i];
        data[length] = '\0';
    }
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(std::int64_t z, std::int64_t& year, unsigned& month, unsigned& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = y + (month <= 2 ? 1 : 0);
}

void putName(Buffer& out, std::uint64_t version, std::int64_t utcSeconds, long micros, long offset) {
    const std::int64_t local = utcSeconds + offset;
    std::int64_t days = local / 86400;
    std::int64_t secondOfDay = local % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    std::int64_t year = 0;
    unsigned month = 0, day = 0;
    civilFromDays(days, year, month, day);
    out.put("vmx_clientui-linux_amd64-");
    out.putNumber(version);
    out.put("-");
    out.putNumber(std::uint64_t(year), 4);
    out.put("-");
    out.putNumber(month, 2);
    out.put("-");
    out.putNumber(day, 2);
    out.put(" ");
    out.putNumber(std::uint64_t(secondOfDay / 3600), 2);
    out.put("_");
    out.putNumber(std::uint64_t(secondOfDay / 60 % 60), 2);
    out.put("_");
    out.putNumber(std::uint64_t(secondOfDay % 60), 2);
    out.put(".");
    out.putNumber(std::uint64_t(micros), 6);
    out.put(".dmp");
}

const char* signalName(int signalNumber) {
    switch (signalNumber) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

void writeAll(int fd, const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0) return;
        text += n;
        left -= std::size_t(n);
    }
}

void onSignal(int signalNumber, siginfo_t*, void*) { writeCrashDump(signalNumber); }

volatile sig_atomic_t g_uncaughtException = 0;

void onTerminate() {
    // An exception nobody caught: reported like an abort, marked as such.
    g_uncaughtException = 1;
    writeCrashDump(SIGABRT);
}

}  // namespace

QString reportFileName(std::uint64_t libraryVersion, std::int64_t utcSeconds, long microseconds,
                       long utcOffsetSeconds) {
    char text[256];
    Buffer out{text, sizeof text};
    putName(out, libraryVersion, utcSeconds, microseconds, utcOffsetSeconds);
    return QString::fromLatin1(text);
}

Setup defaultSetup() {
    Setup setup;
    setup.documentsFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString programPath = QCoreApplication::instance() != nullptr
                                    ? QCoreApplication::applicationFilePath()
                                    : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    // Without the program's own path there is no telling where the reporter
    // is: a guess ("/" + its name) could start some other program, so the
    // crash then only ends the process. The program folder is the path up to
    // its last '/'; a path without one is taken whole as the folder.
    if (!programPath.isEmpty()) {
        const qsizetype slash = programPath.lastIndexOf(QLatin1Char('/'));
        const QString programFolder = slash < 0 ? programPath : programPath.left(slash);
        setup.reporterProgram = programFolder + QLatin1Char('/') + QLatin1String(kReporterFileName);
    }
    uint64 version = 0;
    if (vmxclient_getClientLibVersionNumber(&version) == 0) setup.libraryVersion = version;
    setup.utcOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
    return setup;
}

void installCrashHandler() { installCrashHandler(defaultSetup()); }

void installCrashHandler(const Setup& setup) {
    QString folder = setup.documentsFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    // The documents folder is made now when it is missing (a fresh account
    // has none): inside the handler no folder can be made, and the report
    // would have nowhere to go.
    if (!folder.isEmpty()) QDir().mkpath(folder);
    copyTo(g_folder, QFile::encodeName(folder));
    QString fallback = QDir::tempPath();
    if (!fallback.endsWith(QLatin1Char('/'))) fallback += QLatin1Char('/');
    copyTo(g_fallbackFolder, QFile::encodeName(fallback));
    copyTo(g_reporter, QFile::encodeName(setup.reporterProgram));
    // The reporter sits in the program folder: its path up to the last
    // separator. A bare name has no folder to change to.
    const qsizetype separator = setup.reporterProgram.lastIndexOf(QLatin1Char('/'));
    copyTo(g_programFolder,
           separator < 0 ? QByteArray() : QFile::encodeName(setup.reporterProgram.left(qMax<qsizetype>(separator, 1))));
    g_libraryVersion = setup.libraryVersion;
    g_utcOffset = setup.utcOffsetSeconds;

    // backtrace() loads its unwinder on first use, which allocates: do that
    // now rather than in a crashed process.
    void* warmUp[2];
    backtrace(warmUp, 2);

    stack_t stack{};
    stack.ss_sp = g_altStack;
    stack.ss_size = sizeof g_altStack;
    sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = &onSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) sigaction(signalNumber, &action, nullptr);
    std::set_terminate(&onTerminate);
}

namespace {

// Creates the report `folder` + name; -1 when it cannot be made there.
int createReport(const char* folder, const timespec& now) {
    Buffer path{g_reportPath, sizeof g_reportPath};
    path.put(folder);
    putName(path, g_libraryVersion, now.tv_sec, now.tv_nsec / 1000, g_utcOffset);
    return ::open(g_reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

}  // namespace

void writeCrashDump(int signalNumber) {
    // A second crash while the first is reported (another thread, or the
    // report itself) just ends the process.
    if (g_handling.exchange(true)) _exit(255);

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // A report that cannot be created in the documents folder (removed
    // since the start, full, not writable) goes to the temp folder. Left
    // without a file, as a plain reading of the start-up steps has it, the
    // crash would leave no trace and the reporter would be handed the path
    // of a file that does not exist.
    int fd = createReport(g_folder, now);
    if (fd < 0 && g_fallbackFolder[0] != '\0') fd = createReport(g_fallbackFolder, now);
    if (fd >= 0) {
        fchmod(fd, 0600);  // an older report of the same name keeps no wider mode
        char line[128];
        Buffer head{line, sizeof line};
        head.put("Crash: ");
        head.put(signalName(signalNumber));
        head.put(" (signal ");
        head.putNumber(std::uint64_t(signalNumber));
        head.put(")\n");
        if (g_uncaughtException != 0) head.put("Uncaught exception\n");
        head.put("Backtrace:\n");
        writeAll(fd, line);
        void* frames[64];
        const int count = backtrace(frames, 64);
        backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }

    if (g_reporter[0] != '\0') {
        // _Fork, not fork: fork runs the allocator's fork handlers, which
        // take its arena locks. A crash inside the allocator (a corrupted
        // heap aborts with its lock held) would then wait on itself for
        // good, with no report started and the process never ending.
        // _Fork runs no handlers and is async-signal-safe.
        const pid_t child = _Fork();
        if (child == 0) {
            // The reporter starts in the program folder, not in whatever
            // folder the crashed program was in; a folder that cannot be
            // entered still lets it start.
            if (g_programFolder[0] != '\0') {
                const int entered = chdir(g_programFolder);
                (void)entered;
            }
            execv(g_reporter, fd >= 0 ? g_reporterArgv : g_reporterArgvNoReport);
            _exit(127);
        }
    }
    _exit(255);
}

}  // namespace crashhandler
