# The stand-in list service, a small library: these tests and the server
# list window's tests run against it.
add_library(vmx_fakeserverlistservice STATIC ${CMAKE_CURRENT_LIST_DIR}/fakeserverlistservice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fakeserverlistservice.h)
target_include_directories(vmx_fakeserverlistservice PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vmx_fakeserverlistservice PUBLIC vmx_serverlist Threads::Threads)

vmx_add_test(NAME test_serverlist
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/protocol_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/places_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clientcache_test.cpp
  LIBS vmx_fakeserverlistservice vmx_serverlist
  TIMEOUT 60)

vmx_add_test(NAME test_serverlist_client
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/clientclient_test.cpp
  LIBS vmx_fakeserverlistservice vmx_serverlist
  LABELS tsan
  TIMEOUT 120)
