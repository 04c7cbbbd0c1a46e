# Starts the Wine server of one prefix, with Wine's services, and keeps it
# running for a while after its last program ends (cmake -P).  The first
# program of a fresh server boots the services, several seconds, and they
# inherit that program's standard output and error: a test run first would
# hold its pipes open, and with them the test, for as long as the server
# lives.  So wineboot boots them here, with its output in no pipe, and creates
# or updates the prefix on the way.  A server already running is kept.
#   WINEPREFIX   the prefix
#   PERSIST      seconds the server stays up with no program running
cmake_minimum_required(VERSION 3.16)
# The server stays in the background holding whatever it inherited, so its
# output goes to a file, never a pipe that this script would wait on.
execute_process(COMMAND env WINEDEBUG=-all WINEPREFIX=${WINEPREFIX} wineserver -p${PERSIST}
                OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
execute_process(COMMAND env WINEDEBUG=-all WINEPREFIX=${WINEPREFIX} wine wineboot.exe --init
                RESULT_VARIABLE status OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "wineboot failed in ${WINEPREFIX} (${status})")
endif()
