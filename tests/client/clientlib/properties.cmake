# The property numbers of the public header against the library's own.
if(TARGET vmx_model)
  vmx_add_test(NAME test_public_properties
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/properties/test_public_properties.cpp
    LIBS vmx_model)
  if(TARGET test_public_properties)
    target_include_directories(test_public_properties PRIVATE ${CMAKE_SOURCE_DIR}/client/clientlib/include)
  endif()
endif()
