# Targets of the child pages' parsers of outside input (childpages/): the temperature reply.
set(TEMPERATURE_DIR ${PROJECT_ROOT}/childpages/temperature)

add_fuzz_target(temperature SOURCES ${TEMPERATURE_DIR}/KSGPHardWareTempreture.cpp LIBS fuzz_base
                INCLUDES ${TEMPERATURE_DIR})

# The home page's readings of the services' replies: account, client counts, server list, disk
# state and the server information with its cache answers.
set(HOME_DIR ${PROJECT_ROOT}/childpages/home)
add_fuzz_target(homedata SOURCES ${HOME_DIR}/HomeData.cpp LIBS fuzz_base INCLUDES ${HOME_DIR})

# The hardware page's replies and its HTML export, the LAN speed page's replies (speed lines,
# range limits, temporary limits) and the "caption=width" column lines.
set(HARDWARE_DIR ${PROJECT_ROOT}/childpages/hardware)
set(LANSPEED_DIR ${PROJECT_ROOT}/childpages/lanspeed)
add_fuzz_target(hardware SOURCES ${HARDWARE_DIR}/HardwareModel.cpp ${HARDWARE_DIR}/HardwareExport.cpp LIBS fuzz_base
                INCLUDES ${HARDWARE_DIR})
add_fuzz_target(lanspeed SOURCES ${LANSPEED_DIR}/SpeedModel.cpp LIBS fuzz_base INCLUDES ${LANSPEED_DIR})
add_fuzz_target(columnlines SOURCES ${PROJECT_ROOT}/childpages/ColumnLines.cpp LIBS fuzz_base
                INCLUDES ${PROJECT_ROOT}/childpages)
