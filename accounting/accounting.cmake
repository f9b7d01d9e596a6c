# Byte buffer, exceptions, network address and TCP client connection of the
# server-list library; the socket helpers are shared with the file transfer.
add_library(vmx_accounting STATIC
  ${CMAKE_CURRENT_LIST_DIR}/accountinglog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/iobuffer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/networkaddress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sockets_linux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcpconnectionbase.cpp
)
target_include_directories(vmx_accounting PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vmx_accounting PUBLIC vmx_foundation Threads::Threads)
