# The do-nothing defaults of the shell's, the tree's and the server view's
# seam interfaces that no real class fills, against the written list.
vmx_add_test(NAME test_seamdefaults
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout/test_seamdefaults.cpp ${CMAKE_CURRENT_LIST_DIR}/layout/seamdefaults.cpp
    ${CMAKE_CURRENT_LIST_DIR}/layout/seamdefaults.h
  LIBS)
if(TARGET test_seamdefaults)
  target_include_directories(test_seamdefaults PRIVATE ${CMAKE_CURRENT_LIST_DIR}/layout)
  # Its sample headers are text, not classes for moc.
  set_target_properties(test_seamdefaults PROPERTIES AUTOMOC OFF)
  target_compile_definitions(test_seamdefaults PRIVATE VMX_UI_ROOT="${CMAKE_SOURCE_DIR}/client/clientui/UI_qt")
endif()
