# The widget kit's question boxes as their callers ask them: icon,
# modality and answer of the real boxes, offscreen.
if(TARGET vmx_hotkeys AND TARGET vmx_permissions AND TARGET vmx_filebrowser)
  vmx_add_qtest(NAME widgets_dialogprompts_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/widgets/tst_dialogprompts.cpp
    LIBS vmx_hotkeys vmx_permissions vmx_filebrowser)
endif()
