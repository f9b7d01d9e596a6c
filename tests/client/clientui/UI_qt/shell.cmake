# Tests of the application shell. Sources live in shell/ beside this file.
set(_shell ${CMAKE_CURRENT_LIST_DIR}/shell)

vmx_add_qtest(NAME shell_serverlink_test
  SOURCES ${_shell}/tst_serverlink.cpp ${_shell}/logcapture.cpp ${_shell}/logcapture.h
  LIBS vmx_shell)

