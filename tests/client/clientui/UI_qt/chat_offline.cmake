# Offline messages: the body conversion, the inbox's list, the two forms and
# the inbox and composer end to end with the real library on the loopback server.
set(_vmx_cho_t ${CMAKE_CURRENT_LIST_DIR}/chat/offlinemessages)
if(TARGET vmx_chat)
  vmx_add_qtest(NAME tst_offlinemessages_text
    SOURCES ${_vmx_cho_t}/tst_offlinemessages_text.cpp
    LIBS vmx_chat)
  vmx_add_qtest(NAME tst_offlinemessages_list
    SOURCES ${_vmx_cho_t}/tst_offlinemessages_list.cpp
    LIBS vmx_chat)
  # The forms' tab chain and pictures need a real window system.
  vmx_add_qtest(NAME tst_offlinemessages_forms XVFB
    SOURCES ${_vmx_cho_t}/tst_offlinemessages_forms.cpp
    LIBS vmx_chat)
endif()
set(_vmx_cho_sv ${CMAKE_CURRENT_LIST_DIR}/serverview)
set(_vmx_cho_bridge ${CMAKE_CURRENT_LIST_DIR}/bridge)
# The server view's test support is defined by a file read after this one.
if(TARGET vmx_chat AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_offlinemessages_live
    SOURCES ${_vmx_cho_t}/tst_offlinemessages_live.cpp ${_vmx_cho_sv}/liveviewfixture.h
            ${_vmx_cho_bridge}/bridgetestserver.cpp ${_vmx_cho_bridge}/bridgetestserver.h
    LIBS vmx_chat vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET tst_offlinemessages_live)
    target_include_directories(tst_offlinemessages_live PRIVATE ${_vmx_cho_sv} ${_vmx_cho_bridge})
  endif()
endif()
