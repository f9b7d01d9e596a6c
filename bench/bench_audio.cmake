# Notifications, 3D sound and audio tools: an hour of 10 ms voice-hook
# blocks balanced, mixed and written by the recorder against bare copies and
# writes of the same bytes; 10,000 3D positions saved and loaded through the
# real settings file against bare setValue/getValue of the same rows; 1,000
# editor items painted against a bare scene of as many ellipses (printed
# ratios).
if(TARGET vmx_audio)
  vmx_add_benchmark(NAME bench_recordermix
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/bench_recordermix.cpp
    LIBS vmx_audio)
  vmx_add_benchmark(NAME bench_positions3d
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/bench_positions3d.cpp
    LIBS vmx_audio)
  vmx_add_benchmark(NAME bench_sound3deditor
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/bench_sound3deditor.cpp
    LIBS vmx_audio)
endif()
