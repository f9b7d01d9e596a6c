vmx_add_fuzzer(NAME fuzz_serverlist_answer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_serverlist_answer.cpp
  LIBS vmx_serverlist)
# The server-list cache file read back from disk.
vmx_add_fuzzer(NAME fuzz_serverlist_cache
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_serverlist_cache.cpp
  LIBS vmx_serverlist)
