# What `cmake --install` puts where, and the Debian package CPack makes of
# it (cpack -G DEB in a Release build; tools/check-package does it all).
include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS winglore winglore-check
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/WINGLORE.DAT data/SOURCES.TSV
  DESTINATION ${CMAKE_INSTALL_DATADIR}/winglore)
install(FILES
    examples/crontab
    examples/nightly.bat
    examples/schtasks.txt
    examples/winglore.service
    examples/winglore.timer
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# Debian's name for the licence, where every package keeps it.
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

# Manual pages and the changelog go compressed, as man and Debian expect;
# -n keeps the file's name and time out, so a build is the same every time.
if(UNIX)
  find_program(WINGLORE_GZIP gzip REQUIRED)
  set(compressed_files)
  foreach(source IN ITEMS docs/man/winglore.1 docs/man/winglore-check.1
                          packaging/changelog)
    get_filename_component(name ${source} NAME)
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/compressed/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory
        ${CMAKE_CURRENT_BINARY_DIR}/compressed
      COMMAND sh -c "'${WINGLORE_GZIP}' -9 -n -c '${CMAKE_CURRENT_SOURCE_DIR}/${source}' > '${compressed}'"
      DEPENDS ${source}
      VERBATIM)
    list(APPEND compressed_files ${compressed})
  endforeach()
  add_custom_target(compressed_documents ALL DEPENDS ${compressed_files})
  install(FILES
      ${CMAKE_CURRENT_BINARY_DIR}/compressed/winglore.1.gz
      ${CMAKE_CURRENT_BINARY_DIR}/compressed/winglore-check.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/compressed/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(WINGLORE_PACKAGE_MAINTAINER "The WINGLORE Authors <winglore@example.org>"
  CACHE STRING "The Debian package's maintainer, name and address")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME winglore)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The WINGLORE Authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "daily aviation history bulletins for a bulletin board")
set(CPACK_PACKAGE_DESCRIPTION
"WINGLORE reads a hand-kept file of dated aviation events, WINGLORE.DAT,
picks the lines of the day's month and day, and writes two bulletins for
the board's callers: a plain one (.BBS) and an ANSI colour one (.CLR),
with DOS line ends and exact bytes, as board software expects. On a day
without events it deletes both again. It is meant to run every night,
from cron, a systemd timer or the board's nightly event.

winglore-check finds the lines of the event file that the program will
never show or will cut short, pictures the year, and previews any day's
bulletins.

A sample event file with a line for every day of the year is included.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${WINGLORE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build packages for the processor it is built for, by Debian's
# name (its toolchain file sets it); dpkg-shlibdeps then needs the same in
# DEB_HOST_ARCH to find that processor's libraries (the arm64 and armhf
# package presets set it).
if(WINGLORE_DEBIAN_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${WINGLORE_DEBIAN_ARCHITECTURE})
endif()
# winglore_1.0_amd64.deb, winglore_1.0_arm64.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
include(CPack)
