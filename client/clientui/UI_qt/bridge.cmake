# Library event bridge: the callback tables handed to the client library,
# one JumpPad of queued signals per connection, and the return-code
# callbacks through which server answers find their requester.
file(GLOB VMX_BRIDGE_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/bridge/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bridge/*.h
)
add_library(vmx_bridge ${VMX_UI_LIBRARY_TYPE} ${VMX_BRIDGE_SOURCES})
target_include_directories(vmx_bridge PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/bridge)
target_link_libraries(vmx_bridge PUBLIC vmx_uifoundation Qt6::Core)
set_target_properties(vmx_bridge PROPERTIES AUTOMOC ON)
