# Channel tree: building a large tree through the model with a view attached
# against linking the same items bare, and one full-viewport repaint against
# the default delegate (printed ratios).
if(TARGET vmx_tree)
  vmx_add_benchmark(NAME bench_tree
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tree/bench_tree.cpp
    LIBS vmx_tree Qt6::Widgets)
endif()
