# The chat tab widget: registry, routing, set-aside tabs, look, menu and
# closing, private partners and typing.
set(_ctw ${CMAKE_CURRENT_LIST_DIR}/chat)
if(TARGET vmx_chat)
  vmx_add_qtest(NAME tst_chattabwidget
    SOURCES ${_ctw}/tst_chattabwidget.cpp ${_ctw}/chatwidgetfixture.h ${_ctw}/chattabfixture.h
    LIBS vmx_chat)
endif()

# The chat area on real server tabs of two identities on one loopback server.
# The server view's test support is defined by a file read after this one.
function(_vmx_add_chat_live_test)
set(_ctw ${CMAKE_CURRENT_LIST_DIR}/chat)
set(_ctw_tabs ${CMAKE_CURRENT_LIST_DIR}/servertabs)
set(_ctw_sv ${CMAKE_CURRENT_LIST_DIR}/serverview)
set(_ctw_bridge ${CMAKE_CURRENT_LIST_DIR}/bridge)
if(TARGET vmx_chat AND TARGET vmx_serverview_testsupport
   AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_chatlive
    SOURCES ${_ctw}/tst_chatlive.cpp ${_ctw_tabs}/tabsfixture.h ${_ctw_sv}/liveviewfixture.h
            ${_ctw_bridge}/bridgetestserver.cpp ${_ctw_bridge}/bridgetestserver.h
    LIBS vmx_chat vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET tst_chatlive)
    target_include_directories(tst_chatlive PRIVATE ${_ctw_tabs} ${_ctw_sv} ${_ctw_bridge})
    if(TARGET vmx_default_icons)
      add_dependencies(tst_chatlive vmx_default_icons)
    endif()
  endif()
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_chat_live_test)
