# Export check of a Linux model library, run as
#   cmake -DLIB=<path> -DELEMENTWISE=<ON|OFF> -DMODEL=<name> -DNESTED=<a|b>
#         -DOTHER_MODELS=<x|y|...> -P check_exports.cmake
# The library must export the three entry points and the version banner;
# its model class under its own model's name (Setup, Run and the Setup of
# every nested class) and no symbol naming another model; a transmitter
# (ELEMENTWISE) every elementwise block class, a receiver none.
execute_process(COMMAND nm -D -C --defined-only ${LIB}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIB}")
endif()

set(expected " AMI_Init\n" " AMI_GetWave\n" " AMI_Close\n" " BrevantTolmarCodeGen::version()\n"
             " ${MODEL}::Setup()\n" " ${MODEL}::Run()\n")
string(REPLACE "|" ";" nested "${NESTED}")
foreach(class IN LISTS nested)
    list(APPEND expected " ${MODEL}::${class}::Setup()\n")
endforeach()
set(missing "")
foreach(sym IN LISTS expected)
    string(FIND "${symbols}" "${sym}" at)
    if(at EQUAL -1)
        string(STRIP "${sym}" s)
        list(APPEND missing ${s})
    endif()
endforeach()

set(unexpected "")
foreach(block Sin Cos Tan Cot Asin Acos Atan Acot Sinh Cosh Tanh Coth Asinh Acosh Atanh Acoth)
    string(FIND "${symbols}" "QuillonModelBuilder::Trig${block}::Run()" at)
    if(ELEMENTWISE AND at EQUAL -1)
        list(APPEND missing "Trig${block}::Run()")
    elseif(NOT ELEMENTWISE AND NOT at EQUAL -1)
        list(APPEND unexpected "Trig${block}")
    endif()
endforeach()

# Another model's name anywhere in a symbol: its class, a type or a
# constant named after it.
string(REPLACE "\n" ";" lines "${symbols}")
foreach(line IN LISTS lines)
    if(line MATCHES "(${OTHER_MODELS})")
        list(APPEND unexpected "'${line}'")
    endif()
endforeach()

if(missing OR unexpected)
    message(FATAL_ERROR "${LIB}: missing exports: ${missing}; unexpected: ${unexpected}")
endif()
message(STATUS "${LIB}: exports as expected")
