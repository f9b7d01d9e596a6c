# The loopback server's file-transfer endpoint (TCP on 127.0.0.1).
add_library(vmx_loopback_ft STATIC ${CMAKE_CURRENT_LIST_DIR}/filetransferendpoint.cpp)
target_include_directories(vmx_loopback_ft PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vmx_loopback_ft PUBLIC Threads::Threads)
