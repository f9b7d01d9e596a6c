# Server view: object, wiring, connecting, status, errors, prompts, timers,
# post-connect, disconnect and own-client requests; the test doubles the
# other server view tests share live in support/.
set(_svc ${CMAKE_CURRENT_LIST_DIR})
if(TARGET vmx_serverview)
  add_library(vmx_serverview_testsupport STATIC
    ${_svc}/support/recordingseams.cpp ${_svc}/support/recordingseams.h)
  target_include_directories(vmx_serverview_testsupport PUBLIC ${_svc}/support)
  target_link_libraries(vmx_serverview_testsupport PUBLIC vmx_serverview Qt6::Test)
  set_target_properties(vmx_serverview_testsupport PROPERTIES AUTOMOC ON)
endif()
