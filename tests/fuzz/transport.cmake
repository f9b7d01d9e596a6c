# libFuzzer targets of the transport (clang, VMX_FUZZ=ON).
vmx_add_fuzzer(NAME fuzz_incomingpacket SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_incomingpacket.cpp LIBS vmx_transport)
vmx_add_fuzzer(NAME fuzz_decompressor SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_decompressor.cpp LIBS vmx_transport)
