# The program's composition: its build makes the sound backends the library
# loads from <program folder>/soundbackends/, and the run command checks them.
if(TARGET vmxclient_program)
  add_test(NAME test_programsoundbackends
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/program/test_programsoundbackends.sh
            ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${CMAKE_GENERATOR})
endif()
