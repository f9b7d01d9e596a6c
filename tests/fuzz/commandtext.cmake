# Command text written and read back, and raw text through the property tables (clang, VMX_FUZZ=ON).
vmx_add_fuzzer(NAME fuzz_commandtext
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_commandtext.cpp
  LIBS vmx_model)
if(TARGET fuzz_commandtext)
  target_include_directories(fuzz_commandtext PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()
