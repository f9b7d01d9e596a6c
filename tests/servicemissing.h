#pragma once
// A test that needs a service the test command starts for it (a private
// PulseAudio server, a name server in a namespace of its own, ...) skips,
// with the reason, where that service cannot be had: a developer's machine
// without root or without the package. In CI (CI=true) every such service
// is set up by the test command itself, so one that did not start is a
// fault of the run and fails the test instead of letting it pass unseen.
//
//   if (!pulse.running()) VMX_SERVICE_MISSING_QT(pulse.why().c_str());
//   if (!pulse.running()) VMX_SERVICE_MISSING_GTEST("no server: " << pulse.why());
//
// Skips that are part of a test's design (a processor feature, a font
// size) stay plain skips.

#include <cstdlib>
#include <cstring>

namespace vmxtest {

inline bool servicesMustStart() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

}  // namespace vmxtest

// Qt Test: `why` is a const char*.
#define VMX_SERVICE_MISSING_QT(why)                                                   \
    do {                                                                              \
        if (::vmxtest::servicesMustStart())                                           \
            QFAIL(qPrintable(QStringLiteral("CI=true, where this must start: ") +     \
                             QString::fromLocal8Bit(why)));                           \
        QSKIP(why);                                                                   \
    } while (false)

// GoogleTest: `message` is anything a test message takes with <<.
#define VMX_SERVICE_MISSING_GTEST(message)                                            \
    do {                                                                              \
        if (::vmxtest::servicesMustStart())                                           \
            GTEST_FAIL() << "CI=true, where this must start: " << message;            \
        GTEST_SKIP() << message;                                                      \
    } while (false)
