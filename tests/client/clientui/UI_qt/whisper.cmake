# Tests of the whisper lists: their storage in the real settings file, and
# whispering on a real server view through the real library against the
# loopback server.
set(_wh ${CMAKE_CURRENT_LIST_DIR}/whisper)
if(TARGET vmx_whisper)
  vmx_add_qtest(NAME whisper_storage_test
    SOURCES ${_wh}/tst_whisperstorage.cpp LIBS vmx_whisper SQLite::SQLite3)
  if(TARGET whisper_storage_test)
    target_include_directories(whisper_storage_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  endif()
endif()
set(_wh_sv ${CMAKE_CURRENT_LIST_DIR}/serverview)
set(_wh_bridge ${CMAKE_CURRENT_LIST_DIR}/bridge)
if(TARGET vmx_whisper AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME whisper_live_test
    SOURCES ${_wh}/tst_whisperlive.cpp ${_wh_sv}/liveviewfixture.h
      ${_wh_bridge}/bridgetestserver.cpp ${_wh_bridge}/bridgetestserver.h
      ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt/program/install_whisper.cpp
    LIBS vmx_whisper vmx_serverview_testsupport vmx_loopbackserver SQLite::SQLite3)
  if(TARGET whisper_live_test)
    target_include_directories(whisper_live_test PRIVATE ${_wh_sv} ${_wh_bridge} ${CMAKE_CURRENT_LIST_DIR})
    # The view captures through the file sound backend, loaded at run time:
    # without it no voice packet goes out and the rows that read the
    # server's parsed whisper fail.
    if(TARGET soundbackend_file)
      add_dependencies(whisper_live_test soundbackend_file)
    endif()
  endif()
endif()

# The whisper lists dialog and the whisper history window in the real main
# window with a live server tab.
if(TARGET vmx_whisper AND TARGET vmx_serverview_testsupport AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME whisper_history_test
    SOURCES ${_wh}/tst_whisperhistory.cpp
    LIBS vmx_whisper vmx_chat vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET whisper_history_test)
    target_include_directories(whisper_history_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/chat ${CMAKE_CURRENT_LIST_DIR})
  endif()
  # Under its own X server: drops need a real drag of the process.
  vmx_add_qtest(NAME whisper_dialog_test
    SOURCES ${_wh}/tst_whisperdialog.cpp
    LIBS vmx_whisper vmx_chat vmx_serverview_testsupport vmx_loopbackserver XVFB)
  if(TARGET whisper_dialog_test)
    target_include_directories(whisper_dialog_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/chat ${CMAKE_CURRENT_LIST_DIR})
  endif()
endif()

# End to end through the real main window: the program's install functions
# and every library it links, four tabs on a loopback server started by the
# test, each tab's sound on the file backend. Defined after the program's
# target is (as mainwindow_e2e.cmake).
function(_vmx_add_whisper_mainwindow_test)
if(TARGET vmx_program AND TARGET vmx_whisper AND TARGET PkgConfig::VMX_XTST_TEST AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  set(_here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  vmx_add_qtest(NAME whisper_mainwindow_test
    SOURCES ${_here}/whisper/tst_whispermainwindow.cpp ${_here}/identities/mainwindowsession.h
    LIBS vmx_program vmx_loopbackserver PkgConfig::VMX_XTST_TEST XVFB
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  if(TARGET whisper_mainwindow_test)
    target_include_directories(whisper_mainwindow_test PRIVATE ${_here}/identities)
    if(TARGET soundbackend_file)
      add_dependencies(whisper_mainwindow_test soundbackend_file)
    endif()
  endif()
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_whisper_mainwindow_test)
