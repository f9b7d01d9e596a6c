# Server view, live tree: the real view and library on the loopback server
# (tree equals the server's model after each change), and the move events'
# lines, notifications and escaping on a connected view.
set(_vmx_svtree_t ${CMAKE_CURRENT_LIST_DIR})
set(_vmx_svtree_bridge ${CMAKE_CURRENT_LIST_DIR}/../bridge)
set(_vmx_svtree_tree ${CMAKE_CURRENT_LIST_DIR}/../tree)
if(TARGET vmx_serverview_testsupport AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_serverviewtree
    SOURCES ${_vmx_svtree_t}/tst_serverviewtree.cpp ${_vmx_svtree_t}/treeliveview.h
            ${_vmx_svtree_tree}/treereference.h
            ${_vmx_svtree_bridge}/bridgetestserver.cpp ${_vmx_svtree_bridge}/bridgetestserver.h
    LIBS vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET tst_serverviewtree)
    target_include_directories(tst_serverviewtree PRIVATE ${_vmx_svtree_t} ${_vmx_svtree_bridge} ${_vmx_svtree_tree})
  endif()
endif()
# The talking test sends voice from the file sound backend.
if(TARGET tst_serverviewtree AND TARGET soundbackend_file)
  add_dependencies(tst_serverviewtree soundbackend_file)
endif()

# Plug-in forwarding: two journaling plug-ins in a program folder of their
# own, loaded by the real plug-in host.
set(_vmx_svtree_plugins ${CMAKE_CURRENT_BINARY_DIR}/svtree_plugin_cases)
set(_vmx_svtree_pstest ${CMAKE_SOURCE_DIR}/tests/client/clientui/pluginsupport)
if(TARGET vmx_serverview_testsupport AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake
   AND EXISTS ${_vmx_svtree_pstest}/pluginsupporttesting.cpp)
  foreach(id one two)
    add_library(vmxtp_svtree_${id} MODULE ${_vmx_svtree_t}/treeeventsplugin.cpp)
    target_include_directories(vmxtp_svtree_${id} PRIVATE
      ${CMAKE_SOURCE_DIR}/client/clientui/include ${CMAKE_SOURCE_DIR}/client/clientlib/include)
    target_compile_definitions(vmxtp_svtree_${id} PRIVATE TP_ID="${id}")
    target_link_libraries(vmxtp_svtree_${id} PRIVATE ${CMAKE_DL_LIBS})
    set_target_properties(vmxtp_svtree_${id} PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME tree_${id}
      LIBRARY_OUTPUT_DIRECTORY ${_vmx_svtree_plugins}/tree/plugins)
  endforeach()
  # The control plug-in, in a case folder of its own; the test signs it.
  add_library(vmxtp_svtree_control MODULE ${_vmx_svtree_t}/treeeventsplugin.cpp)
  target_include_directories(vmxtp_svtree_control PRIVATE
    ${CMAKE_SOURCE_DIR}/client/clientui/include ${CMAKE_SOURCE_DIR}/client/clientlib/include)
  target_compile_definitions(vmxtp_svtree_control PRIVATE TP_ID="control" "TP_NAME=\"Vocamesh 3 control plugin\"")
  target_link_libraries(vmxtp_svtree_control PRIVATE ${CMAKE_DL_LIBS})
  set_target_properties(vmxtp_svtree_control PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME vocamesh_control_plugin
    LIBRARY_OUTPUT_DIRECTORY ${_vmx_svtree_plugins}/treecontrol/plugins)
  vmx_add_qtest(NAME tst_serverviewtree_plugins
    SOURCES ${_vmx_svtree_t}/tst_serverviewtree_plugins.cpp ${_vmx_svtree_t}/treeliveview.h
            ${_vmx_svtree_pstest}/pluginsupporttesting.cpp ${_vmx_svtree_pstest}/pluginsupporttesting.h
            ${_vmx_svtree_bridge}/bridgetestserver.cpp ${_vmx_svtree_bridge}/bridgetestserver.h
    LIBS vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET tst_serverviewtree_plugins)
    set_target_properties(tst_serverviewtree_plugins PROPERTIES ENABLE_EXPORTS ON)
    target_compile_definitions(tst_serverviewtree_plugins PRIVATE VMX_TEST_PLUGIN_ROOT="${_vmx_svtree_plugins}")
    target_include_directories(tst_serverviewtree_plugins PRIVATE ${_vmx_svtree_t} ${_vmx_svtree_bridge}
      ${_vmx_svtree_pstest})
    add_dependencies(tst_serverviewtree_plugins vmxtp_svtree_one vmxtp_svtree_two vmxtp_svtree_control)
  endif()
endif()
