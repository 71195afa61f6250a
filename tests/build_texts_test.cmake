# Builds the program a second time with other build-time texts, runs it on a
# fixed day with libfaketime, and checks that the console title and both
# bulletins carry them. ctest runs it with SOURCE_DIR, WORK_DIR and
# CXX_COMPILER set; the build stays in WORK_DIR, so a second run only
# rebuilds what changed.
cmake_minimum_required(VERSION 3.25)

# A quote and a backslash, to see them reach the program as written.
set(board_name [[this "STARPORT" BBS \o/]])
set(credit_text "(C) 2027 The Starport Sysops")

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status
    OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${output}")
  endif()
endfunction()

run_step("configuring" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
  -DWINGLORE_BUILD_TESTS=OFF
  "-DWINGLORE_BOARD_NAME=${board_name}"
  "-DWINGLORE_CREDIT_TEXT=${credit_text}")
run_step("building" ${CMAKE_COMMAND} --build ${WORK_DIR}/build
  --target winglore -j 2)

# The host's own library first: other architectures' copies may be installed
# beside it for cross builds.
execute_process(COMMAND ${CXX_COMPILER} -print-multiarch
  OUTPUT_VARIABLE multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
file(GLOB faketime_library
  /usr/lib/${multiarch}/faketime/libfaketime.so.1
  /usr/lib/faketime/libfaketime.so.1)
if(NOT faketime_library)
  file(GLOB faketime_library /usr/lib/*/faketime/libfaketime.so.1)
endif()
if(NOT faketime_library)
  message(FATAL_ERROR "libfaketime is not installed (package faketime)")
endif()
list(GET faketime_library 0 faketime_library)

set(run_dir ${WORK_DIR}/run)
file(REMOVE_RECURSE ${run_dir})
file(WRITE ${run_dir}/WINGLORE.DAT "07-04 1910 First event of the day.\r\n")
# Only the program is started from here, so only it gets the faked clock.
set(ENV{LD_PRELOAD} ${faketime_library})
set(ENV{FAKETIME} "@2026-07-04 12:00:00")
set(ENV{FAKETIME_DONT_RESET} 1)
set(ENV{TZ} UTC)
# To a file: an output variable would lose the CR of each CR LF too.
execute_process(COMMAND ${WORK_DIR}/build/winglore /D:TODAY
  WORKING_DIRECTORY ${run_dir} OUTPUT_FILE ${WORK_DIR}/transcript)
unset(ENV{LD_PRELOAD})

string(ASCII 2 start_of_text)
set(heading "\r\nTODAY in AVIATION HISTORY for ${board_name}\r\n")
set(expected_in
  transcript "WINGLORE.EXE v1.0 ${credit_text}\r\n\r\nReading "
  run/TODAY.BBS "${start_of_text}WINGLORE.EXE ${credit_text}\r\nv1.0...\r\n${heading}"
  run/TODAY.CLR "WINGLORE.EXE ${credit_text}\r\n"
  run/TODAY.CLR "${heading}")
while(expected_in)
  list(POP_FRONT expected_in where expected)
  # In hex: reading as text would drop the CR of each CR LF.
  file(READ ${WORK_DIR}/${where} text HEX)
  string(HEX "${expected}" expected_hex)
  string(FIND "${text}" "${expected_hex}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${where} lacks the build-time text in\n"
      "[${expected}]")
  endif()
endwhile()
