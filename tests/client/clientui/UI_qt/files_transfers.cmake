# Tests of the file transfer UI (files/, the transfer half): records,
# batches and their manager with injected sleeps, the existing-file
# question, the File Transfers window offscreen, and transfers that run
# through the real library against the loopback server.
set(_transfers ${CMAKE_CURRENT_LIST_DIR}/files)
if(TARGET vmx_filetransferui)
  vmx_add_qtest(NAME files_transfers_test
    SOURCES ${_transfers}/tst_filetransfers.cpp ${_transfers}/filebrowsertestsupport.h
    LIBS vmx_filetransferui)
  # Not labelled tsan (nor the live test below): their threads are QThreads
  # and Debian's Qt is not built with ThreadSanitizer, so the sanitizer
  # cannot see Qt's own locks; the first run under it reported races that
  # still have to be told apart from those. Both run under ASan/UBSan.
  # The manager made before the application object, as the program does.
  vmx_add_qtest(NAME files_transfermanagerstart_test
    SOURCES ${_transfers}/tst_transfermanagerstart.cpp
    LIBS vmx_filetransferui)
  # "transfers.dat" against its fixture and damaged copies.
  vmx_add_qtest(NAME files_unfinishedtransfers_test
    SOURCES ${_transfers}/tst_unfinishedtransfers.cpp
    LIBS vmx_filetransferui)
  # The window and the question under a private X server.
  vmx_add_qtest(NAME files_filetransferscreen_test
    SOURCES ${_transfers}/tst_filetransferscreen.cpp ${_transfers}/filebrowsertestsupport.h
    LIBS vmx_filetransferui XVFB)
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
    set(_transfers_sv ${CMAKE_CURRENT_LIST_DIR}/serverview)
    set(_transfers_bridge ${CMAKE_CURRENT_LIST_DIR}/bridge)
    vmx_add_qtest(NAME files_filetransferlive_test
      SOURCES ${_transfers}/tst_filetransferlive.cpp ${_transfers}/filebrowsertestsupport.h
        ${_transfers_sv}/liveviewfixture.h ${_transfers_bridge}/bridgetestserver.cpp
        ${_transfers_bridge}/bridgetestserver.h
      LIBS vmx_filetransferui vmx_serverview_testsupport vmx_loopbackserver)
    if(TARGET files_filetransferlive_test)
      target_include_directories(files_filetransferlive_test PRIVATE ${_transfers_sv} ${_transfers_bridge})
    endif()
  endif()
endif()

# Unfinished transfers over a quit in the real main window: the program's
# install functions and every library it links, one tab on a loopback
# server with a file store. Defined once the program's target is.
function(_vmx_add_transfers_mainwindow_test)
if(TARGET vmx_program AND TARGET vmx_filetransferui
   AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  set(_here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  vmx_add_qtest(NAME files_transfersmainwindow_test
    SOURCES ${_here}/files/tst_transfersmainwindow.cpp ${_here}/identities/mainwindowsession.h
    LIBS vmx_program vmx_loopbackserver
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  if(TARGET files_transfersmainwindow_test)
    target_include_directories(files_transfersmainwindow_test PRIVATE ${_here}/identities)
  endif()
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_transfers_mainwindow_test)
