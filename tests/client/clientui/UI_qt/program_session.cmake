# The program as main() composes it (its install functions, the real main
# window) in a normal session against the loopback server, under a private
# X server so the hotkeys' X11 backend runs as it does for a user. The
# program's target is defined after the tests' folders are read.
function(_vmx_add_program_session_test)
if(TARGET vmxclient_program AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  # Every source of the program but its entry point.
  get_target_property(_program_sources vmxclient_program SOURCES)
  get_target_property(_program_dir vmxclient_program SOURCE_DIR)
  set(_sources)
  foreach(_s IN LISTS _program_sources)
    if(NOT _s MATCHES "main\\.cpp$")
      if(NOT IS_ABSOLUTE ${_s})
        set(_s ${_program_dir}/${_s})
      endif()
      list(APPEND _sources ${_s})
    endif()
  endforeach()
  get_target_property(_program_libs vmxclient_program LINK_LIBRARIES)
  vmx_add_qtest(NAME tst_normalsession
    SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program/tst_normalsession.cpp ${_sources}
    LIBS ${_program_libs} vmx_loopbackserver
    XVFB TIMEOUT 600
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  if(TARGET tst_normalsession)
    add_dependencies(tst_normalsession vmxclient_program)
    # The connection-info windows' headers include their generated forms.
    target_include_directories(tst_normalsession PRIVATE
      $<TARGET_PROPERTY:vmx_servertabs,BINARY_DIR>/vmx_servertabs_autogen/include)
  endif()
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_program_session_test)
