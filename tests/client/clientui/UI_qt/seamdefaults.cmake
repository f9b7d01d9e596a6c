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

# The same test also runs the program's composition (its install functions,
# in-process) and checks that every seam it needs holds a real service. The
# program's library is defined after the tests' folders are read.
function(_vmx_seamdefaults_with_program)
  if(TARGET test_seamdefaults AND TARGET vmx_program)
    target_sources(test_seamdefaults PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/layout/test_seamdefaults_program.cpp)
    target_link_libraries(test_seamdefaults PRIVATE vmx_program)
  endif()
endfunction()
cmake_language(DEFER CALL _vmx_seamdefaults_with_program)
