#include "accounting/accountinglog.h"

#include "common/log/log.h"

namespace Vocamesh3Accounting {

void logAssertion(const char* expression, const char* source, int line) {
    vmxReportAssertion(expression, source, line, "", "");
}

void logWarning(const std::string& message) { logMessage(message, LogLevel_WARNING, "", 0); }

}  // namespace Vocamesh3Accounting
