/*
 * Holds the process's one sound page hook.
 */
#include "options/optionssoundpages.h"

namespace {
std::shared_ptr<OptionsSoundPages>& installed() {
    static std::shared_ptr<OptionsSoundPages> hook;
    return hook;
}
}  // namespace

OptionsSoundPages& OptionsSoundPages::current() {
    static OptionsSoundPages standIn;
    return installed() ? *installed() : standIn;
}

// The old hook's share is released here, so a reference kept from current() may dangle.
void OptionsSoundPages::setCurrent(std::shared_ptr<OptionsSoundPages> hook) {
    installed() = std::move(hook);
}
