# Round trip of one command through the transport and the loopback server,
# against a bare UDP echo on the same machine (printed ratio).
if(TARGET vmx_loopback_clientdriver)
  vmx_add_benchmark(NAME bench_loopback
    SOURCES ${CMAKE_SOURCE_DIR}/tests/loopbackserver/bench_loopback.cpp
    LIBS vmx_loopback_clientdriver)
endif()
