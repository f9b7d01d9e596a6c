# Tests of the permissions window: the group list and the group dialogs
# offscreen over a fed manager, and the window's tabs in a real server view
# on the loopback server through the real library.
set(_permwin ${CMAKE_CURRENT_LIST_DIR}/permissions)
if(TARGET vmx_permissions)
  vmx_add_qtest(NAME permissions_groupblocks_test
    SOURCES ${_permwin}/tst_permgroupblocks.cpp LIBS vmx_permissions)
endif()
set(_permwin_sv ${CMAKE_CURRENT_LIST_DIR}/serverview)
set(_permwin_bridge ${CMAKE_CURRENT_LIST_DIR}/bridge)
if(TARGET vmx_permissions AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME permissions_window_live_test
    SOURCES ${_permwin}/tst_permwindowlive.cpp ${_permwin_sv}/liveviewfixture.h
      ${_permwin_bridge}/bridgetestserver.cpp ${_permwin_bridge}/bridgetestserver.h
    LIBS vmx_permissions vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET permissions_window_live_test)
    target_include_directories(permissions_window_live_test PRIVATE ${_permwin_sv} ${_permwin_bridge})
  endif()
endif()
if(TARGET vmx_permissions AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME permissions_overview_live_test
    SOURCES ${_permwin}/tst_permoverviewlive.cpp ${_permwin_sv}/liveviewfixture.h
      ${_permwin_bridge}/bridgetestserver.cpp ${_permwin_bridge}/bridgetestserver.h
    LIBS vmx_permissions vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET permissions_overview_live_test)
    target_include_directories(permissions_overview_live_test PRIVATE ${_permwin_sv} ${_permwin_bridge})
  endif()
endif()
if(TARGET vmx_permissions)
  vmx_add_qtest(NAME permissions_overview_test
    SOURCES ${_permwin}/tst_permoverview.cpp LIBS vmx_permissions)
endif()
# Screenshots of the window and the overview on a private X server.
if(TARGET vmx_permissions AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME permissions_window_screens_test XVFB
    SOURCES ${_permwin}/tst_permwindowscreens.cpp ${_permwin_sv}/liveviewfixture.h
      ${_permwin_bridge}/bridgetestserver.cpp ${_permwin_bridge}/bridgetestserver.h
    LIBS vmx_permissions vmx_serverview_testsupport vmx_loopbackserver
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  if(TARGET permissions_window_screens_test)
    target_include_directories(permissions_window_screens_test PRIVATE ${_permwin_sv} ${_permwin_bridge})
  endif()
endif()
# The channel tree block and the channel group clients window over a real
# server view on the loopback server.
if(TARGET vmx_permissions AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME permissions_channelpickers_live_test
    SOURCES ${_permwin}/tst_channelpickerslive.cpp ${_permwin_sv}/liveviewfixture.h
      ${_permwin_bridge}/bridgetestserver.cpp ${_permwin_bridge}/bridgetestserver.h
    LIBS vmx_permissions vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET permissions_channelpickers_live_test)
    target_include_directories(permissions_channelpickers_live_test PRIVATE ${_permwin_sv} ${_permwin_bridge})
  endif()
endif()
