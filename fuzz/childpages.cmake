# Targets of the child pages' parsers of outside input (childpages/): the temperature reply.
set(TEMPERATURE_DIR ${PROJECT_ROOT}/childpages/temperature)

add_fuzz_target(temperature SOURCES ${TEMPERATURE_DIR}/KSGPHardWareTempreture.cpp LIBS fuzz_base
                INCLUDES ${TEMPERATURE_DIR})

# The home page's readings of the services' replies: account, client counts, server list, disk
# state and the server information with its cache answers.
set(HOME_DIR ${PROJECT_ROOT}/childpages/home)
add_fuzz_target(homedata SOURCES ${HOME_DIR}/HomeData.cpp LIBS fuzz_base INCLUDES ${HOME_DIR})
