vmx_add_test(NAME test_serverlist
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fakeserverlistservice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/protocol_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/places_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clientcache_test.cpp
  LIBS vmx_serverlist
  TIMEOUT 60)

vmx_add_test(NAME test_serverlist_client
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fakeserverlistservice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/clientclient_test.cpp
  LIBS vmx_serverlist
  LABELS tsan
  TIMEOUT 120)
