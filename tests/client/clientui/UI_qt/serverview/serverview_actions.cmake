# Server view context actions and menus: the action set, the enabled rules,
# the menu builders and the windows the context slots open, offline and on
# the real library against the loopback server; the open client menu as a
# picture under a private X server.
set(_vmx_svact_t ${CMAKE_CURRENT_LIST_DIR})
set(_vmx_svact_bridge ${CMAKE_CURRENT_LIST_DIR}/../bridge)
# The shared doubles (serverview_core.cmake) are added after this file; the
# target name resolves when the build is generated.
if(TARGET vmx_serverview AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  foreach(_t tst_serverview_actions tst_serverview_actionslive tst_serverview_clientmenu)
    set(_extra)
    if(_t STREQUAL "tst_serverview_clientmenu")
      set(_extra XVFB)
    endif()
    vmx_add_qtest(NAME ${_t}
      SOURCES ${_vmx_svact_t}/${_t}.cpp ${_vmx_svact_t}/actionsfixture.h ${_vmx_svact_t}/liveviewfixture.h
              ${_vmx_svact_bridge}/bridgetestserver.cpp ${_vmx_svact_bridge}/bridgetestserver.h
      LIBS vmx_serverview_testsupport vmx_loopbackserver
 ${_extra})
    if(TARGET ${_t})
      target_include_directories(${_t} PRIVATE ${_vmx_svact_t} ${_vmx_svact_bridge})
    endif()
  endforeach()
endif()

# Plug-in sub-menus: the plug-in host's two-plug-in case (one of them offers
# a client menu item), loaded for real.
set(_vmx_svact_pstest ${CMAKE_SOURCE_DIR}/tests/client/clientui/pluginsupport)
if(TARGET vmx_serverview AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake
   AND EXISTS ${_vmx_svact_pstest}/pluginsupporttesting.cpp)
  vmx_add_qtest(NAME tst_serverview_pluginmenus
    SOURCES ${_vmx_svact_t}/tst_serverview_pluginmenus.cpp ${_vmx_svact_t}/liveviewfixture.h
            ${_vmx_svact_pstest}/pluginsupporttesting.cpp ${_vmx_svact_pstest}/pluginsupporttesting.h
            ${_vmx_svact_bridge}/bridgetestserver.cpp ${_vmx_svact_bridge}/bridgetestserver.h
    LIBS vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET tst_serverview_pluginmenus)
    set_target_properties(tst_serverview_pluginmenus PROPERTIES ENABLE_EXPORTS ON)
    # The plug-in host's test cases are built beside its own tests.
    target_compile_definitions(tst_serverview_pluginmenus PRIVATE
      VMX_TEST_PLUGIN_ROOT="${CMAKE_CURRENT_BINARY_DIR}/../pluginsupport_cases")
    target_include_directories(tst_serverview_pluginmenus PRIVATE ${_vmx_svact_t} ${_vmx_svact_bridge}
      ${_vmx_svact_pstest})
    add_dependencies(tst_serverview_pluginmenus vmxtp_pair_a vmxtp_pair_b)
  endif()
endif()
