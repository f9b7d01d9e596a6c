# libFuzzer targets of the packet handler over a live connection (clang, VMX_FUZZ=ON):
# the receive path after the handshake, and the client side of the handshake.
vmx_add_fuzzer(NAME fuzz_packethandler_receive
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_packethandler_receive.cpp
  LIBS vmx_transport)
vmx_add_fuzzer(NAME fuzz_packethandler_handshake
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_packethandler_handshake.cpp
  LIBS vmx_transport)
foreach(t fuzz_packethandler_receive fuzz_packethandler_handshake)
  if(TARGET ${t})
    target_include_directories(${t} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  endif()
endforeach()
