# Runs one model on Linux and on Windows and compares (cmake -P); see
# quillon_windows_host_test in QuillonWindows.cmake.
#   EMULATOR         '|'-separated command that runs a Windows program (Wine)
#   WINDOWS_HOST     ami_host.exe
#   DLL              the model DLL
#   COMPARE          compare_csv.exe
#   LINUX_BUILD_DIR  Linux build tree: host/ami_host and <LINUX_LIBRARY>.so
#   LINUX_LIBRARY    name of the Linux library with the DLL's constants
#   PARAMS           '|'-separated parameter strings, one run each
#   WORK_DIR         folder for the runs (emptied first)
cmake_minimum_required(VERSION 3.16)

string(REPLACE "|" ";" emulator "${EMULATOR}")
set(linux_host "${LINUX_BUILD_DIR}/host/ami_host")
if(NOT EXISTS "${linux_host}")
    message(FATAL_ERROR "no Linux host at ${linux_host}: build the Linux tree first")
endif()
# The libraries live in the models folder of the build; tests elsewhere in the
# tree may hold links to them.
file(GLOB linux_library "${LINUX_BUILD_DIR}/models/*/${LINUX_LIBRARY}.so")
list(LENGTH linux_library found)
if(NOT found EQUAL 1)
    message(FATAL_ERROR "expected one ${LINUX_LIBRARY}.so in ${LINUX_BUILD_DIR}/models, found [${linux_library}]")
endif()

set(windows_library "${DLL}")
file(REMOVE_RECURSE "${WORK_DIR}")

# What the two hosts print, less what may differ: line ends, the library
# path, and the timing.
function(normalise var library)
    set(text "${${var}}")
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "${library}" "<library>" text "${text}")
    string(REGEX REPLACE "AMI_GetWave wall time: [^\n]*\n" "" text "${text}")
    string(REGEX REPLACE "samples per second: [^\n]*\n" "" text "${text}")
    set(${var} "${text}" PARENT_SCOPE)
endfunction()

set(failures "")
set(case_number 0)
set(cases "<none>")
if(NOT PARAMS STREQUAL "")
    string(REPLACE "|" ";" params "${PARAMS}")
    list(APPEND cases ${params})
endif()
foreach(parameters IN LISTS cases)
    math(EXPR case_number "${case_number} + 1")
    set(dir "${WORK_DIR}/case${case_number}")
    # The defaults see a whole PRBS7 period (every run of up to seven bits);
    # a parameter string, 40 bits.  Wine's C runtime writes the CSV slowly
    # (about 4000 rows a second), so the runs stay short.
    if(parameters STREQUAL "<none>")
        set(args --prbs 7 --bits 127)
    else()
        set(args --prbs 7 --bits 40 --params "${parameters}")
    endif()
    file(MAKE_DIRECTORY "${dir}/linux" "${dir}/windows")
    execute_process(COMMAND "${linux_host}" --lib "${linux_library}" ${args}
                    WORKING_DIRECTORY "${dir}/linux"
                    RESULT_VARIABLE linux_status OUTPUT_VARIABLE linux_out ERROR_VARIABLE linux_err)
    execute_process(COMMAND ${emulator} "${WINDOWS_HOST}" --lib "${DLL}" ${args}
                    WORKING_DIRECTORY "${dir}/windows"
                    RESULT_VARIABLE windows_status OUTPUT_VARIABLE windows_out
                    ERROR_VARIABLE windows_err)
    foreach(side linux windows)
        normalise(${side}_out "${${side}_library}")
        normalise(${side}_err "${${side}_library}")
    endforeach()
    set(what "parameters ${parameters}")
    if(case_number EQUAL 1 AND NOT linux_status EQUAL 0)
        string(APPEND failures "${what}: the Linux host failed (${linux_status}):\n${linux_out}${linux_err}\n")
        continue()
    endif()
    if(NOT linux_status STREQUAL windows_status)
        string(APPEND failures "${what}: exit status ${linux_status} on Linux, ${windows_status} on Windows\n")
    endif()
    if(NOT linux_out STREQUAL windows_out)
        string(APPEND failures "${what}: standard output differs\nLinux:\n${linux_out}\nWindows:\n${windows_out}\n")
    endif()
    if(NOT linux_err STREQUAL windows_err)
        string(APPEND failures "${what}: standard error differs\nLinux:\n${linux_err}\nWindows:\n${windows_err}\n")
    endif()
    if(EXISTS "${dir}/linux/out.csv" OR EXISTS "${dir}/windows/out.csv")
        execute_process(COMMAND ${emulator} "${COMPARE}" linux/out.csv windows/out.csv
                        WORKING_DIRECTORY "${dir}"
                        RESULT_VARIABLE compare_status OUTPUT_VARIABLE compare_out
                        ERROR_VARIABLE compare_err)
        string(REPLACE "\r\n" "\n" compare_out "${compare_out}")
        message(STATUS "${what}: ${compare_out}${compare_err}")
        if(NOT compare_status EQUAL 0)
            string(APPEND failures "${what}: outputs differ\n${compare_out}${compare_err}\n")
        endif()
    endif()
    string(REGEX MATCH "AMI_Init message: [^\n]*" message_line "${linux_out}")
    message(STATUS "${what}: exit ${linux_status}; ${message_line}")
endforeach()

if(failures)
    message(FATAL_ERROR "${failures}")
endif()
