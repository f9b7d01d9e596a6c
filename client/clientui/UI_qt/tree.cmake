# The channel tree of a connection: items, model, painting, view, inline
# rename, drag and drop and search (sources in tree/).
file(GLOB VMX_TREE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/tree/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tree/*.h)
add_library(vmx_tree ${VMX_UI_LIBRARY_TYPE} ${VMX_TREE_SOURCES})
target_include_directories(vmx_tree PUBLIC ${CMAKE_CURRENT_LIST_DIR}/tree)
target_link_libraries(vmx_tree PUBLIC vmx_uifoundation)
set_target_properties(vmx_tree PROPERTIES AUTOMOC ON)
