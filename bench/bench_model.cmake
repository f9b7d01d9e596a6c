# Throughput of command text parsing and of the channel/client model.
vmx_add_benchmark(NAME bench_model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_model.cpp
  LIBS vmx_model)
