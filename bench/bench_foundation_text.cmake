# Command-text escaping and unescaping throughput against a plain copy of the same text.
vmx_add_benchmark(NAME bench_foundation_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/foundation/bench_foundation_text.cpp
  LIBS vmx_foundation)
