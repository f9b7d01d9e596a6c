# Reliable UDP transport: packets and their protection, the command
# compressor, the connection state, the packet engine and the UDP sockets.
set(VMX_TRANSPORT_SOURCES
  packet/transportlog.cpp
  packet/incomingpacket.cpp
  packet/outgoingpacket.cpp
  packet/outgoingresendingpacket.cpp
  packet/outgoingvoicepacket.cpp
  compressor.cpp
  packetprotection.cpp
  bandwidthcalculator.cpp
  connection.cpp
  packethandler.cpp
  net/transmission.cpp
  net/udpsockets.cpp
)
list(TRANSFORM VMX_TRANSPORT_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
add_library(vmx_transport STATIC ${VMX_TRANSPORT_SOURCES})
target_include_directories(vmx_transport PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vmx_transport PUBLIC vmx_model vmx_foundation Boost::boost Threads::Threads vmx::tomcrypt)
if(TARGET vmx_crypto)
  target_link_libraries(vmx_transport PUBLIC vmx_crypto)
endif()
