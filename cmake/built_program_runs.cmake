# How the tests start a program of this build: with the libfaketime of the
# processor it is built for, and in a cross build behind the emulator that
# runs it here. A library of another processor is not loaded at all.

# Where that libfaketime is, or would be once installed (the tests then say
# which package is missing). A system without multiarch folders keeps its own
# in /usr/lib.
set(WINGLORE_PROGRAM_FAKETIME
  /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/faketime/libfaketime.so.1)
if(NOT EXISTS ${WINGLORE_PROGRAM_FAKETIME} AND NOT CMAKE_CROSSCOMPILING
   AND EXISTS /usr/lib/faketime/libfaketime.so.1)
  set(WINGLORE_PROGRAM_FAKETIME /usr/lib/faketime/libfaketime.so.1)
endif()

# A 32-bit build asks for the 64-bit clock calls, which that processor's
# libfaketime (Debian 12's) does not catch: a shim of the tests' own answers
# them from the same setting.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_library(time64_clock_shim MODULE
    ${PROJECT_SOURCE_DIR}/tests/clock_shim/time64_clock_shim.cc)
  target_link_libraries(time64_clock_shim PRIVATE winglore_warnings
    ${CMAKE_DL_LIBS})
  target_compile_options(time64_clock_shim PRIVATE -fno-sanitize=all)
  target_link_options(time64_clock_shim PRIVATE -fno-sanitize=all)
endif()

# The emulator as one C string, its words apart by blanks.
string(JOIN " " WINGLORE_EMULATOR_WORDS ${CMAKE_CROSSCOMPILING_EMULATOR})

# Gives `target`, a test program that starts programs of this build, what
# the test support needs to start them.
function(winglore_starts_built_programs target)
  target_compile_definitions(${target} PRIVATE
    WINGLORE_PROGRAM_FAKETIME="${WINGLORE_PROGRAM_FAKETIME}")
  if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    target_compile_definitions(${target} PRIVATE
      WINGLORE_PROGRAM_EMULATOR="${WINGLORE_EMULATOR_WORDS}")
  endif()
  if(TARGET time64_clock_shim)
    target_compile_definitions(${target} PRIVATE
      WINGLORE_TIME64_CLOCK_SHIM="$<TARGET_FILE:time64_clock_shim>")
    add_dependencies(${target} time64_clock_shim)
  endif()
endfunction()
