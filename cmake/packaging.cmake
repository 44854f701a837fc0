# SPDX-License-Identifier: Apache-2.0
# Installation layout and the Debian package.
#
#   bin/kanaprint                          the filter
#   bin/kanaprint-view                     the trace and page preview
#   share/man/man1/kanaprint.1             its manual page
#   share/man/man1/texttokanaprint.1       the CUPS filter's manual page
#   share/ppd/kanaprint/kanaprint.ppd      the PPD for CUPS queues
#   share/doc/kanaprint/README.md
#   <CUPS filter directory>/texttokanaprint
#
# CUPS looks for filters in its own server directory whatever the prefix,
# so the CUPS filter goes to `cups-config --serverbin`/filter (an absolute
# path; give KANAPRINT_CUPS_FILTER_DIR to put it elsewhere).
include(GNUInstallDirs)

install(TARGETS kanaprint RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/kanaprint.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(TARGET kanaprint-view)
  install(TARGETS kanaprint-view RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/kanaprint-view.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

if(TARGET texttokanaprint)
  set(KANAPRINT_CUPS_FILTER_DIR "" CACHE PATH
      "Where texttokanaprint is installed; empty: the CUPS filter directory (cups-config --serverbin)/filter")
  set(filter_dir "${KANAPRINT_CUPS_FILTER_DIR}")
  if(filter_dir STREQUAL "")
    find_program(KANAPRINT_CUPS_CONFIG cups-config)
    if(KANAPRINT_CUPS_CONFIG)
      execute_process(COMMAND ${KANAPRINT_CUPS_CONFIG} --serverbin
                      OUTPUT_VARIABLE serverbin OUTPUT_STRIP_TRAILING_WHITESPACE
                      RESULT_VARIABLE serverbin_status)
    endif()
    if(NOT KANAPRINT_CUPS_CONFIG OR NOT serverbin_status EQUAL 0 OR serverbin STREQUAL "")
      set(serverbin /usr/lib/cups)
      message(STATUS "cups-config gave no server directory; the CUPS filter goes to ${serverbin}/filter")
    endif()
    set(filter_dir "${serverbin}/filter")
  endif()
  install(TARGETS texttokanaprint RUNTIME DESTINATION ${filter_dir}
          PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)
  install(FILES ${PROJECT_SOURCE_DIR}/man/texttokanaprint.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/ppd/kanaprint.ppd DESTINATION ${CMAKE_INSTALL_DATADIR}/ppd/kanaprint)
endif()

# cpack -G DEB
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kanaprint)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "kanaprint")
set(CPACK_PACKAGE_CONTACT "kanaprint developers <root@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print filter for Japanese plain text on ESC/P kanji printers")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "kanaprint reads Japanese plain text in EUC-JP, Shift_JIS or JIS and writes\n\
the byte stream for a printer that speaks ESC/P with the Japanese kanji\n\
commands. The package also holds texttokanaprint, a CUPS filter that takes\n\
text in UTF-8 too, detects the encoding, and a PPD for such printers, and\n\
kanaprint-view, which traces the printer bytes and draws the pages.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS cups)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-mincho, fonts-ipafont-gothic")  # for kanaprint-view
set(CPACK_STRIP_FILES ON)
find_program(KANAPRINT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KANAPRINT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # Without dpkg-dev the dependencies are those of a Debian 12 build.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "libc6 (>= 2.34), libcups2 (>= 2.4), libstdc++6 (>= 12), libgcc-s1, libfreetype6, libpng16-16, libfontconfig1")
endif()
include(CPack)
