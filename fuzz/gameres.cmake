# Targets of GameResPanel's parsers of outside input (gamerespanel/): the shared-memory online
# list, the operation-log reply and the local-disk configuration value.
set(GAMERES_DIR ${PROJECT_ROOT}/gamerespanel)

add_fuzz_target(onlinelist SOURCES ${GAMERES_DIR}/OnlineListText.cpp ${GAMERES_DIR}/CommaText.cpp
                INCLUDES ${GAMERES_DIR})
add_fuzz_target(oplogreply SOURCES ${GAMERES_DIR}/OpLogText.cpp ${GAMERES_DIR}/GameDiskConfig.cpp
                ${GAMERES_DIR}/CommaText.cpp INCLUDES ${GAMERES_DIR})
