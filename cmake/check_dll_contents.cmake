# Checks a Windows model DLL (cmake -P):
#   OBJDUMP              MinGW objdump
#   DLL                  the DLL
#   ALLOWED_IMPORTS      '|'-separated DLL names it may import from
#   ELEMENTWISE_BLOCKS   '|'-separated elementwise classes it must carry,
#                        and no others (empty: none at all)
# It must export exactly AMI_Init, AMI_GetWave and AMI_Close, import from
# the allowed system DLLs only (no MinGW runtime DLL), and carry neither the
# version banner's texts nor an elementwise block outside the list.  The
# classes are found by their RTTI names, which survive stripping.
cmake_minimum_required(VERSION 3.16)

execute_process(COMMAND "${OBJDUMP}" -p "${DLL}"
                RESULT_VARIABLE status OUTPUT_VARIABLE dump ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed: ${err}")
endif()

set(failures "")

# The name table of the export directory: "\t[   0] AMI_Close" lines after
# "[Ordinal/Name Pointer] Table", up to the first blank line.
string(FIND "${dump}" "[Ordinal/Name Pointer] Table\n" at)
set(exports "")
if(at GREATER -1)
    string(SUBSTRING "${dump}" ${at} -1 rest)
    string(FIND "${rest}" "\n\n" end)
    string(SUBSTRING "${rest}" 0 ${end} table)
    string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${table}")
    foreach(entry IN LISTS entries)
        string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${entry}")
        list(APPEND exports "${name}")
    endforeach()
endif()
list(SORT exports)
if(NOT exports STREQUAL "AMI_Close;AMI_GetWave;AMI_Init")
    string(APPEND failures "exports are [${exports}], expected exactly AMI_Close, AMI_GetWave, AMI_Init\n")
endif()

string(REPLACE "|" ";" allowed "${ALLOWED_IMPORTS}")
string(TOLOWER "${allowed}" allowed)
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
if(NOT imports)
    string(APPEND failures "no import table found\n")
endif()
foreach(line IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: " "" name "${line}")
    string(TOLOWER "${name}" lower)
    if(NOT lower IN_LIST allowed)
        string(APPEND failures "imports ${name}, which is not one of ${ALLOWED_IMPORTS}\n")
    endif()
endforeach()

file(STRINGS "${DLL}" banner REGEX "Id: (File|Product|Company|Legal) ")
if(banner)
    string(APPEND failures "carries the version banner's texts: ${banner}\n")
endif()

# RTTI names look like N19QuillonModelBuilder8TrigTanhE.
file(STRINGS "${DLL}" rtti REGEX "QuillonModelBuilder[0-9]+C?Trig[A-Za-z]*E")
set(carried "")
foreach(text IN LISTS rtti)
    string(REGEX MATCHALL "QuillonModelBuilder[0-9]+C?Trig[A-Za-z]*E" names "${text}")
    foreach(name IN LISTS names)
        string(REGEX REPLACE "^QuillonModelBuilder[0-9]+(C?Trig[A-Za-z]*)E$" "\\1" class "${name}")
        list(APPEND carried "${class}")
    endforeach()
endforeach()
list(REMOVE_DUPLICATES carried)
list(SORT carried)
string(REPLACE "|" ";" expected "${ELEMENTWISE_BLOCKS}")
list(SORT expected)
if(NOT carried STREQUAL expected)
    string(APPEND failures "carries the elementwise classes [${carried}], expected [${expected}]\n")
endif()

if(failures)
    message(FATAL_ERROR "${DLL}:\n${failures}")
endif()
message(STATUS "${DLL}: exports ${exports}; imports ${imports}; elementwise classes [${carried}]")
