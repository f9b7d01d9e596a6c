# Server tabs end to end: real tabs and views on loopback servers, a test
# plug-in in a program folder of its own loaded by the real plug-in host.
set(_vmx_tabs_t ${CMAKE_CURRENT_LIST_DIR}/servertabs)
set(_vmx_tabs_sv ${CMAKE_CURRENT_LIST_DIR}/serverview)
set(_vmx_tabs_bridge ${CMAKE_CURRENT_LIST_DIR}/bridge)
set(_vmx_tabs_pstest ${CMAKE_SOURCE_DIR}/tests/client/clientui/pluginsupport)
set(_vmx_tabs_plugins ${CMAKE_CURRENT_BINARY_DIR}/servertabs_plugin_cases)
# The server view's test support is defined by a file included after this one.
function(_vmx_add_servertabs_tests)
if(TARGET vmx_servertabs AND TARGET vmx_serverview_testsupport
   AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake
   AND EXISTS ${_vmx_tabs_pstest}/pluginsupporttesting.cpp)
  add_library(vmxtp_servertabs MODULE ${_vmx_tabs_t}/tabsplugin.cpp)
  target_include_directories(vmxtp_servertabs PRIVATE
    ${CMAKE_SOURCE_DIR}/client/clientui/include ${CMAKE_SOURCE_DIR}/client/clientlib/include)
  target_link_libraries(vmxtp_servertabs PRIVATE ${CMAKE_DL_LIBS})
  set_target_properties(vmxtp_servertabs PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME tabs_switches
    LIBRARY_OUTPUT_DIRECTORY ${_vmx_tabs_plugins}/tabs/plugins)
  vmx_add_qtest(NAME tst_servertabs
    SOURCES ${_vmx_tabs_t}/tst_servertabs.cpp ${_vmx_tabs_t}/tabsfixture.h ${_vmx_tabs_sv}/liveviewfixture.h
            ${_vmx_tabs_pstest}/pluginsupporttesting.cpp ${_vmx_tabs_pstest}/pluginsupporttesting.h
            ${_vmx_tabs_bridge}/bridgetestserver.cpp ${_vmx_tabs_bridge}/bridgetestserver.h
    LIBS vmx_servertabs vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET tst_servertabs)
    set_target_properties(tst_servertabs PROPERTIES ENABLE_EXPORTS ON)
    if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
      set(_vmx_tabs_program_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    else()
      set(_vmx_tabs_program_dir ${CMAKE_BINARY_DIR}/bin)
    endif()
    target_compile_definitions(tst_servertabs PRIVATE VMX_TEST_PLUGIN_ROOT="${_vmx_tabs_plugins}"
      VMX_TEST_PROGRAM_DIR="${_vmx_tabs_program_dir}")
    if(TARGET vmx_default_icons)
      add_dependencies(tst_servertabs vmx_default_icons)
    endif()
    # The playback drain plays through the file backend.
    if(TARGET soundbackend_file)
      add_dependencies(tst_servertabs soundbackend_file)
    endif()
    target_include_directories(tst_servertabs PRIVATE ${_vmx_tabs_t} ${_vmx_tabs_sv} ${_vmx_tabs_bridge}
      ${_vmx_tabs_pstest})
    add_dependencies(tst_servertabs vmxtp_servertabs)
  endif()
endif()

# The resolver behind the drop handlers' "is this an open server" question.
if(TARGET vmx_servertabs)
  vmx_add_qtest(NAME tst_hostresolver
    SOURCES ${_vmx_tabs_t}/tst_hostresolver.cpp
    LIBS vmx_servertabs)
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_servertabs_tests)
