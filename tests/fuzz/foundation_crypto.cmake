# Server-supplied crypto inputs (base64, key agreement, puzzle) on arbitrary bytes.
vmx_add_fuzzer(NAME fuzz_foundation_crypto
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_foundation_crypto.cpp
  LIBS vmx_foundation)
