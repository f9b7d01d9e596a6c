# Capture sound setup: one tick of the voice level meter (the library's
# loudness read on a handler capturing from the file backend, the sample,
# the paint into an image) against a bare QProgressBar of that size painted
# into the same image (printed ratio).
if(TARGET vmx_soundsetup)
  vmx_add_benchmark(NAME bench_soundsetup_capture
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/soundsetup/bench_vadmeter.cpp
    LIBS vmx_soundsetup Qt6::Widgets)
  if(TARGET bench_soundsetup_capture AND TARGET soundbackend_file)
    add_dependencies(bench_soundsetup_capture soundbackend_file)
  endif()
endif()
