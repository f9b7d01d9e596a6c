vmx_add_benchmark(NAME bench_serverlist
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_serverlist.cpp
  LIBS vmx_serverlist)
