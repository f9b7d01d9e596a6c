# End to end through the real main window: the program's install functions
# and every library it links, two tabs of one window on a loopback server
# started by the test (identities/mainwindowsession.h). Offscreen: nothing
# here depends on the X server. Defined after the program's target is.
function(_vmx_add_mainwindow_e2e_tests)
if(TARGET vmx_program AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  set(_here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  # The channel dialog between two identities (admin/).
  vmx_add_qtest(NAME admin_channeldialogmainwindow_test
    SOURCES ${_here}/admin/tst_channeldialogmainwindow.cpp ${_here}/identities/mainwindowsession.h
    LIBS vmx_program vmx_loopbackserver
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  # Identities and contacts between two identities (identities/).
  vmx_add_qtest(NAME tst_identitiesmainwindow
    SOURCES ${_here}/identities/tst_identitiesmainwindow.cpp ${_here}/identities/mainwindowsession.h
      ${_here}/identities/identitytestsupport.h ${_here}/identities/fifowatch.h
    LIBS vmx_program vmx_loopbackserver
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  # The permissions window between two identities (permissions/).
  vmx_add_qtest(NAME permissions_mainwindow_test
    SOURCES ${_here}/permissions/tst_permwindowmainwindow.cpp ${_here}/identities/mainwindowsession.h
    LIBS vmx_program vmx_loopbackserver
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  foreach(_t admin_channeldialogmainwindow_test tst_identitiesmainwindow permissions_mainwindow_test)
    if(TARGET ${_t})
      target_include_directories(${_t} PRIVATE ${_here}/identities)
    endif()
  endforeach()
  # The server administration windows between two identities (admin/).
  vmx_add_qtest(NAME admin_mainwindow_test
    SOURCES ${_here}/admin/tst_adminmainwindow.cpp ${_here}/identities/mainwindowsession.h
    LIBS vmx_program vmx_loopbackserver
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  if(TARGET admin_mainwindow_test)
    target_include_directories(admin_mainwindow_test PRIVATE ${_here}/identities)
  endif()
  # A temporary password, its invitation and the link handler (admin/).
  vmx_add_qtest(NAME admin_temppasswordmainwindow_test
    SOURCES ${_here}/admin/tst_temppasswordmainwindow.cpp ${_here}/identities/mainwindowsession.h
    LIBS vmx_program vmx_loopbackserver
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  if(TARGET admin_temppasswordmainwindow_test)
    target_include_directories(admin_temppasswordmainwindow_test PRIVATE ${_here}/identities)
  endif()
  # The server's icon and the unread offline messages indicator (serverview/).
  if(TARGET vmx_filetransferui)
    vmx_add_qtest(NAME serverview_iconmainwindow_test
      SOURCES ${_here}/serverview/tst_servericonmainwindow.cpp ${_here}/identities/mainwindowsession.h
      LIBS vmx_program vmx_loopbackserver vmx_filetransferui
      ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
    if(TARGET serverview_iconmainwindow_test)
      target_include_directories(serverview_iconmainwindow_test PRIVATE ${_here}/identities)
    endif()
  endif()
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_mainwindow_e2e_tests)
