# Targets of the game-resource dialogs' readers of outside text (gamerespanel/resdialogs/): the
# unused-folder reply of a virtual-disk server and the auto-download rules file.
set(RESDIALOGS_DIR ${PROJECT_ROOT}/gamerespanel/resdialogs)

add_fuzz_target(cleaning_reply SOURCES ${RESDIALOGS_DIR}/ResDialogTexts.cpp LIBS fuzz_base INCLUDES ${RESDIALOGS_DIR})
add_fuzz_target(autodown_rules SOURCES ${RESDIALOGS_DIR}/ResDialogTexts.cpp LIBS fuzz_base INCLUDES ${RESDIALOGS_DIR})
