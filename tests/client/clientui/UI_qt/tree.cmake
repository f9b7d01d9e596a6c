# Channel tree: items and model, painting, view, editor, drag and drop and
# search (sources in tree/ beside this file).
set(_vmx_tree_t ${CMAKE_CURRENT_LIST_DIR}/tree)
if(TARGET vmx_tree)
  vmx_add_qtest(NAME tst_treemodel
    SOURCES ${_vmx_tree_t}/tst_treemodel.cpp ${_vmx_tree_t}/treetestsupport.h ${_vmx_tree_t}/treemodelfixture.h
    LIBS vmx_tree)
  vmx_add_qtest(NAME tst_treedelegate
    SOURCES ${_vmx_tree_t}/tst_treedelegate.cpp ${_vmx_tree_t}/treetestsupport.h ${_vmx_tree_t}/treemodelfixture.h
    LIBS vmx_tree)
  vmx_add_qtest(NAME tst_treeview
    SOURCES ${_vmx_tree_t}/tst_treeview.cpp ${_vmx_tree_t}/treetestsupport.h ${_vmx_tree_t}/treemodelfixture.h
    LIBS vmx_tree)
  foreach(_t tst_treemodel tst_treedelegate tst_treeview)
    if(TARGET ${_t})
      target_include_directories(${_t} PRIVATE ${_vmx_tree_t})
    endif()
  endforeach()
endif()
