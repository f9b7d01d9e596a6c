# Converter and resampler throughput against a plain copy, and the time of one
# 10 ms playback pull.
vmx_add_benchmark(NAME bench_sounddevices
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_sounddevices.cpp
  LIBS vmx_sounddevices)
