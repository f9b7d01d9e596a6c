# Tests of the main window's second half: crash handler, hotkey dispatch,
# voice-data hooks, own status, chat line, quit, status events and the
# per-server state files. Sources live in mainwindow/ beside this file.
if(NOT TARGET vmx_shell)
  return()
endif()
set(_mwb ${CMAKE_CURRENT_LIST_DIR}/mainwindow)

# The crash handler is tested in children that really die.
vmx_add_qtest(NAME mainwindow_crashhandler_test
  SOURCES ${_mwb}/tst_crashhandler.cpp LIBS vmx_shell)
if(TARGET mainwindow_crashhandler_test)
  add_executable(mainwindow_crash_helper ${_mwb}/helper_crash.cpp)
  target_link_libraries(mainwindow_crash_helper PRIVATE vmx_shell)
  add_dependencies(mainwindow_crashhandler_test mainwindow_crash_helper)
  target_compile_definitions(mainwindow_crashhandler_test PRIVATE
    CRASH_HELPER="$<TARGET_FILE:mainwindow_crash_helper>")
endif()

vmx_add_qtest(NAME mainwindow_hotkeys_test
  SOURCES ${_mwb}/tst_hotkeys.cpp LIBS vmx_shell)
vmx_add_qtest(NAME mainwindow_status_test
  SOURCES ${_mwb}/tst_status.cpp LIBS vmx_shell)
vmx_add_qtest(NAME mainwindow_chatline_test
  SOURCES ${_mwb}/tst_chatline.cpp LIBS vmx_shell)
vmx_add_qtest(NAME mainwindow_tray_test
  SOURCES ${_mwb}/tst_tray.cpp LIBS vmx_shell)
vmx_add_qtest(NAME mainwindow_events_test
  SOURCES ${_mwb}/tst_events.cpp LIBS vmx_shell)
vmx_add_qtest(NAME mainwindow_serverstate_test
  SOURCES ${_mwb}/tst_serverstate.cpp LIBS vmx_shell)

# Voice-data hooks with real plug-ins, deactivated while audio threads walk.
set(VMX_VOICEHOOK_ROOT ${CMAKE_CURRENT_BINARY_DIR}/mainwindow_voicehooks)
vmx_add_qtest(NAME mainwindow_voicehooks_test
  SOURCES ${_mwb}/tst_voicehooks.cpp LIBS vmx_shell
  LABELS tsan)
if(TARGET mainwindow_voicehooks_test)
  target_compile_definitions(mainwindow_voicehooks_test PRIVATE VMX_VOICEHOOK_ROOT="${VMX_VOICEHOOK_ROOT}")
  foreach(i RANGE 1 2)
    add_library(mainwindow_voicehook_plugin${i} MODULE ${_mwb}/voicehookplugin.cpp)
    target_include_directories(mainwindow_voicehook_plugin${i} PRIVATE
      ${CMAKE_SOURCE_DIR}/client/clientui/include ${CMAKE_SOURCE_DIR}/client/clientlib/include)
    target_compile_definitions(mainwindow_voicehook_plugin${i} PRIVATE VHP_INDEX=${i})
    set_target_properties(mainwindow_voicehook_plugin${i} PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME vh${i}
      LIBRARY_OUTPUT_DIRECTORY ${VMX_VOICEHOOK_ROOT}/plugins)
    add_dependencies(mainwindow_voicehooks_test mainwindow_voicehook_plugin${i})
  endforeach()
endif()

# The window itself with server-tab doubles (the library runs through the
# bridge's stand-in).
vmx_add_qtest(NAME mainwindow_window_b_test
  SOURCES ${_mwb}/tst_window_b.cpp LIBS vmx_shell)

# The application knows the window its factory builds before it shows.
vmx_add_qtest(NAME mainwindow_knownatshow_test
  SOURCES ${_mwb}/tst_windowknownatshow.cpp LIBS vmx_shell)

# Into the tray and back by hotkey: tray presence belongs to X11, a private
# Xvfb where the test owns the tray selection.
find_library(VMX_XCB_LIBRARY xcb)
if(VMX_XCB_LIBRARY)
  vmx_add_qtest(NAME mainwindow_sendtobackground_test XVFB
    SOURCES ${_mwb}/tst_sendtobackground.cpp LIBS vmx_shell ${VMX_XCB_LIBRARY})
endif()

# What each hotkey action, own-status slot and the chat line do on tab
# doubles holding real library handlers; capture devices open on the file
# sound backend.
vmx_add_qtest(NAME mainwindow_windowactions_test
  SOURCES ${_mwb}/tst_windowactions.cpp LIBS vmx_shell)
if(TARGET mainwindow_windowactions_test AND TARGET soundbackend_file)
  add_dependencies(mainwindow_windowactions_test soundbackend_file)
endif()
