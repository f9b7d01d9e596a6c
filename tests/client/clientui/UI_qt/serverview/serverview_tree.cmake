# Server view, live tree: the real view and library on the loopback server
# (tree equals the server's model after each change), and the move events'
# lines, notifications and escaping on a connected view.
set(_vmx_svtree_t ${CMAKE_CURRENT_LIST_DIR})
set(_vmx_svtree_bridge ${CMAKE_CURRENT_LIST_DIR}/../bridge)
set(_vmx_svtree_tree ${CMAKE_CURRENT_LIST_DIR}/../tree)
if(TARGET vmx_serverview_testsupport AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_serverviewtree
    SOURCES ${_vmx_svtree_t}/tst_serverviewtree.cpp ${_vmx_svtree_t}/liveviewfixture.h
            ${_vmx_svtree_tree}/treereference.h
            ${_vmx_svtree_bridge}/bridgetestserver.cpp ${_vmx_svtree_bridge}/bridgetestserver.h
    LIBS vmx_serverview_testsupport vmx_loopbackserver
    TIMEOUT 900)
  if(TARGET tst_serverviewtree)
    target_include_directories(tst_serverviewtree PRIVATE ${_vmx_svtree_t} ${_vmx_svtree_bridge} ${_vmx_svtree_tree})
  endif()
endif()
# The talking test sends voice from the file sound backend.
if(TARGET tst_serverviewtree AND TARGET soundbackend_file)
  add_dependencies(tst_serverviewtree soundbackend_file)
endif()
