# Backends for the loader and device manager tests (built into bin/testbackends/,
# copied under their test names into temporary program folders by the tests),
# and the tests of the real backends.
set(VMX_TESTBACKEND_DIR ${CMAKE_BINARY_DIR}/bin/testbackends)

function(vmx_add_testbackend target)
  cmake_parse_arguments(TB "" "" "DEFINES" ${ARGN})
  if(NOT VMX_BUILD_TESTS OR VMX_FUZZ)
    return()
  endif()
  add_library(${target} MODULE ${CMAKE_CURRENT_LIST_DIR}/testbackend.cpp)
  set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${VMX_TESTBACKEND_DIR}
    CXX_VISIBILITY_PRESET hidden)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR})
  target_compile_definitions(${target} PRIVATE ${TB_DEFINES})
endfunction()

vmx_add_testbackend(testbackend_alpha DEFINES TESTBACKEND_NAME="alpha")
vmx_add_testbackend(testbackend_alpha_twin DEFINES TESTBACKEND_NAME="alpha")
vmx_add_testbackend(testbackend_beta DEFINES TESTBACKEND_NAME="beta" TESTBACKEND_PRIORITY=5
  TESTBACKEND_DEFAULT_ENTRY=1 TESTBACKEND_UNLISTED=1)
vmx_add_testbackend(testbackend_nowait DEFINES TESTBACKEND_NAME="nowait" TESTBACKEND_OMIT_WAIT=1)
vmx_add_testbackend(testbackend_v2 DEFINES TESTBACKEND_NAME="version2" TESTBACKEND_VERSION=2)
vmx_add_testbackend(testbackend_custom DEFINES TESTBACKEND_NAME="custom")
vmx_add_testbackend(testbackend_lowprio DEFINES TESTBACKEND_NAME="zeta" TESTBACKEND_PRIORITY=-5)
vmx_add_testbackend(testbackend_evented DEFINES TESTBACKEND_NAME="evented" TESTBACKEND_EVENT_THREAD=1)

if(VMX_BUILD_TESTS AND NOT VMX_FUZZ)
  set(VMX_TESTBACKEND_TARGETS testbackend_alpha testbackend_alpha_twin testbackend_beta testbackend_nowait
    testbackend_v2 testbackend_custom testbackend_lowprio testbackend_evented)
  vmx_add_test(NAME soundbackend_file_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/filebackend_test.cpp
    LIBS vmx_sounddevices LABELS tsan)
  add_dependencies(soundbackend_file_test soundbackend_file)
  if(TARGET soundbackend_pulse)
    vmx_add_test(NAME soundbackend_pulse_test
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/pulsebackend_test.cpp
      LIBS vmx_sounddevices TIMEOUT 300 LABELS tsan)
    add_dependencies(soundbackend_pulse_test soundbackend_pulse)
  endif()
endif()
