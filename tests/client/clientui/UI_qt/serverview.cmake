# Server view: each of its engineers keeps a .cmake file in serverview/.
file(GLOB VMX_SERVERVIEW_TEST_PARTS ${CMAKE_CURRENT_LIST_DIR}/serverview/*.cmake)
list(SORT VMX_SERVERVIEW_TEST_PARTS)
foreach(f IN LISTS VMX_SERVERVIEW_TEST_PARTS)
  include(${f})
endforeach()
