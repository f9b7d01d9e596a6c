#pragma once
// The system loader behind the plug-in host: open a shared object, look up
// an export, close it again. One place for the platform's calls.

#include <QString>

namespace pluginlibrary {

// Loads the file at its full path with every symbol bound now and kept
// private to the plug-in. Null on failure, with the loader's reason in
// *error.
void* open(const QString& path, QString* error);
// The address of an exported symbol, null when it is missing.
void* symbol(void* handle, const char* name);
void close(void* handle);

}  // namespace pluginlibrary
