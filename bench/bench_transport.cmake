vmx_add_benchmark(NAME bench_transport SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_transport.cpp LIBS vmx_transport)
