# Export check of a Linux model library, run as
#   cmake -DLIB=<path> -DELEMENTWISE=<ON|OFF> -P check_exports.cmake
# The library must export the three entry points and the version banner;
# a transmitter (ELEMENTWISE) every elementwise block class, a receiver none.
execute_process(COMMAND nm -D -C --defined-only ${LIB}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIB}")
endif()

set(missing "")
foreach(sym " AMI_Init\n" " AMI_GetWave\n" " AMI_Close\n" " BrevantTolmarCodeGen::version()\n")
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

if(missing OR unexpected)
    message(FATAL_ERROR "${LIB}: missing exports: ${missing}; unexpected block classes: ${unexpected}")
endif()
message(STATUS "${LIB}: exports as expected")
