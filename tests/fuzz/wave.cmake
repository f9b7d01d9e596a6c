# libFuzzer target for the wave-file reader (clang only, VMX_FUZZ=ON).
vmx_add_fuzzer(NAME fuzz_wavereader
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/wavereader_fuzz.cpp
  LIBS vmx_sounddevices)
