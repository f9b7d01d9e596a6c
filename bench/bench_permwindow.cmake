# The permissions window: the server group tab stepping through cached
# groups, the permission overview of a client and its export, each against
# a bare Qt model, tree or text stream with the same rows (printed ratios).
if(TARGET vmx_permissions)
  vmx_add_benchmark(NAME bench_permwindow
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/permissions/bench_permwindow.cpp
    LIBS vmx_permissions)
endif()
