# Login of a connection handler to a large loopback server, against the same
# command texts applied to a bare model.
if(TARGET vmx_schandler AND TARGET vmx_loopbackserver)
  vmx_add_benchmark(NAME bench_schandler
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_schandler.cpp
    LIBS vmx_schandler vmx_loopbackserver)
endif()
