# Identities and contacts against the real library, the real secrets file
# and settings database in a configuration folder of each test's own.
set(_vmx_id_t ${CMAKE_CURRENT_LIST_DIR})
if(TARGET vmx_identities)
  # The store, its layout in the secrets file, and the export file.
  vmx_add_qtest(NAME tst_identitystore
    SOURCES ${_vmx_id_t}/tst_identitystore.cpp ${_vmx_id_t}/identitytestsupport.h
    LIBS vmx_identities)
  foreach(_t tst_identitystore)
    if(TARGET ${_t})
      target_include_directories(${_t} PRIVATE ${_vmx_id_t})
    endif()
  endforeach()
endif()
