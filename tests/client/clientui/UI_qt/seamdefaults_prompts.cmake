# The server view's prompt seam, filled by the composed program (a case of
# its own in the seam-defaults test).
if(TARGET test_seamdefaults)
  target_sources(test_seamdefaults PRIVATE ${CMAKE_CURRENT_LIST_DIR}/layout/test_promptseam.cpp)
endif()
