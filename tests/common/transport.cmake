# Unit tests of the reliable UDP transport.
set(_tr ${CMAKE_CURRENT_LIST_DIR})
vmx_add_test(NAME test_transport_packets
  SOURCES ${_tr}/packet/test_incomingpacket.cpp ${_tr}/packet/test_outgoingpackets.cpp ${_tr}/test_compressor.cpp
    ${_tr}/packet/test_transportassertions.cpp
  LIBS vmx_transport)
vmx_add_test(NAME test_transport_connection
  SOURCES ${_tr}/test_connection.cpp ${_tr}/test_bandwidthcalculator.cpp ${_tr}/test_packetprotection.cpp
    ${_tr}/test_connectioninfo.cpp
  LIBS vmx_transport)
vmx_add_test(NAME test_transport_packethandler
  SOURCES ${_tr}/test_packethandler.cpp
  LIBS vmx_transport)
vmx_add_test(NAME test_transport_udpsockets
  SOURCES ${_tr}/net/test_udpsockets.cpp
  LIBS vmx_transport
  LABELS tsan
  TIMEOUT 60)
vmx_add_test(NAME test_transport_concurrency
  SOURCES ${_tr}/test_concurrentreceive.cpp
  LIBS vmx_transport
  LABELS tsan)
