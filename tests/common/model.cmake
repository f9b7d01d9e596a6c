# Tests of the property tables, the command text and the channel/client model.
set(VMX_MODEL_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(vmx_model_testsupport STATIC ${VMX_MODEL_TEST_DIR}/modeltest/logcapture.cpp)
target_link_libraries(vmx_model_testsupport PUBLIC vmx_model)

vmx_add_test(NAME test_model_parameter
  SOURCES ${VMX_MODEL_TEST_DIR}/parameter/test_parameterparser.cpp
          ${VMX_MODEL_TEST_DIR}/parameter/test_parameterparser_blocks.cpp
          ${VMX_MODEL_TEST_DIR}/parameter/test_commandbuilder.cpp
  LIBS vmx_model vmx_model_testsupport)

vmx_add_test(NAME test_model_variables
  SOURCES ${VMX_MODEL_TEST_DIR}/variables/test_variables.cpp
          ${VMX_MODEL_TEST_DIR}/variables/test_propertytables.cpp
  LIBS vmx_model vmx_model_testsupport)

if(EXISTS ${VMX_MODEL_TEST_DIR}/chanclients/test_chanclients.cpp)
  vmx_add_test(NAME test_model_chanclients
    SOURCES ${VMX_MODEL_TEST_DIR}/chanclients/test_channeltree.cpp
            ${VMX_MODEL_TEST_DIR}/chanclients/test_chanclients.cpp
    LIBS vmx_model vmx_model_testsupport)
endif()

vmx_add_test(NAME test_model_memory
  SOURCES ${VMX_MODEL_TEST_DIR}/chanclients/test_modelmemory.cpp
  LIBS vmx_model vmx_model_testsupport)
