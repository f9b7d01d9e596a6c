# Tests of the file transfer engine.
set(_ft ${CMAKE_CURRENT_LIST_DIR}/filetransfer)
# Path confinement links alone: the interface uses it without the engine.
vmx_add_test(NAME test_pathconfinement
  SOURCES ${_ft}/test_pathconfinement.cpp
  LIBS vmx_pathconfinement)
vmx_add_test(NAME test_filetransfer_manager
  SOURCES ${_ft}/test_filemanager.cpp ${_ft}/test_bandwidthshare.cpp
  LIBS vmx_filetransfer
  TIMEOUT 120)
if(TARGET vmx_loopback_ft OR EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/filetransfer.cmake)
  vmx_add_test(NAME test_filetransfer_transfers
    SOURCES ${_ft}/test_transfers.cpp ${_ft}/test_bandwidthlimits.cpp
    LIBS vmx_filetransfer vmx_loopback_ft
    LABELS tsan
    TIMEOUT 180)
endif()
# The handler path: a real server connection against the loopback voice
# server. Its targets are defined in folders configured after this one.
if(TARGET vmx_schandler AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake
   AND EXISTS ${CMAKE_SOURCE_DIR}/tests/client/clientlib/schandler/schandlertesthelpers.cpp)
  vmx_add_test(NAME test_filetransfer_handlerpath
    SOURCES ${_ft}/test_handlerpath.cpp
      ${CMAKE_SOURCE_DIR}/tests/client/clientlib/schandler/schandlertesthelpers.cpp
    LIBS vmx_filetransfer vmx_schandler vmx_loopbackserver vmx_loopback_ft
    LABELS tsan
    TIMEOUT 120)
  if(TARGET test_filetransfer_handlerpath)
    target_include_directories(test_filetransfer_handlerpath PRIVATE ${CMAKE_SOURCE_DIR}/tests/client/clientlib/schandler)
  endif()
endif()
# The public functions, once the library object hands out its file manager;
# the end-to-end case logs in to the loopback voice server.
if(TARGET vmx_clientlib AND EXISTS ${CMAKE_SOURCE_DIR}/client/clientlib/clientlib_private.h
   AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  file(READ ${CMAKE_SOURCE_DIR}/client/clientlib/clientlib_private.h _vmx_ft_private_t)
  string(FIND "${_vmx_ft_private_t}" "FileManager* fileManager()" _vmx_ft_accessor_t)
  if(_vmx_ft_accessor_t GREATER -1)
    vmx_add_test(NAME test_filetransfer_clientlib
      SOURCES ${_ft}/test_clientlib_filetransfer.cpp
      LIBS vmx_clientlib vmx_filetransfer vmx_loopback_ft vmx_loopbackserver
      LABELS tsan
      TIMEOUT 120)
  endif()
endif()
