# Targets of the move and game-profile dialogs' readers of service replies
# (gamerespanel/movequeue/): the game-disk list and the custom-profile text.
set(MOVEQUEUE_DIR ${PROJECT_ROOT}/gamerespanel/movequeue)

add_fuzz_target(movequeue SOURCES ${MOVEQUEUE_DIR}/ReplyTexts.cpp
                LIBS fuzz_base INCLUDES ${MOVEQUEUE_DIR})
