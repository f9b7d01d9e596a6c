# Whisper lists: 100 lists of 100 entries saved and loaded through the real
# settings file against bare setValue/getValue of the same rows (printed
# ratio).
if(TARGET vmx_whisper)
  vmx_add_benchmark(NAME bench_whisperstorage
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/whisper/bench_whisperstorage.cpp
    LIBS vmx_whisper)
endif()
