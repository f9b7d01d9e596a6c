# The include rule of the Qt interface's folders (the layout table).
vmx_add_test(NAME test_uilayout
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/layout/test_uilayout.cpp ${CMAKE_CURRENT_LIST_DIR}/layout/uilayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/layout/uilayout.h
  LIBS)
if(TARGET test_uilayout)
  target_include_directories(test_uilayout PRIVATE ${CMAKE_CURRENT_LIST_DIR}/layout)
  target_compile_definitions(test_uilayout PRIVATE VMX_UI_ROOT="${CMAKE_SOURCE_DIR}/client/clientui/UI_qt")
endif()
