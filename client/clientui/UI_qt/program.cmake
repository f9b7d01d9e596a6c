# The program: target vmxclient_program, file "vmxclient" (the library
# target already has the name "vmxclient"). Its entry lives in
# shell/main.cpp, which the shell library's source glob also picks up; the
# target is defined once every UI target of this folder exists, so it links
# all of them.
if(NOT TARGET vmx_uifoundation)
  return()
endif()

function(_vmx_add_program)
  if(NOT TARGET vmx_shell)
    return()
  endif()
  get_target_property(_shell_sources vmx_shell SOURCES)
  list(FILTER _shell_sources EXCLUDE REGEX "/shell/main\\.cpp$")
  set_property(TARGET vmx_shell PROPERTY SOURCES ${_shell_sources})

  add_executable(vmxclient_program ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/shell/main.cpp)
  set_target_properties(vmxclient_program PROPERTIES AUTOMOC ON OUTPUT_NAME vmxclient)
  target_link_libraries(vmxclient_program PRIVATE vmx_shell vmx_pluginsupport vmx_uifoundation)
  foreach(_t vmx_bridge vmx_tree)
    if(TARGET ${_t})
      target_link_libraries(vmxclient_program PRIVATE ${_t})
    endif()
  endforeach()
  if(TARGET vmx_tree)
    target_compile_definitions(vmxclient_program PRIVATE VMX_PROGRAM_HAVE_TREE)
  endif()
  # The server view: a real connection tab in the window's tab widget.
  if(TARGET vmx_serverview)
    target_link_libraries(vmxclient_program PRIVATE vmx_serverview)
    target_compile_definitions(vmxclient_program PRIVATE VMX_PROGRAM_HAVE_SERVERVIEW)
  endif()
  # The server tabs: one tab per connection in place of the one-tab stand-in.
  if(TARGET vmx_servertabs)
    target_link_libraries(vmxclient_program PRIVATE vmx_servertabs)
    target_compile_definitions(vmxclient_program PRIVATE VMX_PROGRAM_HAVE_SERVERTABS)
  endif()
  # Global hotkeys: the real key bindings thread in the window's seam.
  if(TARGET vmx_hotkeys)
    target_link_libraries(vmxclient_program PRIVATE vmx_hotkeys)
    target_compile_definitions(vmxclient_program PRIVATE VMX_PROGRAM_HAVE_HOTKEYS)
  endif()
  # The chat area and the offline-message windows.
  if(TARGET vmx_chat)
    target_link_libraries(vmxclient_program PRIVATE vmx_chat)
    target_compile_definitions(vmxclient_program PRIVATE VMX_PROGRAM_HAVE_CHAT)
  endif()
  # The real event bridge replaces the window's stand-in (main.cpp).
  if(TARGET vmx_bridge)
    target_compile_definitions(vmxclient_program PRIVATE VMX_PROGRAM_HAVE_BRIDGE)
  endif()
  # The association script and the desktop entry lie beside the program.
  add_custom_command(TARGET vmxclient_program POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
      ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/shell/typebinder $<TARGET_FILE_DIR:vmxclient_program>/typebinder
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
      ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/shell/vmxclient.desktop $<TARGET_FILE_DIR:vmxclient_program>/vmxclient.desktop)
  # The icons the window shows.
  if(TARGET vmx_default_icons)
    add_dependencies(vmxclient_program vmx_default_icons)
  endif()
  install(TARGETS vmxclient_program RUNTIME DESTINATION bin)
  install(PROGRAMS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/shell/typebinder DESTINATION bin)
endfunction()

cmake_language(DEFER CALL _vmx_add_program)
