# Targets of GameResPanel's parsers of outside input (gamerespanel/): the shared-memory online
# list, the operation-log reply and the local-disk configuration value.
set(GAMERES_DIR ${PROJECT_ROOT}/gamerespanel)

add_fuzz_target(onlinelist SOURCES ${GAMERES_DIR}/OnlineListText.cpp ${GAMERES_DIR}/CommaText.cpp
                INCLUDES ${GAMERES_DIR})
add_fuzz_target(oplogreply SOURCES ${GAMERES_DIR}/OpLogText.cpp ${GAMERES_DIR}/GameDiskConfig.cpp
                ${GAMERES_DIR}/CommaText.cpp INCLUDES ${GAMERES_DIR})

# Readers of the snapshot pipeline's outside files: base info, exclude filters, the folder-move
# file, and single snapshot records as the old-format writer checks them.
add_fuzz_target(resmetadata SOURCES ${GAMERES_DIR}/KNetBaseObjectHelp.cpp ${GAMERES_DIR}/ResMetadataFiles.cpp
                ${PROJECT_ROOT}/platform/base/Utf.cpp INCLUDES ${GAMERES_DIR})
add_fuzz_target(snapshotrecord SOURCES ${GAMERES_DIR}/KNetBaseObjectHelp.cpp INCLUDES ${GAMERES_DIR})
