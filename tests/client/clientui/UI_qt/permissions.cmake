# Tests of the permission editor: the name table and texts, the cache
# file's bytes and file kinds, the manager fed as the server tab feeds it,
# the category value dialog and the help pane offscreen.
set(_perm ${CMAKE_CURRENT_LIST_DIR}/permissions)
if(TARGET vmx_permissions)
  vmx_add_qtest(NAME permissions_i18n_test
    SOURCES ${_perm}/tst_permi18n.cpp LIBS vmx_permissions)
  vmx_add_qtest(NAME permissions_cachefile_test
    SOURCES ${_perm}/tst_permissionscachefile.cpp ${_perm}/permdatbytes.h LIBS vmx_permissions)
  vmx_add_qtest(NAME permissions_manager_test
    SOURCES ${_perm}/tst_permissionsmanager.cpp ${_perm}/permdatbytes.h LIBS vmx_permissions)
  vmx_add_qtest(NAME permissions_valuesdialog_test
    SOURCES ${_perm}/tst_permissionvaluesdialog.cpp LIBS vmx_permissions)
  vmx_add_qtest(NAME permissions_helpwidget_test
    SOURCES ${_perm}/tst_permissionshelpwidget.cpp LIBS vmx_permissions)
  vmx_add_qtest(NAME permissions_tree_test
    SOURCES ${_perm}/tst_permissionstree.cpp LIBS vmx_permissions)
  vmx_add_qtest(NAME permissions_treeedits_test
    SOURCES ${_perm}/tst_permissionstreeedits.cpp LIBS vmx_permissions)
  # On a private X server: <build>/screenshots/permissions_tree.png and
  # permissions_help.png, with their pixels checked.
  vmx_add_qtest(NAME permissions_screenshots_test XVFB
    SOURCES ${_perm}/tst_permissionsscreenshots.cpp LIBS vmx_permissions)
endif()
# The manager in a real server view on the loopback server through the
# real library.
set(_perm_sv ${CMAKE_CURRENT_LIST_DIR}/serverview)
set(_perm_bridge ${CMAKE_CURRENT_LIST_DIR}/bridge)
if(TARGET vmx_permissions AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME permissions_live_test
    SOURCES ${_perm}/tst_permissionslive.cpp ${_perm_sv}/liveviewfixture.h
      ${_perm_bridge}/bridgetestserver.cpp ${_perm_bridge}/bridgetestserver.h
      ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt/program/install_permissions.cpp
    LIBS vmx_permissions vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET permissions_live_test)
    target_include_directories(permissions_live_test PRIVATE ${_perm_sv} ${_perm_bridge})
  endif()
endif()
