# What the main window asks of its server tab, end to end in the real
# window with one tab on the loopback server: the hotkey dispatch's channel,
# profile, rename, whisper and skin actions, the privilege key's answer,
# the search bar over the tree, the nickname refusal, the server-password
# prompt and a dropped contact that is not in view.
set(_svws ${CMAKE_CURRENT_LIST_DIR})
if(TARGET vmx_chat AND TARGET vmx_servertabs AND TARGET vmx_serverview_testsupport
   AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_serverview_windowseams
    SOURCES ${_svws}/tst_serverview_windowseams.cpp
    LIBS vmx_chat vmx_servertabs vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET tst_serverview_windowseams)
    target_include_directories(tst_serverview_windowseams PRIVATE ${_svws}/../chat)
    if(TARGET vmx_default_icons)
      add_dependencies(tst_serverview_windowseams vmx_default_icons)
    endif()
  endif()
endif()
