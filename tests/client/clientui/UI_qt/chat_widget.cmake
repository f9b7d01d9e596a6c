# The chat tab widget: registry, routing, set-aside tabs, look, menu and
# closing, private partners and typing.
set(_ctw ${CMAKE_CURRENT_LIST_DIR}/chat)
if(TARGET vmx_chat)
  vmx_add_qtest(NAME tst_chattabwidget
    SOURCES ${_ctw}/tst_chattabwidget.cpp ${_ctw}/chatwidgetfixture.h ${_ctw}/chattabfixture.h
    LIBS vmx_chat)
endif()
