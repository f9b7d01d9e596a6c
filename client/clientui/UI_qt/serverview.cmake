# The server view: the tab of one server connection (sources in
# serverview/, its seams to later subsystems in serverview/seams/) and the
# one-tab server tab widget the program uses until the server tabs exist.
file(GLOB VMX_SERVERVIEW_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/serverview/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serverview/*.h
  ${CMAKE_CURRENT_LIST_DIR}/serverview/seams/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serverview/seams/*.h)
add_library(vmx_serverview ${VMX_UI_LIBRARY_TYPE} ${VMX_SERVERVIEW_SOURCES})
target_include_directories(vmx_serverview PUBLIC ${CMAKE_CURRENT_LIST_DIR}/serverview ${CMAKE_CURRENT_LIST_DIR})
# The shell and the tree are defined by files included after this one;
# target names resolve when the build is generated.
target_link_libraries(vmx_serverview PUBLIC vmx_uifoundation vmx_pluginsupport vmx_shell vmx_bridge vmx_tree vmxclient
  Qt6::Widgets Qt6::Network)
set_target_properties(vmx_serverview PROPERTIES AUTOMOC ON)
