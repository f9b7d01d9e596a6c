#pragma once
// Populating fresh anonymous memory before it is written. On a virtual
// machine every first touch of a 4 KiB page is a fault of a few
// microseconds; where the kernel grants a 2 MiB page for a range the first
// touch brings all of it, otherwise MADV_POPULATE_WRITE brings many pages in
// one call for about half the price of as many faults.

#include <cstddef>

namespace freshpages {
constexpr size_t kPage = 4096;
constexpr size_t kHugePage = size_t{2} << 20;

// Faults [p, p + bytes) in for writing without changing its bytes. False
// when it could not (the kernel lacks MADV_POPULATE_WRITE, before Linux
// 5.14, or memory is short): the pages then fault where they are written.
bool populate(void* p, size_t bytes);

// After a fault at the start of the 2 MiB aligned range `hugeStart`: true
// when that fault brought the whole range (a huge page), false when only
// its own 4 KiB came.
bool isHugePage(void* hugeStart);

// Tests: huge pages are refused (MADV_NOHUGEPAGE) for the memory that
// adviseHuge() is asked about, as on a system that grants none.
void refuseHugePagesForTesting(bool refuse);
// Asks for huge pages for [p, p + bytes), or refuses them under the hook.
void adviseHuge(void* p, size_t bytes);
}  // namespace freshpages
