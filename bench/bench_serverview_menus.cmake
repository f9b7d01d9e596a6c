# Server view: filling a client's context menu on a connected view whose
# server has 300 server groups and 300 channel groups, against a bare QMenu
# given the same entries (printed ratio).
set(_vmx_svmenu_t ${CMAKE_SOURCE_DIR}/tests/client/clientui/UI_qt)
if(TARGET vmx_serverview AND TARGET vmx_loopbackserver)
  vmx_add_benchmark(NAME bench_serverview_menus
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/serverview/bench_serverview_menus.cpp
            ${_vmx_svmenu_t}/bridge/bridgetestserver.cpp
    LIBS vmx_serverview_testsupport vmx_loopbackserver Qt6::Widgets Qt6::Test)
  if(TARGET bench_serverview_menus)
    target_include_directories(bench_serverview_menus PRIVATE ${_vmx_svmenu_t}/bridge ${_vmx_svmenu_t}/serverview)
  endif()
endif()
