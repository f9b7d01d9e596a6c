# Server tabs: switching through ten real tabs against a bare QTabWidget of
# ten tree-view pages (printed ratio).
set(_vmx_tabsbench_t ${CMAKE_SOURCE_DIR}/tests/client/clientui/UI_qt)
if(TARGET vmx_servertabs AND TARGET vmx_serverview_testsupport AND TARGET vmx_loopbackserver)
  vmx_add_benchmark(NAME bench_servertabs_switch
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/servertabs/bench_servertabs_switch.cpp
            ${_vmx_tabsbench_t}/bridge/bridgetestserver.cpp
    LIBS vmx_servertabs vmx_serverview_testsupport vmx_loopbackserver Qt6::Widgets Qt6::Test)
  if(TARGET bench_servertabs_switch)
    target_include_directories(bench_servertabs_switch PRIVATE ${_vmx_tabsbench_t}/bridge ${_vmx_tabsbench_t}/serverview)
  endif()
endif()
