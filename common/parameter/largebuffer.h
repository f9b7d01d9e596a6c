#pragma once
// Memory of the parser's text copy and lists. A login's lists
// are megabytes; from the ordinary heap each 4 KiB page of such a buffer is
// touched for the first time by the parse, and on a virtual machine a first
// touch costs as much as parsing the page. Buffers from 1 MiB on are mapped
// in whole 2 MiB steps on a 2 MiB boundary and asked for as huge pages
// (where none is granted, the asked-for bytes are populated at once);
// smaller ones come from operator new. Under a sanitizer every buffer comes
// from operator new, so that the sanitizer sees it.

#include <cstddef>
#include <new>

namespace largebuffer {
void* allocate(size_t bytes);
void deallocate(void* p, size_t bytes) noexcept;
}  // namespace largebuffer
