/*
 * Serves the installed source, or a default while none is set; the pointer is not owned.
 */
#include "filelinksource.h"

namespace {
const FileLinkSource* g_installed = nullptr;
}

const FileLinkSource& FileLinkSource::current() {
    static const FileLinkSource standIn;
    return g_installed != nullptr ? *g_installed : standIn;
}

void FileLinkSource::setCurrent(const FileLinkSource* source) {
    g_installed = source;
}
