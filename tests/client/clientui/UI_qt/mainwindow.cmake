# Tests of the main window with doubles at its seams. Sources live in
# mainwindow/ beside this file.
set(_mwa ${CMAKE_CURRENT_LIST_DIR}/mainwindow)

vmx_add_qtest(NAME mainwindow_window_test
  SOURCES ${_mwa}/tst_mainwindow.cpp ${_mwa}/mainwindowdoubles.h LIBS vmx_shell)
if(TARGET mainwindow_window_test)
  target_include_directories(mainwindow_window_test PRIVATE ${_mwa})
endif()

# On a private X server: the window shows and leaves a screenshot in
# <build>/screenshots/mainwindow.png.
vmx_add_qtest(NAME mainwindow_screen_test XVFB
  SOURCES ${_mwa}/tst_mainwindowscreen.cpp LIBS vmx_shell)

# With the real library on the loopback server, where the window reads the
# own client's state.
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME mainwindow_library_test
    SOURCES ${_mwa}/tst_mainwindowlibrary.cpp ${_mwa}/mainwindowdoubles.h LIBS vmx_shell vmx_loopbackserver)
  if(TARGET mainwindow_library_test)
    target_include_directories(mainwindow_library_test PRIVATE ${_mwa})
  endif()
endif()

vmx_add_qtest(NAME mainwindow_action_test
  SOURCES ${_mwa}/tst_action.cpp LIBS vmx_shell)

# Library log lines reach the window's log path, on the loopback server.
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME mainwindow_log_test
    SOURCES ${_mwa}/tst_mainwindowlog.cpp ${_mwa}/mainwindowdoubles.h LIBS vmx_shell vmx_loopbackserver)
  if(TARGET mainwindow_log_test)
    target_include_directories(mainwindow_log_test PRIVATE ${_mwa})
  endif()
endif()

# The window's voice hooks with a real plug-in that silences the captured
# voice: two connections on the loopback server, file sound backend.
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  set(VMX_SILENCER_ROOT ${CMAKE_CURRENT_BINARY_DIR}/mainwindow_silencer)
  vmx_add_qtest(NAME mainwindow_voice_test
    SOURCES ${_mwa}/tst_mainwindowvoice.cpp ${_mwa}/mainwindowdoubles.h LIBS vmx_shell vmx_loopbackserver)
  if(TARGET mainwindow_voice_test)
    target_include_directories(mainwindow_voice_test PRIVATE ${_mwa})
    target_compile_definitions(mainwindow_voice_test PRIVATE VMX_SILENCER_ROOT="${VMX_SILENCER_ROOT}")
    add_library(mainwindow_silencer_plugin MODULE ${_mwa}/silencerplugin.cpp)
    target_include_directories(mainwindow_silencer_plugin PRIVATE
      ${CMAKE_SOURCE_DIR}/client/clientui/include ${CMAKE_SOURCE_DIR}/client/clientlib/include)
    set_target_properties(mainwindow_silencer_plugin PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME silencer
      LIBRARY_OUTPUT_DIRECTORY ${VMX_SILENCER_ROOT}/plugins)
    add_dependencies(mainwindow_voice_test mainwindow_silencer_plugin)
    if(TARGET soundbackend_file)
      add_dependencies(mainwindow_voice_test soundbackend_file)
      # The test names this folder as the program's folder, and the library
      # loads its sound backends from the same folder as the plug-ins
      # (ConfigLocation::programFilesPath), so the file backend must sit in
      # its soundbackends/ too. A link, so that a rebuilt backend is the one
      # loaded; only the file backend, so no sound server is needed.
      add_custom_command(TARGET mainwindow_voice_test POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory ${VMX_SILENCER_ROOT}/soundbackends
        COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:soundbackend_file>
                ${VMX_SILENCER_ROOT}/soundbackends/$<TARGET_FILE_NAME:soundbackend_file>
        VERBATIM)
    endif()
  endif()
endif()
