/*
 * Keeps the one seam the whole process shares; installing null brings back the built-in default,
 * and replacing a seam can end references current() gave earlier.
 */
#include "virtualserverfieldsseam.h"

namespace {
std::shared_ptr<VirtualServerFieldsSeam>& installed() {
    static std::shared_ptr<VirtualServerFieldsSeam> seam;
    return seam;
}
}  // namespace

VirtualServerFieldsSeam& VirtualServerFieldsSeam::current() {
    static VirtualServerFieldsSeam standIn;
    return installed() ? *installed() : standIn;
}

void VirtualServerFieldsSeam::install(std::shared_ptr<VirtualServerFieldsSeam> seam) { installed() = std::move(seam); }
