# The clipboard of another program: a second process (the test binary
# re-run with --own-clipboard) owns the X clipboard; only a real X server
# has one.
if(TARGET vmx_chat)
  vmx_add_qtest(NAME tst_copyandpaste_foreign
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/chat/tst_copyandpaste_foreign.cpp
    LIBS vmx_chat XVFB
    TIMEOUT 300)
endif()
