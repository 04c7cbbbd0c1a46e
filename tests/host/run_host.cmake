# Runs ami_host once (and, with ARGS2, a second time) in a fresh folder and
# checks the outcome.  Lists are passed with '|' between items so that
# parameter strings keep their blanks.
#   HOST          path of ami_host
#   WORK_DIR      folder to run in (emptied first)
#   ARGS, ARGS2   command lines of the first and second run
#   EXIT          expected exit status of every run
#   STDOUT_HAS    texts that must appear in the first run's standard output
#   STDERR_HAS    texts that must appear in the first run's standard error
#   STDOUT_LACKS, STDERR_LACKS  texts that must not appear there
#   STALE         files made in WORK_DIR before the first run, as an earlier
#                 run would have left them
#   ABSENT        files that must not exist after the runs
#   CSV_LINES     "FILE|N": FILE must have N lines
#   SAME_FILES    "A|B[|...]": files whose contents must be identical
cmake_minimum_required(VERSION 3.16)

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
if(DEFINED STALE)
    string(REPLACE "|" ";" stale_files "${STALE}")
    foreach(stale IN LISTS stale_files)
        file(WRITE "${WORK_DIR}/${stale}" "index,time_s,input,output\n0,0,7,7\n")
    endforeach()
endif()

function(run_host args_text out_var err_var)
    string(REPLACE "|" ";" args "${args_text}")
    execute_process(COMMAND "${HOST}" ${args}
                    WORKING_DIRECTORY "${WORK_DIR}"
                    RESULT_VARIABLE status
                    OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    if(NOT "${status}" STREQUAL "${EXIT}")
        message(FATAL_ERROR "ami_host ${args_text}\nexited with '${status}', expected ${EXIT}\n"
                            "stdout:\n${out}\nstderr:\n${err}")
    endif()
    set(${out_var} "${out}" PARENT_SCOPE)
    set(${err_var} "${err}" PARENT_SCOPE)
endfunction()

run_host("${ARGS}" out err)
if(DEFINED ARGS2)
    run_host("${ARGS2}" out2 err2)
endif()

foreach(stream out err)
    string(TOUPPER "STD${stream}_HAS" key)
    if(NOT DEFINED ${key})
        continue()
    endif()
    string(REPLACE "|" ";" wanted "${${key}}")
    foreach(text IN LISTS wanted)
        string(FIND "${${stream}}" "${text}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "std${stream} lacks '${text}'\nstdout:\n${out}\nstderr:\n${err}")
        endif()
    endforeach()
endforeach()

foreach(stream out err)
    string(TOUPPER "STD${stream}_LACKS" key)
    if(NOT DEFINED ${key})
        continue()
    endif()
    string(REPLACE "|" ";" unwanted "${${key}}")
    foreach(text IN LISTS unwanted)
        string(FIND "${${stream}}" "${text}" at)
        if(NOT at EQUAL -1)
            message(FATAL_ERROR "std${stream} has '${text}'\nstdout:\n${out}\nstderr:\n${err}")
        endif()
    endforeach()
endforeach()

if(DEFINED ABSENT)
    string(REPLACE "|" ";" absent_files "${ABSENT}")
    foreach(absent IN LISTS absent_files)
        if(EXISTS "${WORK_DIR}/${absent}")
            message(FATAL_ERROR "${absent} is left after the run")
        endif()
    endforeach()
endif()

if(DEFINED CSV_LINES)
    string(REPLACE "|" ";" csv "${CSV_LINES}")
    list(GET csv 0 file)
    list(GET csv 1 expected)
    file(STRINGS "${WORK_DIR}/${file}" lines)
    list(LENGTH lines count)
    if(NOT count EQUAL expected)
        message(FATAL_ERROR "${file} has ${count} lines, expected ${expected}")
    endif()
endif()

if(DEFINED SAME_FILES)
    string(REPLACE "|" ";" files "${SAME_FILES}")
    list(GET files 0 first)
    if(NOT IS_ABSOLUTE "${first}")
        set(first "${WORK_DIR}/${first}")
    endif()
    file(READ "${first}" first_text)
    list(SUBLIST files 1 -1 others)
    foreach(other IN LISTS others)
        if(NOT IS_ABSOLUTE "${other}")
            set(other "${WORK_DIR}/${other}")
        endif()
        file(READ "${other}" other_text)
        if(NOT first_text STREQUAL other_text)
            message(FATAL_ERROR "${first} and ${other} differ:\n${first_text}\n--\n${other_text}")
        endif()
    endforeach()
endif()
