# The permission cache file: reading a 5,000-entry perm.dat with the checked
# reader against a bare QDataStream read of the same bytes; the permission
# tree built and loaded with 30 targets of 500 entries, and filtered, against
# a bare item model and proxy (printed ratios).
if(TARGET vmx_permissions)
  vmx_add_benchmark(NAME bench_permissionscache
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/permissions/bench_permissionscache.cpp
    LIBS vmx_permissions)
  vmx_add_benchmark(NAME bench_permissionstree
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/permissions/bench_permissionstree.cpp
    LIBS vmx_permissions)
endif()
