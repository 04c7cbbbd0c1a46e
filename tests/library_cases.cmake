# One row per model library of the Linux build, deliverables and test
# builds alike: what the tests need to know of each.  The contract suite and
# the golden test read the rows (tests/support/library_cases.h), and the
# Windows build runs every DLL with the strings of its Linux twin's row.  A
# library of the build without a row stops the configure; adding a build is
# adding a row.
#
#   MODEL          the model name: the root of its parameter strings and the
#                  model that every sentence of its message names
#   PARAMETERS     its parameters in reading order
#   FULL           every parameter given, all readable and valid
#   VARIED         valid settings away from the defaults
#   FAILING_SETUP  values that Setup refuses
#   FAILING_RUN    selectors out of range, each followed by the line that
#                  the multiplexer writes to standard error on every call
#                  (without its newline): AMI_Init succeeds, every Run fails
#   UNBALANCED     a string whose closing bracket is missing, which the
#                  parser rejects

# The full transmitter's builds share their model, parameters and full
# string.
function(halvern_case library)
    quillon_library_case(${library}
        MODEL Halvern
        PARAMETERS PRE DE VOD EN_LIMIT EN_DE EN_PRE Corner BitRate SamplesPerBit
        FULL "(Halvern (PRE 1) (DE 1) (VOD 2) (EN_LIMIT 1) (EN_DE 1) (EN_PRE 1) (Corner \"Fast\") (BitRate 1e10) (SamplesPerBit 100))"
        ${ARGN})
endfunction()

halvern_case(Halvern_x64
    VARIED
        "(Halvern (VOD 2) (EN_LIMIT 1) (EN_PRE 1) (PRE 2) (EN_DE 1) (DE 1))"
        "(Halvern (PRE 3) (DE 2) (VOD 2) (EN_LIMIT 1) (EN_DE 1) (EN_PRE 1) (Corner \"Fast\"))"
    FAILING_SETUP "(Halvern (BitRate -1e10))" "(Halvern (BitRate 0))"
    FAILING_RUN
        "(Halvern (VOD 7))"
        "Control input signal value is equal to 7.  There are 4 inputs connected.  The valid control input range is [0,3]."
        "(Halvern (VOD 4))"
        "Control input signal value is equal to 4.  There are 4 inputs connected.  The valid control input range is [0,3]."
        "(Halvern (VOD -1))"
        "Control input signal value is equal to -1.  There are 4 inputs connected.  The valid control input range is [0,3]."
        "(Halvern (EN_LIMIT 2) (EN_PRE 1) (PRE 3) (EN_DE 1) (DE 3))"
        "Control input signal value is equal to 30.  There are 16 inputs connected.  The valid control input range is [0,15]."
    UNBALANCED "(Halvern (PRE 1)")

halvern_case(Halvern_later_x64_test
    VARIED
        "(Halvern (VOD 2) (EN_LIMIT 1) (EN_PRE 0) (PRE 2) (EN_DE 1) (DE 1))"
        "(Halvern (PRE 3) (DE 2) (VOD 2) (EN_LIMIT 1) (EN_DE 1) (EN_PRE 1) (Corner \"Fast\"))"
        "(Halvern (VOD 3) (EN_LIMIT 1) (EN_PRE 0) (EN_DE 1) (DE 1))"
    FAILING_SETUP "(Halvern (SamplesPerBit 0))" "(Halvern (BitRate 0))"
    FAILING_RUN
        "(Halvern (EN_LIMIT 2) (EN_PRE 1) (PRE 3) (EN_DE 1) (DE 3))"
        "Control input signal value is equal to 30.  There are 16 inputs connected.  The valid control input range is [0,15]."
        "(Halvern (VOD 4))"
        "Control input signal value is equal to 4.  There are 4 inputs connected.  The valid control input range is [0,3]."
    UNBALANCED "(Halvern (PRE 1)")

# The receivers (Calvane, Wexmoor and Lindquay, and the test builds of the
# tables that only the Windows deliverables carry) differ in their model name
# only.
function(receiver_case library model)
    quillon_library_case(${library}
        MODEL ${model}
        PARAMETERS SampleRate EQ SamplesPerBit Corner
        FULL "(${model} (SampleRate 1e12) (EQ 3) (SamplesPerBit 100) (Corner \"Typ\"))"
        VARIED "(${model} (EQ 9) (SamplesPerBit 40) (Corner \"Weak\"))" "(${model} (EQ 15))"
        FAILING_SETUP "(${model} (SampleRate 0))" "(${model} (SampleRate -1e12))"
        FAILING_RUN
            "(${model} (EQ 16))"
            "Control input signal value is equal to 16.  There are 16 inputs connected.  The valid control input range is [0,15]."
            "(${model} (EQ -1))"
            "Control input signal value is equal to -1.  There are 16 inputs connected.  The valid control input range is [0,15]."
        UNBALANCED "(${model} (EQ 1)")
endfunction()

receiver_case(Calvane_x64 Calvane)
receiver_case(Calvane_later_x64_test Calvane)
receiver_case(Wexmoor_x64 Wexmoor)
receiver_case(Wexmoor_w2_x64_test Wexmoor)
receiver_case(Lindquay_x64 Lindquay)

quillon_library_case(Ostrel_x64
    MODEL Ostrel
    PARAMETERS VOD Corner BitRate SamplesPerBit
    FULL "(Ostrel (VOD 2) (Corner \"Fast\") (BitRate 1e10) (SamplesPerBit 100))"
    VARIED "(Ostrel (VOD 2) (SamplesPerBit 50))" "(Ostrel (VOD 2) (Corner \"Fast\") (BitRate 2.5e10))"
    FAILING_SETUP "(Ostrel (BitRate 0))"
    FAILING_RUN
        "(Ostrel (VOD 4))"
        "Control input signal value is equal to 4.  There are 4 inputs connected.  The valid control input range is [0,3]."
        "(Ostrel (VOD -1))"
        "Control input signal value is equal to -1.  There are 4 inputs connected.  The valid control input range is [0,3]."
    UNBALANCED "(Ostrel (VOD 1)")

quillon_library_case(Pemdry_x64
    MODEL Pemdry
    PARAMETERS VOD Corner BitRate SamplesPerBit
    FULL "(Pemdry (VOD 1) (Corner \"Slow\") (BitRate 2.5e10) (SamplesPerBit 40))"
    VARIED "(Pemdry (VOD 3) (BitRate 2e10))"
    FAILING_SETUP "(Pemdry (SamplesPerBit -100))"
    FAILING_RUN
        "(Pemdry (VOD -1))"
        "Control input signal value is equal to -1.  There are 4 inputs connected.  The valid control input range is [0,3]."
        "(Pemdry (VOD 4))"
        "Control input signal value is equal to 4.  There are 4 inputs connected.  The valid control input range is [0,3]."
    UNBALANCED "(Pemdry (VOD 1)")

quillon_library_case(Pemdry_traced_x64_test
    MODEL Pemdry
    PARAMETERS VOD Corner BitRate SamplesPerBit
    FULL "(Pemdry (VOD 0) (Corner \"Typ\") (BitRate 1e10) (SamplesPerBit 100))"
    VARIED "(Pemdry (VOD 2) (SamplesPerBit 64))" "(Pemdry (VOD 3) (BitRate 2.5e10))"
    FAILING_SETUP "(Pemdry (BitRate 0))"
    FAILING_RUN
        "(Pemdry (VOD 4))"
        "Control input signal value is equal to 4.  There are 4 inputs connected.  The valid control input range is [0,3]."
    UNBALANCED "(Pemdry (VOD 1)")
