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
# A list of 1,000 client entries resolved on a live view of 10,000 clients
# against a bare hash lookup of the same identifiers (printed ratio).
set(_vmx_wh_bench_t ${CMAKE_SOURCE_DIR}/tests/client/clientui/UI_qt)
if(TARGET vmx_whisper AND TARGET vmx_serverview AND TARGET vmx_loopbackserver)
  vmx_add_benchmark(NAME bench_whisperresolve
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/whisper/bench_whisperresolve.cpp ${_vmx_wh_bench_t}/bridge/bridgetestserver.cpp
    LIBS vmx_whisper vmx_serverview vmx_loopbackserver Qt6::Widgets Qt6::Test)
  if(TARGET bench_whisperresolve)
    target_include_directories(bench_whisperresolve PRIVATE ${_vmx_wh_bench_t}/bridge)
  endif()
endif()
