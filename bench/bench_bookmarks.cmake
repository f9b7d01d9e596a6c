# Address lookup: 200 lookups of a name with an SRV record through the
# interface's lookup bridge against 200 bare SRV queries with an address
# resolution each, on a dnsmasq of the bench's own network namespace
# (root only; elsewhere it says why it skipped). Printed ratio.
if(TARGET vmx_bookmarks)
  vmx_add_benchmark(NAME bench_bookmarks
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bookmarks/bench_bookmarks.cpp
    LIBS vmx_bookmarks resolv)
  if(TARGET bench_bookmarks)
    set_target_properties(bench_bookmarks PROPERTIES AUTOMOC ON)
  endif()
endif()
