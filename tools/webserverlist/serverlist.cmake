# Server-list client: cache file, protocol, worker thread, filter, records and
# the built-in country table.
add_library(vmx_serverlist STATIC
  ${CMAKE_CURRENT_LIST_DIR}/clientcache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clientclient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clienterror.cpp
  ${CMAKE_CURRENT_LIST_DIR}/countrytable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/findserverfilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serverlistprotocol.cpp
)
target_include_directories(vmx_serverlist PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vmx_serverlist PUBLIC vmx_accounting Boost::boost Threads::Threads)
