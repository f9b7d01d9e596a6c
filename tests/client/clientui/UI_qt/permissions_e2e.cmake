# The permission manager end to end through the real main window: two
# identities in two tabs on one loopback server (identities/mainwindowsession.h).
# Defined after the program's target is.
function(_vmx_add_permissions_e2e_tests)
if(TARGET vmx_program AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  set(_here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  vmx_add_qtest(NAME permissions_manager_mainwindow_test
    SOURCES ${_here}/permissions/tst_permissionsmainwindow.cpp ${_here}/identities/mainwindowsession.h
    LIBS vmx_program vmx_loopbackserver
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  # The basic permission page between two identities.
  vmx_add_qtest(NAME permissions_templates_mainwindow_test
    SOURCES ${_here}/permissions/tst_permtemplatesmainwindow.cpp ${_here}/identities/mainwindowsession.h
    LIBS vmx_program vmx_loopbackserver
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  foreach(_t permissions_manager_mainwindow_test permissions_templates_mainwindow_test)
    if(TARGET ${_t})
      target_include_directories(${_t} PRIVATE ${_here}/identities)
    endif()
  endforeach()
  # The advanced switch, the stored views and splitters, closing rules.
  vmx_add_qtest(NAME permissions_advanced_mainwindow_test
    SOURCES ${_here}/permissions/tst_permadvancedmainwindow.cpp ${_here}/identities/mainwindowsession.h
    LIBS vmx_program vmx_loopbackserver
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  if(TARGET permissions_advanced_mainwindow_test)
    target_include_directories(permissions_advanced_mainwindow_test PRIVATE ${_here}/identities)
  endif()
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_permissions_e2e_tests)
# Groups and their members in the permissions window between two identities.
function(_vmx_add_permgroups_e2e_tests)
if(TARGET vmx_program AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  set(_here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  vmx_add_qtest(NAME permissions_groups_mainwindow_test
    SOURCES ${_here}/permissions/tst_permgroupsmainwindow.cpp ${_here}/identities/mainwindowsession.h
      ${_here}/permissions/permmainwindowsupport.h
    LIBS vmx_program vmx_loopbackserver
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  if(TARGET permissions_groups_mainwindow_test)
    target_include_directories(permissions_groups_mainwindow_test PRIVATE ${_here}/identities)
  endif()
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_permgroups_e2e_tests)
