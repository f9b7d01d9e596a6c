#include "accounting/accountinglog.h"

#if VMX_HAVE_FOUNDATION
#include "common/log/log.h"
#else
#include <cstdio>
#endif

namespace Vocamesh3Accounting {

void logAssertion(const char* expression, const char* source, int line) {
#if VMX_HAVE_FOUNDATION
    vmxReportAssertion(expression, source, line, "", "");
#else
    std::fprintf(stderr, "Assertion \"%s\" failed at %s:%d; \n", expression, source, line);
#endif
}

void logWarning(const std::string& message) {
#if VMX_HAVE_FOUNDATION
    logMessage(message, LogLevel_WARNING, "", 0);
#else
    std::fprintf(stderr, "%s\n", message.c_str());
#endif
}

}  // namespace Vocamesh3Accounting
