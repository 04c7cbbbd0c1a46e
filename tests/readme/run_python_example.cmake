# Runs the Python example of README.md as written and compares what it prints
# with the output the README shows (tests/readme/CMakeLists.txt).
#
#   -DPYTHON=   the python3 interpreter
#   -DREADME=   README.md
#   -DLIBRARY=  the built Halvern_x64 library
#   -DWORK=     a scratch folder, made anew

cmake_minimum_required(VERSION 3.16)

foreach(var PYTHON README LIBRARY WORK)
    if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
        message(FATAL_ERROR "run_python_example.cmake: -D${var}= is missing")
    endif()
endforeach()

file(READ "${README}" readme)

# The fenced block (```<language>) that starts on the line right after
# `marker`, without its fences; the marker must occur exactly once.
function(fenced_block_after marker language out)
    string(FIND "${readme}" "${marker}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "README.md has no line '${marker}'")
    endif()
    string(LENGTH "${marker}\n" marker_length)
    math(EXPR after "${at} + ${marker_length}")
    string(SUBSTRING "${readme}" ${after} -1 rest)
    string(FIND "${rest}" "${marker}\n" again)
    if(NOT again EQUAL -1)
        message(FATAL_ERROR "README.md has the line '${marker}' more than once")
    endif()
    set(opening "```${language}\n")
    string(LENGTH "${opening}" opening_length)
    string(SUBSTRING "${rest}" 0 ${opening_length} head)
    if(NOT head STREQUAL opening)
        message(FATAL_ERROR "README.md: the line after '${marker}' is not ```${language}")
    endif()
    string(SUBSTRING "${rest}" ${opening_length} -1 rest)
    string(FIND "${rest}" "\n```\n" closing)
    if(closing EQUAL -1)
        message(FATAL_ERROR "README.md: the block after '${marker}' has no closing fence")
    endif()
    string(SUBSTRING "${rest}" 0 ${closing} body)
    set(${out} "${body}\n" PARENT_SCOPE)
endfunction()

fenced_block_after("<!-- readme-example: python -->" python example)
fenced_block_after("<!-- readme-example: output -->" text expected)

# The folder a reader runs the example from: the top of a clone, here with
# the built library at the path the example names.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/build/release/models/halvern")
file(CREATE_LINK "${LIBRARY}" "${WORK}/build/release/models/halvern/Halvern_x64.so" SYMBOLIC)
file(WRITE "${WORK}/example.py" "${example}")

execute_process(COMMAND "${PYTHON}" example.py
                WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE result
                OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
if(NOT result STREQUAL "0")
    message(FATAL_ERROR "the README's Python example exited with ${result}:\n${output}${errors}")
endif()
if(NOT errors STREQUAL "")
    message(FATAL_ERROR "the README's Python example wrote to standard error:\n${errors}")
endif()

# Lines as list items (a semicolon would split one).
function(split_lines text out)
    string(REPLACE ";" "<semicolon>" text "${text}")
    string(REGEX REPLACE "\n$" "" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

split_lines("${output}" printed)
split_lines("${expected}" shown)

# Checked here whatever the README shows: the three calls succeed, the
# clock-time list ends at once, and AMI_Init reports the parameters that the
# example's string leaves out.
foreach(line "AMI_GetWave 1 -1.0" "AMI_Close 1")
    if(NOT line IN_LIST printed)
        message(FATAL_ERROR "the README's Python example did not print '${line}':\n${output}")
    endif()
endforeach()
string(FIND "${output}"
       "AMI_Init 1 The IBIS-AMI model, Halvern, is unable to initialize the parameter PRE from the AMI_Init arguments."
       message_at)
if(message_at EQUAL -1)
    message(FATAL_ERROR "the README's Python example printed no AMI_Init result of 1 with its "
                        "message:\n${output}")
endif()

# Then line by line what the README shows; a shown line that ends in " ..."
# stands for every line that starts with the text before it.
list(LENGTH printed printed_count)
list(LENGTH shown shown_count)
if(NOT printed_count EQUAL shown_count)
    message(FATAL_ERROR "the README's Python example printed ${printed_count} lines, "
                        "the README shows ${shown_count}:\n${output}")
endif()
math(EXPR last "${shown_count} - 1")
foreach(i RANGE ${last})
    list(GET printed ${i} got)
    list(GET shown ${i} want)
    if(want MATCHES "^(.*) \\.\\.\\.$")
        string(LENGTH "${CMAKE_MATCH_1}" prefix_length)
        string(SUBSTRING "${got}" 0 ${prefix_length} got_prefix)
        set(same FALSE)
        if(got_prefix STREQUAL CMAKE_MATCH_1)
            set(same TRUE)
        endif()
    else()
        set(same FALSE)
        if(got STREQUAL want)
            set(same TRUE)
        endif()
    endif()
    if(NOT same)
        math(EXPR number "${i} + 1")
        message(FATAL_ERROR "line ${number} of the README's Python example output differs:\n"
                            "  printed: ${got}\n  README:  ${want}")
    endif()
endforeach()
message(STATUS "the README's Python example printed what the README shows")
