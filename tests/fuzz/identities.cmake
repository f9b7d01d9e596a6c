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
