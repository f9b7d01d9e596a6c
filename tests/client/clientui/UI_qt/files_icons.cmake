# Tests of the server icons (files/): the icon cache with its downloads fed
# as the main window's transfer signals, the icon viewer offscreen, and both
# on a real server view against the loopback server.
set(_icons ${CMAKE_CURRENT_LIST_DIR}/files)
if(TARGET vmx_filetransferui)
  vmx_add_qtest(NAME files_remoteicons_test
    SOURCES ${_icons}/tst_remoteiconsmanager.cpp LIBS vmx_filetransferui)
endif()
