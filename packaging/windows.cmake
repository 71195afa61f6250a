# The zip a sysop unpacks into the board's utility folder (cpack -G ZIP in
# the windows preset's build): the two programs, the sample event file, the
# batch file for the nightly event, and texts in CR LF with 8.3 names for
# any DOS or Windows editor.
set(WINGLORE_PACKAGE_TEXTS ${CMAKE_BINARY_DIR}/package)

# README.TXT shows the shipped NIGHTLY.BAT's own lines, the comments left
# out, so the two never tell different stories.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  examples/nightly.bat)
file(READ ${CMAKE_SOURCE_DIR}/examples/nightly.bat batch)
string(REPLACE "\r\n" "\n" batch "\n${batch}")
string(REGEX REPLACE "\n(REM|@ECHO)[^\n]*" "" batch "${batch}")
string(REGEX REPLACE "\n+" "\n" batch "${batch}")
string(REGEX REPLACE "\n$" "" batch "${batch}")
# Indented, in CR LF: the text is not one of the template's own lines, whose
# ends configure_file sets.
string(REPLACE "\n" "\r\n  " batch "${batch}")
string(REGEX REPLACE "^\r\n" "" WINGLORE_NIGHTLY_BAT_LINES "${batch}")
configure_file(docs/windows/README.TXT ${WINGLORE_PACKAGE_TEXTS}/README.TXT
  @ONLY NEWLINE_STYLE CRLF)
configure_file(examples/schtasks.txt ${WINGLORE_PACKAGE_TEXTS}/SCHTASKS.TXT
  @ONLY NEWLINE_STYLE CRLF)
configure_file(LICENSE ${WINGLORE_PACKAGE_TEXTS}/LICENSE.TXT
  @ONLY NEWLINE_STYLE CRLF)

install(PROGRAMS $<TARGET_FILE:winglore> DESTINATION . RENAME WINGLORE.EXE)
install(PROGRAMS $<TARGET_FILE:winglore-check> DESTINATION .)
install(FILES data/WINGLORE.DAT data/SOURCES.TSV DESTINATION .)
install(FILES examples/nightly.bat DESTINATION . RENAME NIGHTLY.BAT)
install(FILES
    ${WINGLORE_PACKAGE_TEXTS}/README.TXT
    ${WINGLORE_PACKAGE_TEXTS}/LICENSE.TXT
    ${WINGLORE_PACKAGE_TEXTS}/SCHTASKS.TXT
  DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME winglore)
set(CPACK_PACKAGE_FILE_NAME winglore-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
include(CPack)
