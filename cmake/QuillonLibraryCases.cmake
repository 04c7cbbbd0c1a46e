include_guard(GLOBAL)

# The table of library cases: one row per model library of the Linux build,
# written with quillon_library_case (the rows are in tests/library_cases.cmake,
# which describes the fields).  The Linux tests read it from a generated
# header (quillon_library_cases_header); the Windows build runs each DLL
# with the strings of its Linux twin's row (quillon_library_case_strings).

set(QUILLON_LIBRARY_CASE_FIELDS
    MODEL PARAMETERS FULL VARIED FAILING_SETUP FAILING_RUN UNBALANCED)

# The parameter strings of a FAILING_RUN list, whose items alternate
# between a string and its multiplexer line.
function(_quillon_failing_run_strings out failing_run)
    set(strings "")
    set(index 0)
    foreach(item IN LISTS failing_run)
        math(EXPR parity "${index} % 2")
        if(parity EQUAL 0)
            list(APPEND strings "${item}")
        endif()
        math(EXPR index "${index} + 1")
    endforeach()
    set(${out} "${strings}" PARENT_SCOPE)
endfunction()

function(quillon_library_case library)
    cmake_parse_arguments(ARG "" "MODEL;FULL;UNBALANCED"
                          "PARAMETERS;VARIED;FAILING_SETUP;FAILING_RUN" ${ARGN})
    set(where "quillon_library_case(${library})")
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "${where}: unexpected '${ARG_UNPARSED_ARGUMENTS}'")
    endif()
    foreach(field IN LISTS QUILLON_LIBRARY_CASE_FIELDS)
        if(NOT DEFINED ARG_${field})
            message(FATAL_ERROR "${where}: ${field} is required")
        endif()
    endforeach()
    list(LENGTH ARG_FAILING_RUN count)
    math(EXPR odd "${count} % 2")
    if(odd)
        message(FATAL_ERROR "${where}: FAILING_RUN takes pairs of a parameter string "
                            "and the multiplexer's line")
    endif()
    # Every string is one of the model's: its root is the model name.
    set(strings ${ARG_FULL} ${ARG_VARIED} ${ARG_FAILING_SETUP} ${ARG_UNBALANCED})
    _quillon_failing_run_strings(run_strings "${ARG_FAILING_RUN}")
    list(APPEND strings ${run_strings})
    foreach(text IN LISTS strings)
        string(FIND "${text}" "(${ARG_MODEL} " position)
        if(NOT position EQUAL 0)
            message(FATAL_ERROR "${where}: '${text}' is not a string of ${ARG_MODEL}")
        endif()
    endforeach()
    get_property(rows GLOBAL PROPERTY QUILLON_LIBRARY_CASES)
    if(library IN_LIST rows)
        message(FATAL_ERROR "${where}: a second row for ${library}")
    endif()
    set_property(GLOBAL APPEND PROPERTY QUILLON_LIBRARY_CASES ${library})
    foreach(field IN LISTS QUILLON_LIBRARY_CASE_FIELDS)
        set_property(GLOBAL PROPERTY QUILLON_LIBRARY_CASE_${library}_${field} "${ARG_${field}}")
    endforeach()
endfunction()

# A library of the build without a row, or a row without its library, is
# an error: a case is never skipped in silence.  A Linux build checks its
# libraries; a Windows build the Linux twin of each DLL.
function(quillon_check_library_cases)
    get_property(rows GLOBAL PROPERTY QUILLON_LIBRARY_CASES)
    get_property(libraries GLOBAL PROPERTY QUILLON_MODEL_LIBRARIES)
    if(WIN32)
        foreach(dll IN LISTS libraries)
            get_target_property(twin ${dll} QUILLON_LINUX_TWIN)
            if(NOT twin IN_LIST rows)
                message(FATAL_ERROR "${dll}: its Linux twin ${twin} has no row in "
                                    "tests/library_cases.cmake")
            endif()
        endforeach()
        return()
    endif()
    foreach(library IN LISTS libraries)
        if(NOT library IN_LIST rows)
            message(FATAL_ERROR "${library} has no row in tests/library_cases.cmake")
        endif()
    endforeach()
    foreach(row IN LISTS rows)
        if(NOT row IN_LIST libraries)
            message(FATAL_ERROR "tests/library_cases.cmake has a row for ${row}, which the "
                                "build does not make")
        endif()
    endforeach()
endfunction()

function(_quillon_library_case_get out library field)
    get_property(value GLOBAL PROPERTY QUILLON_LIBRARY_CASE_${library}_${field})
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The parameter strings of <library>'s row in the order the Windows host
# comparison runs them: FULL, VARIED, FAILING_SETUP, FAILING_RUN, UNBALANCED.
function(quillon_library_case_strings out library)
    get_property(rows GLOBAL PROPERTY QUILLON_LIBRARY_CASES)
    if(NOT library IN_LIST rows)
        message(FATAL_ERROR "${library} has no row in tests/library_cases.cmake")
    endif()
    set(strings "")
    foreach(field FULL VARIED FAILING_SETUP)
        _quillon_library_case_get(value ${library} ${field})
        list(APPEND strings ${value})
    endforeach()
    _quillon_library_case_get(failing_run ${library} FAILING_RUN)
    _quillon_failing_run_strings(run_strings "${failing_run}")
    list(APPEND strings ${run_strings})
    _quillon_library_case_get(value ${library} UNBALANCED)
    list(APPEND strings "${value}")
    set(${out} "${strings}" PARENT_SCOPE)
endfunction()

# "text" as a C++ string literal.
function(_quillon_cpp_literal out text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# {"a", "b", ...} of a list.
function(_quillon_cpp_list out)
    set(items "")
    foreach(item IN LISTS ARGN)
        _quillon_cpp_literal(literal "${item}")
        list(APPEND items "${literal}")
    endforeach()
    string(REPLACE ";" ", " items "${items}")
    set(${out} "{${items}}" PARENT_SCOPE)
endfunction()

# Writes <file>, the rows as quillon_test::LibraryCases() for
# tests/support/library_cases.h, which declares their type.
function(quillon_library_cases_header file)
    get_property(rows GLOBAL PROPERTY QUILLON_LIBRARY_CASES)
    set(body "")
    foreach(library IN LISTS rows)
        _quillon_cpp_literal(name "${library}")
        _quillon_library_case_get(value ${library} MODEL)
        _quillon_cpp_literal(model "${value}")
        _quillon_library_case_get(value ${library} PARAMETERS)
        _quillon_cpp_list(parameters ${value})
        _quillon_library_case_get(value ${library} FULL)
        _quillon_cpp_literal(full "${value}")
        _quillon_library_case_get(value ${library} VARIED)
        _quillon_cpp_list(varied ${value})
        _quillon_library_case_get(value ${library} FAILING_SETUP)
        _quillon_cpp_list(failing_setup ${value})
        _quillon_library_case_get(value ${library} FAILING_RUN)
        set(pairs "")
        set(index 0)
        foreach(item IN LISTS value)
            _quillon_cpp_literal(literal "${item}")
            math(EXPR parity "${index} % 2")
            if(parity EQUAL 0)
                if(index GREATER 0)
                    string(APPEND pairs ",\n          ")
                endif()
                string(APPEND pairs "{${literal},")
            else()
                string(APPEND pairs "\n           ${literal}}")
            endif()
            math(EXPR index "${index} + 1")
        endforeach()
        _quillon_library_case_get(value ${library} UNBALANCED)
        _quillon_cpp_literal(unbalanced "${value}")
        string(APPEND body "        {${name},\n         ${model},\n         ${parameters},\n"
                           "         ${full},\n         ${varied},\n         ${failing_setup},\n"
                           "         {${pairs}},\n         ${unbalanced}},\n")
    endforeach()
    file(GENERATE OUTPUT ${file} CONTENT
"#pragma once
// Generated by cmake/QuillonLibraryCases.cmake from the rows of
// tests/library_cases.cmake; included by tests/support/library_cases.h.
namespace quillon_test {
inline const std::vector<LibraryCase>& LibraryCases() {
    static const std::vector<LibraryCase> rows = {
${body}    };
    return rows;
}
}  // namespace quillon_test
")
endfunction()
