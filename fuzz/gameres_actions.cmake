# Targets of the resource page's actions (gamerespanel/actions/): the download service's preview
# replies as the download and repair actions read them.
find_package(nlohmann_json REQUIRED)
add_fuzz_target(previewreply SOURCES ${PROJECT_ROOT}/gamerespanel/actions/WorkspaceActionRules.cpp
                ${PROJECT_ROOT}/gamerespanel/addgame/DownloadPreview.cpp
                LIBS fuzz_base nlohmann_json::nlohmann_json
                INCLUDES ${PROJECT_ROOT}/gamerespanel/actions ${PROJECT_ROOT}/gamerespanel/addgame)
