# The chat tab: rendering, position, history, logs and their reload, bad
# input, the picture under a real X server.
set(_ctt ${CMAKE_CURRENT_LIST_DIR}/chat)
if(TARGET vmx_chat)
  vmx_add_qtest(NAME tst_chattab
    SOURCES ${_ctt}/tst_chattab.cpp ${_ctt}/chattabfixture.h
    LIBS vmx_chat)
  vmx_add_qtest(NAME tst_chatlog
    SOURCES ${_ctt}/tst_chatlog.cpp ${_ctt}/chattabfixture.h
    LIBS vmx_chat)
  vmx_add_qtest(NAME tst_chattab_hostile
    SOURCES ${_ctt}/tst_chattab_hostile.cpp ${_ctt}/chattabfixture.h
    LIBS vmx_chat
    TIMEOUT 300)
  vmx_add_qtest(NAME tst_chattab_picture XVFB
    SOURCES ${_ctt}/tst_chattab_picture.cpp ${_ctt}/chattabfixture.h
    LIBS vmx_chat
    TIMEOUT 300)
endif()
