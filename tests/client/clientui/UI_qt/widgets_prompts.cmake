# The widget kit's question boxes as their callers ask them: icon,
# modality and answer of the real boxes, offscreen.
if(TARGET vmx_hotkeys AND TARGET vmx_permissions AND TARGET vmx_filebrowser)
  vmx_add_qtest(NAME widgets_dialogprompts_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/widgets/tst_dialogprompts.cpp
    LIBS vmx_hotkeys vmx_permissions vmx_filebrowser)
endif()
# Every seam's real prompt, and some windows' context menus, with their
# parent deleted while open: the process lives on and the prompt gives no
# answer, offscreen.
if(TARGET vmx_permtemplates AND TARGET vmx_filetransferui AND TARGET vmx_chat AND TARGET vmx_admin AND TARGET vmx_hotkeys)
  vmx_add_qtest(NAME widgets_promptlifetimes_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/widgets/tst_promptlifetimes.cpp ${CMAKE_CURRENT_LIST_DIR}/foundation/modalwatch.h
    LIBS vmx_permtemplates vmx_filetransferui vmx_chat vmx_admin vmx_hotkeys)
endif()
