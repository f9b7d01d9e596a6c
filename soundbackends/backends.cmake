# The sound backends: shared objects the client loads from
# <program folder>/soundbackends/ (file names end in _linux_amd64.so).
set(VMX_SOUNDBACKEND_DIR ${CMAKE_BINARY_DIR}/bin/soundbackends)

function(vmx_add_soundbackend target name)
  add_library(${target} MODULE ${ARGN})
  # The install rules (packaging/) install every backend made here.
  set_property(GLOBAL APPEND PROPERTY VMX_SOUNDBACKEND_TARGETS ${target})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME "${name}_linux_amd64"
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${VMX_SOUNDBACKEND_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE Threads::Threads)
endfunction()

vmx_add_soundbackend(soundbackend_file file ${CMAKE_CURRENT_LIST_DIR}/file/filebackend.cpp)

if(TARGET PkgConfig::PULSE)
  vmx_add_soundbackend(soundbackend_pulse pulse ${CMAKE_CURRENT_LIST_DIR}/pulse/pulsebackend.cpp)
  target_link_libraries(soundbackend_pulse PRIVATE PkgConfig::PULSE)
endif()
