# The chat end to end in the real main window: two server tabs of two
# identities on one loopback server, everything typed into the window.
# The server view's test support is defined by a file read after this one.
function(_vmx_add_chat_window_live_test)
set(_cwl ${CMAKE_CURRENT_LIST_DIR}/chat)
if(TARGET vmx_chat AND TARGET vmx_serverview_testsupport
   AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_chatwindowlive
    SOURCES ${_cwl}/tst_chatwindowlive.cpp ${_cwl}/chatwidgetfixture.h ${_cwl}/chattabfixture.h
    LIBS vmx_chat vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET tst_chatwindowlive AND TARGET vmx_default_icons)
    add_dependencies(tst_chatwindowlive vmx_default_icons)
  endif()
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_chat_window_live_test)
