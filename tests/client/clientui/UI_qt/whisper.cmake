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
    LIBS vmx_whisper vmx_serverview_testsupport vmx_loopbackserver SQLite::SQLite3
    TIMEOUT 600)
  if(TARGET whisper_live_test)
    target_include_directories(whisper_live_test PRIVATE ${_wh_sv} ${_wh_bridge} ${CMAKE_CURRENT_LIST_DIR})
  endif()
endif()

# The whisper lists dialog and the whisper history window in the real main
# window with a live server tab.
if(TARGET vmx_whisper AND TARGET vmx_serverview_testsupport AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME whisper_history_test
    SOURCES ${_wh}/tst_whisperhistory.cpp
    LIBS vmx_whisper vmx_chat vmx_serverview_testsupport vmx_loopbackserver
    TIMEOUT 600)
  if(TARGET whisper_history_test)
    target_include_directories(whisper_history_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/chat ${CMAKE_CURRENT_LIST_DIR})
  endif()
  vmx_add_qtest(NAME whisper_dialog_test
    SOURCES ${_wh}/tst_whisperdialog.cpp
    LIBS vmx_whisper vmx_chat vmx_serverview_testsupport vmx_loopbackserver
    TIMEOUT 600)
  if(TARGET whisper_dialog_test)
    target_include_directories(whisper_dialog_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/chat ${CMAKE_CURRENT_LIST_DIR})
  endif()
endif()
