# The identity import file's reader with the field rules on arbitrary bytes
# (clang, VMX_FUZZ=ON). The reader needs Qt Core only, so its one source is
# compiled in here.
if(TARGET Qt6::Core)
  vmx_add_fuzzer(NAME fuzz_identity_import
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_identity_import.cpp
      ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt/identities/identitymanager_exportfile.cpp
    LIBS Qt6::Core)
  if(TARGET fuzz_identity_import)
    target_include_directories(fuzz_identity_import PRIVATE ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt)
  endif()
endif()

# Contacts: a stored record's reader with the field rules, and the decoding
# of dropped client records; Qt Core only.
if(TARGET Qt6::Core)
  vmx_add_fuzzer(NAME fuzz_contact_records
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_contact_records.cpp
      ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt/identities/friendfoelist_record.cpp
    LIBS Qt6::Core)
  vmx_add_fuzzer(NAME fuzz_contact_drop
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_contact_drop.cpp
      ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt/foundation/mimeclientitem.cpp
    LIBS Qt6::Core)
  foreach(_t fuzz_contact_records fuzz_contact_drop)
    if(TARGET ${_t})
      target_include_directories(${_t} PRIVATE ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt
        ${CMAKE_SOURCE_DIR}/client/clientlib/include)
    endif()
  endforeach()
endif()
