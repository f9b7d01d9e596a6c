# Text routines of the common foundation on arbitrary bytes.
vmx_add_fuzzer(NAME fuzz_foundation_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_foundation_text.cpp
  LIBS vmx_foundation)
