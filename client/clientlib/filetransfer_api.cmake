# The public file-transfer functions, part of the client library once the
# library object hands out its file manager.
if(TARGET vmx_clientlib_objects AND TARGET vmx_filetransfer)
  file(READ ${CMAKE_CURRENT_LIST_DIR}/clientlib_private.h _vmx_ft_private)
  string(FIND "${_vmx_ft_private}" "FileManager* fileManager()" _vmx_ft_accessor)
  if(_vmx_ft_accessor GREATER -1)
    target_sources(vmx_clientlib_objects PRIVATE ${CMAKE_CURRENT_LIST_DIR}/clientlib_filetransfer.cpp)
    target_link_libraries(vmx_clientlib_objects PUBLIC vmx_filetransfer)
    target_link_libraries(vmx_clientlib PUBLIC vmx_filetransfer)
    target_link_libraries(vmxclient PRIVATE vmx_filetransfer)
  else()
    message(STATUS "vmxclient: file-transfer functions wait for ClientLibPrivate::fileManager()")
  endif()
endif()
