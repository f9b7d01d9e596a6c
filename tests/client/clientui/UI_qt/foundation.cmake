# Tests of the UI foundation (settings, secrets, encryption, icons, text
# helpers, tree model, widget kit). Test sources live in foundation/ (settings in foundation/settings/)
# and widgets/ beside this file.
set(_uif ${CMAKE_CURRENT_LIST_DIR})
file(GLOB VMX_UIFOUNDATION_TEST_PARTS ${_uif}/foundation/*.cmake ${_uif}/foundation/settings/*.cmake ${_uif}/widgets/*.cmake)
list(SORT VMX_UIFOUNDATION_TEST_PARTS)
foreach(f IN LISTS VMX_UIFOUNDATION_TEST_PARTS)
  include(${f})
endforeach()
