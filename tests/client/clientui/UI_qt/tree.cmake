# Channel tree: items and model, painting, view, editor, drag and drop and
# search (sources in tree/ beside this file).
set(_vmx_tree_t ${CMAKE_CURRENT_LIST_DIR}/tree)
if(TARGET vmx_tree)
  vmx_add_qtest(NAME tst_treemodel
    SOURCES ${_vmx_tree_t}/tst_treemodel.cpp ${_vmx_tree_t}/treetestsupport.h ${_vmx_tree_t}/treemodelfixture.h ${_vmx_tree_t}/treereference.h
    LIBS vmx_tree)
  vmx_add_qtest(NAME tst_treedelegate
    SOURCES ${_vmx_tree_t}/tst_treedelegate.cpp ${_vmx_tree_t}/treetestsupport.h ${_vmx_tree_t}/treemodelfixture.h
    LIBS vmx_tree)
  vmx_add_qtest(NAME tst_treeview
    SOURCES ${_vmx_tree_t}/tst_treeview.cpp ${_vmx_tree_t}/treetestsupport.h ${_vmx_tree_t}/treemodelfixture.h
    LIBS vmx_tree)
  # A drag run by the real X11 drag loop: the internal drop is known only
  # while it runs.
  vmx_add_qtest(NAME tst_treedrag
    SOURCES ${_vmx_tree_t}/tst_treedrag.cpp ${_vmx_tree_t}/treetestsupport.h ${_vmx_tree_t}/treemodelfixture.h
    LIBS vmx_tree XVFB)
  foreach(_t tst_treemodel tst_treedelegate tst_treeview tst_treedrag)
    if(TARGET ${_t})
      target_include_directories(${_t} PRIVATE ${_vmx_tree_t})
    endif()
  endforeach()
endif()

# The tree fed live from the loopback server through the event bridge.
set(_vmx_tree_bridge ${CMAKE_CURRENT_LIST_DIR}/bridge)
if(TARGET vmx_tree AND TARGET vmx_bridge AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_treelive
    SOURCES ${_vmx_tree_t}/tst_treelive.cpp ${_vmx_tree_t}/treelivewiring.h ${_vmx_tree_t}/treereference.h ${_vmx_tree_t}/treetestsupport.h
            ${_vmx_tree_bridge}/bridgetestserver.cpp ${_vmx_tree_bridge}/bridgetestserver.h
    LIBS vmx_tree vmx_bridge vmx_loopbackserver)
  if(TARGET tst_treelive)
    target_include_directories(tst_treelive PRIVATE ${_vmx_tree_t} ${_vmx_tree_bridge})
  endif()
endif()
