# libFuzzer target of the connection handler's command dispatcher (clang, VMX_FUZZ=ON).
if(TARGET vmx_schandler)
  vmx_add_fuzzer(NAME fuzz_schandler_dispatch SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_schandler_dispatch.cpp
    LIBS vmx_schandler)
endif()
# The server's file-transfer answers through a handler with a real file manager.
if(TARGET vmx_schandler AND TARGET vmx_filetransfer)
  vmx_add_fuzzer(NAME fuzz_filetransfer_answers
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_filetransfer_answers.cpp
    LIBS vmx_schandler vmx_filetransfer)
endif()
if(TARGET fuzz_filetransfer_answers)
  target_include_directories(fuzz_filetransfer_answers PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()
# Received voice through the handler's voice receive path into every decoder.
if(TARGET vmx_schandler AND TARGET vmx_playback)
  vmx_add_fuzzer(NAME fuzz_voice_receive
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_voice_receive.cpp
    LIBS vmx_schandler vmx_playback)
endif()
if(TARGET fuzz_voice_receive)
  target_include_directories(fuzz_voice_receive PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()
