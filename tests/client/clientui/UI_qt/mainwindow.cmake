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
