# Targets of the resource page's readers of outside input (gamerespanel/page/): the exclude-list
# file as the page edits it, the download service's task arrays and the resource keywords.
add_fuzz_target(gameres_page_rows SOURCES ${PROJECT_ROOT}/gamerespanel/page/WorkSpaceRows.cpp
                ${PROJECT_ROOT}/gamerespanel/ResMetadataFiles.cpp LIBS fuzz_base
                INCLUDES ${PROJECT_ROOT}/gamerespanel ${PROJECT_ROOT}/gamerespanel/page)
