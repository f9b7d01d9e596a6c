# libFuzzer target of the connection handler's command dispatcher (clang, VMX_FUZZ=ON).
if(TARGET vmx_schandler)
  vmx_add_fuzzer(NAME fuzz_schandler_dispatch SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_schandler_dispatch.cpp
    LIBS vmx_schandler)
endif()
