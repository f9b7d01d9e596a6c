# Mouth-to-ear latency of two clients on the loopback server through the
# "file" sound backend, against frame length + look-ahead + one device period.
if(TARGET vmx_soundwiring AND TARGET vmx_loopbackserver)
  vmx_add_benchmark(NAME bench_voicepath SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_voicepath.cpp
    LIBS vmx_soundwiring vmx_loopbackserver PkgConfig::OPUS)
  if(TARGET bench_voicepath)
    # the WAV files of the voice path tests
    target_include_directories(bench_voicepath PRIVATE ${CMAKE_SOURCE_DIR}/tests/client/clientlib/voicepath)
  endif()
  if(TARGET bench_voicepath AND TARGET soundbackend_file)
    add_dependencies(bench_voicepath soundbackend_file)
  endif()
endif()
