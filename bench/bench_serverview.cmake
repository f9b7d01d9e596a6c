# Server view: connecting until the whole tree of a large server is shown
# (2,000 channels, 5,000 clients) against the library alone reaching an
# established connection with the same lists (printed ratio).
set(_vmx_sv_bench_t ${CMAKE_SOURCE_DIR}/tests/client/clientui/UI_qt)
if(TARGET vmx_serverview AND TARGET vmx_loopbackserver)
  vmx_add_benchmark(NAME bench_serverview
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/serverview/bench_serverview.cpp ${_vmx_sv_bench_t}/bridge/bridgetestserver.cpp
    LIBS vmx_serverview vmx_loopbackserver Qt6::Widgets Qt6::Test)
  if(TARGET bench_serverview)
    target_include_directories(bench_serverview PRIVATE ${_vmx_sv_bench_t}/bridge)
  endif()
endif()
