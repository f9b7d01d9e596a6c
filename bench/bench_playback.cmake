# Voice playback costs: mixing, decoding and the playback pass (prints ratios).
if(TARGET vmx_playback)
  vmx_add_benchmark(NAME bench_playback
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_playback.cpp
    LIBS vmx_playback)
endif()
