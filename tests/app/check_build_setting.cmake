# Runs the checks of the build settings (cmake -P) with one setting given as NAME and VALUE,
# where "|" stands for ";", which a test command cannot carry.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" value "${VALUE}")
set(${NAME} "${value}")
include(${CMAKE_CURRENT_LIST_DIR}/../../app/BuildSettings.cmake)
message(STATUS "${NAME} accepted as \"${${NAME}}\"")
