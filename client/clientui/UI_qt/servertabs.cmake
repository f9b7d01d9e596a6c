# The server tabs, the info frame with its server, channel and client pages,
# and the per-server windows (connection info, virtual server editor).
# Sources and forms in servertabs/.
file(GLOB VMX_SERVERTABS_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/servertabs/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/servertabs/*.h
  ${CMAKE_CURRENT_LIST_DIR}/servertabs/*.ui)
add_library(vmx_servertabs ${VMX_UI_LIBRARY_TYPE} ${VMX_SERVERTABS_SOURCES})
target_include_directories(vmx_servertabs PUBLIC ${CMAKE_CURRENT_LIST_DIR}/servertabs)
target_link_libraries(vmx_servertabs PUBLIC vmx_serverview vmx_tree vmx_bridge vmx_shell vmx_pluginsupport
  vmx_uifoundation vmxclient Qt6::Widgets Qt6::Network)
set_target_properties(vmx_servertabs PROPERTIES AUTOMOC ON AUTOUIC ON)
