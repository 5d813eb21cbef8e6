# Targets of the child pages' parsers of outside input (childpages/): the temperature reply.
set(TEMPERATURE_DIR ${PROJECT_ROOT}/childpages/temperature)

add_fuzz_target(temperature SOURCES ${TEMPERATURE_DIR}/KSGPHardWareTempreture.cpp LIBS fuzz_base
                INCLUDES ${TEMPERATURE_DIR})
