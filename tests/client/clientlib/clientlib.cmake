# Tests of the client library: the public functions through the C header,
# the library object, and a plain C program linked against the shared library.
set(VMX_CLIENTLIB_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/clientlib)

if(EXISTS ${CMAKE_SOURCE_DIR}/client/clientlib/clientlib.cmake AND EXISTS ${CMAKE_SOURCE_DIR}/client/clientlib/schandler.cmake)
  vmx_add_test(NAME test_clientlib_frame
    SOURCES ${VMX_CLIENTLIB_TEST_DIR}/test_clientlib_frame.cpp
    LIBS vmx_clientlib
    LABELS tsan)
  # The file-transfer functions are part of the library only when their
  # engine is part of the build.
  if(TARGET test_clientlib_frame)
    get_target_property(_vmx_clientlib_sources vmx_clientlib_objects SOURCES)
    if(_vmx_clientlib_sources MATCHES "clientlib_filetransfer\\.cpp")
      target_compile_definitions(test_clientlib_frame PRIVATE VMX_TEST_FILETRANSFER_FUNCTIONS=1)
    endif()
  endif()
  vmx_add_test(NAME test_clientlib_requests
    SOURCES ${VMX_CLIENTLIB_TEST_DIR}/test_clientlib_requests.cpp
    LIBS vmx_clientlib
    LABELS tsan)
  vmx_add_test(NAME test_clientlib_bbcode_extended
    SOURCES ${VMX_CLIENTLIB_TEST_DIR}/test_clientlib_bbcode_extended.cpp
    LIBS vmxclient)
  vmx_add_test(NAME test_clientlib_library
    SOURCES ${VMX_CLIENTLIB_TEST_DIR}/test_clientlib_library.cpp
    LIBS vmx_clientlib vmx_loopbackserver
    LABELS tsan)
  vmx_add_test(NAME test_clientlib_locale
    SOURCES ${VMX_CLIENTLIB_TEST_DIR}/test_clientlib_locale.cpp
    LIBS vmx_clientlib vmx_loopbackserver)
  vmx_add_test(NAME test_clientlib_licensetype
    SOURCES ${VMX_CLIENTLIB_TEST_DIR}/test_clientlib_licensetype.cpp
    LIBS vmx_clientlib vmx_loopbackserver)
  # Processes that end with a live library (forked children).
  vmx_add_test(NAME test_clientlib_exit
    SOURCES ${VMX_CLIENTLIB_TEST_DIR}/test_clientlib_exit.cpp
    LIBS vmx_clientlib)

  if(VMX_BUILD_TESTS AND NOT VMX_FUZZ)
    # The headers whose functions are compiled into this build of the
    # library: each of their functions must be exported.
    set(_vmx_public ${CMAKE_SOURCE_DIR}/client/clientlib/include/vmxclient)
    set(_vmx_checked_headers ${_vmx_public}/vmxclient.h)
    get_target_property(_vmx_clientlib_sources vmx_clientlib_objects SOURCES)
    if(_vmx_clientlib_sources MATCHES "clientlib_filetransfer\\.cpp")
      string(APPEND _vmx_checked_headers "|${_vmx_public}/vmxclient_filetransfer.h")
    endif()
    if(_vmx_clientlib_sources MATCHES "clientlib_sound\\.cpp")
      string(APPEND _vmx_checked_headers "|${_vmx_public}/vmxclient_sound.h")
    endif()
    add_test(NAME clientlib_exports
      COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:vmxclient> "-DHEADERS=${_vmx_checked_headers}"
              -P ${VMX_CLIENTLIB_TEST_DIR}/check_exports.cmake)
    set_tests_properties(clientlib_exports PROPERTIES TIMEOUT 300)
  endif()

  # The C program includes only the public headers and links only the shared
  # library; it starts the loopback test server as a child process.
  if(VMX_BUILD_TESTS AND NOT VMX_FUZZ AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
    vmx_sources_present(vmx_clientlib_c_ok ${VMX_CLIENTLIB_TEST_DIR}/clientlib_c_session.c)
    if(vmx_clientlib_c_ok)
      add_executable(clientlib_c_session ${VMX_CLIENTLIB_TEST_DIR}/clientlib_c_session.c)
      set_target_properties(clientlib_c_session PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
      # The public headers must be plain C: any C++ or compiler extension in
      # them fails this build.
      target_compile_options(clientlib_c_session PRIVATE -pedantic -Werror)
      target_link_libraries(clientlib_c_session PRIVATE vmxclient Threads::Threads)
      add_dependencies(clientlib_c_session loopbackserver)
      add_test(NAME clientlib_c_session COMMAND clientlib_c_session $<TARGET_FILE:loopbackserver>)
      set_tests_properties(clientlib_c_session PROPERTIES TIMEOUT 120 LABELS tsan)
    endif()
  endif()
endif()
