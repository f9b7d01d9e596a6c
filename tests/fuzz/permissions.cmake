# The permission cache file ("perm.dat") read back from disk. The reader is
# compiled in on its own: it needs Qt Core only, not the interface.
if(TARGET Qt6::Core)
  vmx_add_fuzzer(NAME fuzz_permissions_cache
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_permissions_cache.cpp
      ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt/permissions/permissionscachefile.cpp
    LIBS Qt6::Core)
  if(TARGET fuzz_permissions_cache)
    target_include_directories(fuzz_permissions_cache PRIVATE ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt)
  endif()
endif()
