/*
 * Wraps dlopen, dlsym and dlclose behind Qt strings; lookup and closing accept a null handle and
 * then do nothing.
 */
#include "pluginsupport_library.h"

#include <QFile>

#include <dlfcn.h>

namespace pluginlibrary {

void* open(const QString& path, QString* error) {
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && error != nullptr) {
        // dlerror clears its text once read, so it is fetched a single time, right after the
        // failed dlopen.
        const char* reason = dlerror();
        *error = QString::fromLocal8Bit(reason != nullptr ? reason : "");
    }
    return handle;
}

void* symbol(void* handle, const char* name) {
    if (handle == nullptr) return nullptr;
    return dlsym(handle, name);
}

void close(void* handle) {
    if (handle != nullptr) dlclose(handle);
}

}  // namespace pluginlibrary
