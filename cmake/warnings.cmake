# winglore_warnings: the project's strict warning flags, linked by each of
# the project's own targets, so that code from elsewhere (GoogleTest built
# from its sources) keeps its own.
#
# The developer and CI presets turn them on (with CMAKE_COMPILE_WARNING_AS_ERROR);
# a packager's plain build keeps the compiler's own warnings, so a newer
# compiler's new warning never fails it.
option(WINGLORE_DEVELOPER_WARNINGS "Add the project's strict warning flags" OFF)
add_library(winglore_warnings INTERFACE)
if(WINGLORE_DEVELOPER_WARNINGS AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(winglore_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
endif()
