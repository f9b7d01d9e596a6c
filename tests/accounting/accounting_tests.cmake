vmx_add_test(NAME test_accounting
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/iobuffer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tcpconnection_test.cpp
  LIBS vmx_accounting
  LABELS tsan
  TIMEOUT 60)
