# Tests of the permission editor: the name table and texts, the cache
# file's bytes and file kinds, the manager fed as the server tab feeds it.
set(_perm ${CMAKE_CURRENT_LIST_DIR}/permissions)
if(TARGET vmx_permissions)
  vmx_add_qtest(NAME permissions_i18n_test
    SOURCES ${_perm}/tst_permi18n.cpp LIBS vmx_permissions)
  vmx_add_qtest(NAME permissions_cachefile_test
    SOURCES ${_perm}/tst_permissionscachefile.cpp ${_perm}/permdatbytes.h LIBS vmx_permissions)
  vmx_add_qtest(NAME permissions_manager_test
    SOURCES ${_perm}/tst_permissionsmanager.cpp ${_perm}/permdatbytes.h LIBS vmx_permissions)
endif()
