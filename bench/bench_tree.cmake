# Channel tree: building a large tree through the model with a view attached
# against linking the same items bare, and one full-viewport repaint against
# the default delegate (printed ratios).
if(TARGET vmx_tree)
  vmx_add_benchmark(NAME bench_tree
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tree/bench_tree.cpp
    LIBS vmx_tree Qt6::Widgets)
endif()
# The tree fed live from the loopback server through the real library and
# the bridge: server-made client moves seen in the model (view attached) and
# by a bridge slot against the library alone, and a repaint of that tree
# against the default delegate (printed ratios).
set(_vmx_tree_live_t ${CMAKE_SOURCE_DIR}/tests/client/clientui/UI_qt)
if(TARGET vmx_tree AND TARGET vmx_bridge AND TARGET vmx_loopbackserver)
  vmx_add_benchmark(NAME bench_treelive
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tree/bench_treelive.cpp ${_vmx_tree_live_t}/bridge/bridgetestserver.cpp
    LIBS vmx_tree vmx_bridge vmx_loopbackserver Qt6::Widgets Qt6::Test)
  if(TARGET bench_treelive)
    target_include_directories(bench_treelive PRIVATE ${_vmx_tree_live_t}/tree ${_vmx_tree_live_t}/bridge)
  endif()
endif()
