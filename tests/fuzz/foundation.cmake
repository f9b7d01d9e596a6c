# Text routines of the common foundation on arbitrary bytes.
vmx_add_fuzzer(NAME fuzz_foundation_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_foundation_text.cpp
  LIBS vmx_foundation)
# BBCode conversion against its literal regular-expression form.
vmx_add_fuzzer(NAME fuzz_foundation_bbcode
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_foundation_bbcode.cpp
  LIBS vmx_foundation Boost::regex)
if(TARGET fuzz_foundation_bbcode)
  target_include_directories(fuzz_foundation_bbcode PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
endif()
