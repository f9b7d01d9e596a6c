# Property variables, the channel/client model of a connection and the
# command text reader and writer.
set(VMX_MODEL_SOURCES
  parameter/parameterparser.cpp
  parameter/commandbuilder.cpp
  parameter/largebuffer.cpp
  log/logfile.cpp
  freshpages.cpp
  modelslabs.cpp
  variablevalue.cpp
  variableconversions.cpp
  variablesprototype.cpp
  variables.cpp
  propertytables.cpp
  chanclients/channelcontainer.cpp
  chanclients/channel.cpp
  chanclients/client.cpp
  chanclients/chanclients.cpp
)
list(TRANSFORM VMX_MODEL_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

add_library(vmx_model STATIC ${VMX_MODEL_SOURCES})
target_include_directories(vmx_model PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vmx_model PUBLIC vmx_foundation)
