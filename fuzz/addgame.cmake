# Targets of the add-game and download dialogs (gamerespanel/addgame/): the download service's
# preview answer and the names made from it.
add_fuzz_target(addgame_preview SOURCES ${PROJECT_ROOT}/gamerespanel/addgame/DownloadPreview.cpp
                ${PROJECT_ROOT}/platform/base/Utf.cpp INCLUDES ${PROJECT_ROOT}/gamerespanel/addgame)
