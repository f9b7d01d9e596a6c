# The chat tab: rendering, position, history, logs and their reload, bad
# input, the picture under a real X server. The tests build the tab's own
# files over the server tabs, so they do not wait on the rest of the chat
# area.
set(_ctt ${CMAKE_CURRENT_LIST_DIR}/chat)
set(_ctt_src ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt/chat)
if(TARGET vmx_chat)
  add_library(vmx_chattab_core STATIC
    ${_ctt_src}/chattab.h ${_ctt_src}/chattab.cpp ${_ctt_src}/chattab_render.cpp ${_ctt_src}/chattab_logs.cpp
    ${_ctt_src}/chatlog.h ${_ctt_src}/chatlog.cpp ${_ctt_src}/chattextpatterns.h ${_ctt_src}/chattextpatterns.cpp
    ${_ctt_src}/chatlimits.h ${_ctt_src}/chatsettings.h
    ${_ctt_src}/chatdragdropper.h ${_ctt_src}/chatdragdropper.cpp)
  target_include_directories(vmx_chattab_core PUBLIC ${_ctt_src})
  target_link_libraries(vmx_chattab_core PUBLIC vmx_servertabs vmx_serverview vmx_uifoundation vmx_pathconfinement
    vmxclient Qt6::Widgets)
  set_target_properties(vmx_chattab_core PROPERTIES AUTOMOC ON)
  vmx_add_qtest(NAME tst_chattab
    SOURCES ${_ctt}/tst_chattab.cpp ${_ctt}/chattabfixture.h
    LIBS vmx_chattab_core)
endif()
if(TARGET vmx_chattab_core)
  vmx_add_qtest(NAME tst_chatlog
    SOURCES ${_ctt}/tst_chatlog.cpp ${_ctt}/chattabfixture.h
    LIBS vmx_chattab_core)
endif()
if(TARGET vmx_chattab_core)
  vmx_add_qtest(NAME tst_chattab_hostile
    SOURCES ${_ctt}/tst_chattab_hostile.cpp ${_ctt}/chattabfixture.h
    LIBS vmx_chattab_core
    TIMEOUT 300)
endif()
if(TARGET vmx_chattab_core)
  vmx_add_qtest(NAME tst_chattab_picture XVFB
    SOURCES ${_ctt}/tst_chattab_picture.cpp ${_ctt}/chattabfixture.h
    LIBS vmx_chattab_core
    TIMEOUT 300)
endif()
