# Library event bridge: events per second from a library thread to a UI
# thread slot, against bare queued QMetaObject::invokeMethod.
if(TARGET vmx_bridge)
  vmx_add_benchmark(NAME bench_bridge
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bridge/bench_bridge.cpp
    LIBS vmx_bridge)
endif()
