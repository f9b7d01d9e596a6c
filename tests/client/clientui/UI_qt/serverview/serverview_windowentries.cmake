# What a tab puts into the program's own window, under a private X server:
# news line, host banner, Self menu, plug-in menu items reaching the
# plug-in host's test plug-ins, context-menu close, temporary delete delays
# and the disconnected tab's server icon, with one tab on a loopback server.
set(_svwe ${CMAKE_CURRENT_LIST_DIR})
set(_svwe_pstest ${CMAKE_SOURCE_DIR}/tests/client/clientui/pluginsupport)
if(TARGET vmx_chat AND TARGET vmx_servertabs AND TARGET vmx_serverview_testsupport
   AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake
   AND EXISTS ${_svwe_pstest}/pluginsupporttesting.cpp)
  vmx_add_qtest(NAME tst_serverview_windowentries XVFB
    SOURCES ${_svwe}/tst_serverview_windowentries.cpp
            ${_svwe_pstest}/pluginsupporttesting.cpp ${_svwe_pstest}/pluginsupporttesting.h
    LIBS vmx_chat vmx_servertabs vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET tst_serverview_windowentries)
    # The test plug-ins find the journal in the executable.
    set_target_properties(tst_serverview_windowentries PROPERTIES ENABLE_EXPORTS ON)
    target_compile_definitions(tst_serverview_windowentries PRIVATE
      VMX_TEST_PLUGIN_ROOT="${CMAKE_CURRENT_BINARY_DIR}/../pluginsupport_cases")
    target_include_directories(tst_serverview_windowentries PRIVATE ${_svwe} ${_svwe}/../chat ${_svwe_pstest})
    add_dependencies(tst_serverview_windowentries vmxtp_pair_a vmxtp_pair_b)
    if(TARGET vmx_default_icons)
      add_dependencies(tst_serverview_windowentries vmx_default_icons)
    endif()
  endif()
endif()
