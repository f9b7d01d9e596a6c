# Bookmark storage: save and load of 2,000 bookmarks in 50 folders against
# the same rows through the sqlite3 C API in one transaction. Printed ratio.
if(TARGET vmx_bookmarks AND TARGET SQLite::SQLite3)
  vmx_add_benchmark(NAME bench_bookmarkstore
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bookmarks/bench_bookmarkstore.cpp
    LIBS vmx_bookmarks SQLite::SQLite3)
endif()
