# Capture chain cost per 20 ms period for each codec (prints ratios).
vmx_add_benchmark(NAME bench_capture
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_capture.cpp
  LIBS vmx_capture)
