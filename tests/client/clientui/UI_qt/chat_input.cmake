# The chat input in the real main window with the chat installed, on a real
# server tab logged in to the loopback server.
# The server view's test support is defined by a file read after this one.
function(_vmx_add_chat_input_window_test)
set(_cin ${CMAKE_CURRENT_LIST_DIR}/chat)
if(TARGET vmx_chat AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_chatinputwindow
    SOURCES ${_cin}/tst_chatinputwindow.cpp
    LIBS vmx_chat vmx_loopbackserver)
  if(TARGET tst_chatinputwindow AND TARGET vmx_default_icons)
    add_dependencies(tst_chatinputwindow vmx_default_icons)
  endif()
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_chat_input_window_test)
