# Client library: a public getter against a direct model read, and whole
# connection cycles against the loopback server.
if(EXISTS ${CMAKE_SOURCE_DIR}/client/clientlib/clientlib.cmake AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_benchmark(NAME bench_clientlib
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_clientlib.cpp
    LIBS vmx_clientlib vmx_loopbackserver)
endif()
