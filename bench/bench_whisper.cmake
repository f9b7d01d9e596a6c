# Whisper lists: 100 lists of 100 entries saved and loaded through the real
# settings file against bare setValue/getValue of the same rows, and the
# quick-access filter over 10,000 clients against a bare recursive proxy
# (printed ratios).
if(TARGET vmx_whisper)
  vmx_add_benchmark(NAME bench_whisperstorage
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/whisper/bench_whisperstorage.cpp
    LIBS vmx_whisper)
  vmx_add_benchmark(NAME bench_whisperfilter
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/whisper/bench_whisperfilter.cpp
    LIBS vmx_whisper)
endif()
