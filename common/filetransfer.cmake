# File transfer engine: the manager of all transfers, one TCP connection and
# thread per transfer, bandwidth sharing and statistics.
add_library(vmx_filetransfer STATIC
  ${CMAKE_CURRENT_LIST_DIR}/filetransfer/filemanager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filetransfer/filetransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filetransfer/noreplacemove.cpp
)
target_include_directories(vmx_filetransfer PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vmx_filetransfer PUBLIC vmx_pathconfinement vmx_accounting vmx_transport vmx_foundation Threads::Threads)

# Path confinement on its own, so the user interface can check paths built
# from server text without linking the transfer engine.
add_library(vmx_pathconfinement STATIC ${CMAKE_CURRENT_LIST_DIR}/filetransfer/pathconfinement.cpp)
target_include_directories(vmx_pathconfinement PUBLIC ${CMAKE_SOURCE_DIR})
