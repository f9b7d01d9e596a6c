# The program's composition: its build makes the sound backends the library
# loads from <program folder>/soundbackends/, and the run command checks them.
if(TARGET vmxclient_program)
  add_test(NAME test_programsoundbackends
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/program/test_programsoundbackends.sh
            ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${CMAKE_GENERATOR})
  set_tests_properties(test_programsoundbackends PROPERTIES TIMEOUT 300)
endif()

# The log lines and symbols the program's composition routes: the server-list
# code's log lines reach the client library's log.
function(_vmx_add_program_routes_test)
if(TARGET vmx_program)
  vmx_add_qtest(NAME tst_programlogroutes
    SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/program/tst_programlogroutes.cpp
    LIBS vmx_program)
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_program_routes_test)

# The codec functions the program file offers to what it loads.
if(TARGET vmxclient_program)
  add_library(vmx_exportprobe MODULE ${CMAKE_CURRENT_LIST_DIR}/program/exportprobe.c)
  target_link_libraries(vmx_exportprobe PRIVATE ${CMAKE_DL_LIBS})
  add_test(NAME test_programexports
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/program/test_programexports.sh
            $<TARGET_FILE:vmxclient_program> $<TARGET_FILE:vmx_exportprobe>)
  set_tests_properties(test_programexports PROPERTIES TIMEOUT 300)
  add_dependencies(vmx_exportprobe vmxclient_program)
endif()
