# libFuzzer target of the channel/client model and the command text (clang, VMX_FUZZ=ON).
vmx_add_fuzzer(NAME fuzz_model_commandtext SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_model_commandtext.cpp LIBS vmx_model)
