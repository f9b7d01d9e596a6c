# Application shell: single-instance hand-over, server links, the link
# opener, platform helpers (platform/), tray icon and the small status-bar
# and dialog widgets.
file(GLOB VMX_SHELL_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/shell/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell/*.h
  ${CMAKE_CURRENT_LIST_DIR}/shell/platform/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell/platform/*.h
  ${CMAKE_CURRENT_LIST_DIR}/shell/seams/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell/seams/*.h
)
add_library(vmx_shell ${VMX_UI_LIBRARY_TYPE} ${VMX_SHELL_SOURCES})
target_include_directories(vmx_shell PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vmx_shell PUBLIC vmx_uifoundation Qt6::Widgets Qt6::Network Qt6::DBus)
# The main window's voice-data hooks walk the plug-ins.
target_link_libraries(vmx_shell PUBLIC vmx_pluginsupport)
set_target_properties(vmx_shell PROPERTIES AUTOMOC ON)
# The full-screen test of the platform helpers asks the X server directly.
find_library(VMX_XCB_LIBRARY xcb)
if(VMX_XCB_LIBRARY)
  target_link_libraries(vmx_shell PRIVATE ${VMX_XCB_LIBRARY})
  target_compile_definitions(vmx_shell PRIVATE VMX_SHELL_HAVE_XCB)
endif()

# The ping widget's six images, drawn for this program and rendered into the
# default icon pack like the pack's other icons.
if(COMMAND vmx_render_icon)
  set(_vmx_rendered)
  foreach(name disconnected calculating 1 2 3 4)
    vmx_render_icon(ping_${name} ${_vmx_program_dir}/gfx/default/16x16_ping_${name}.png)
  endforeach()
  add_custom_target(vmx_shell_icons DEPENDS ${_vmx_rendered})
  add_dependencies(vmx_shell vmx_shell_icons)
endif()
