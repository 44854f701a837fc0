# SPDX-License-Identifier: Apache-2.0
# Installation layout and the Debian package (cpack -G DEB).
#
#   bin/kanaprint                          the filter
#   bin/kanaprint-view                     the trace and page preview
#   <CUPS filter directory>/texttokanaprint
#   share/man/man1/*.1.gz                  the manual pages, compressed
#   share/ppd/kanaprint/kanaprint.ppd      the PPD for CUPS queues
#   share/doc/kanaprint/                   README.md, kanaprint-view.md,
#                                          copyright, changelog.gz
#
# The package passes lintian without an error or a warning. What keeps it so
# is in the helpers below: a program, its manual page, a systemd unit and a
# configuration file each join the package with one line,
#
#   kanaprint_install_program(kanaprint-app)          bin/, stripped as Debian strips
#   kanaprint_install_manual(kanaprint-app.8)         man/kanaprint-app.8, compressed
#   kanaprint_install_unit(src/app/kanaprint-app.service)   /usr/lib/systemd/system
#   kanaprint_install_conffile(src/app/kanaprint-app.conf /etc/kanaprint)
#
# and the package's dependencies are computed from the programs
# (dpkg-shlibdeps), so a new library needs no line here.
#
# CUPS looks for filters in its own server directory whatever the prefix,
# so the CUPS filter goes to `cups-config --serverbin`/filter (an absolute
# path; give KANAPRINT_CUPS_FILTER_DIR to put it elsewhere).
include(GNUInstallDirs)

find_program(KANAPRINT_GZIP gzip REQUIRED)
find_program(KANAPRINT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT KANAPRINT_DPKG_SHLIBDEPS)
  message(STATUS "dpkg-shlibdeps is missing (apt-get install dpkg-dev): "
                 "cpack -G DEB cannot compute the package's dependencies")
endif()

# kanaprint_install_program(TARGET [DESTINATION DIR]): installs the program in
# bin/ (or DIR, which may be absolute), mode 0755. Stripped for the package,
# it also loses the .comment and .note sections, as Debian's tools strip.
function(kanaprint_install_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESTINATION" "")
  set(dir ${CMAKE_INSTALL_BINDIR})
  if(arg_DESTINATION)
    set(dir ${arg_DESTINATION})
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${dir}
          PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)
  if(IS_ABSOLUTE "${dir}")
    set(file "\$ENV{DESTDIR}${dir}/$<TARGET_FILE_NAME:${target}>")
  else()
    set(file "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/$<TARGET_FILE_NAME:${target}>")
  endif()
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                              \"${file}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endfunction()

# kanaprint_gzip(SOURCE OUTPUT): OUTPUT is SOURCE compressed as Debian wants
# manual pages and changelogs: the best compression, and no file name or
# time stamp, so that every build gives the same bytes.
function(kanaprint_gzip source output)
  string(REGEX REPLACE "\\.gz$" "" plain ${output})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND ${KANAPRINT_GZIP} -9nf ${plain}
    DEPENDS ${source} VERBATIM)
  string(MAKE_C_IDENTIFIER "${output}" name)
  add_custom_target(kanaprint_gzip_${name} ALL DEPENDS ${output})
endfunction()

# kanaprint_install_manual(PAGE): installs man/PAGE, compressed, in the
# section its name ends with (kanaprint.1: man1).
function(kanaprint_install_manual page)
  string(REGEX MATCH "[1-9]$" section ${page})
  kanaprint_gzip(${PROJECT_SOURCE_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/${page}.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endfunction()

# kanaprint_install_unit(FILE): installs a systemd unit where Debian's
# systemd looks for the units of packages.
function(kanaprint_install_unit file)
  install(FILES ${PROJECT_SOURCE_DIR}/${file} DESTINATION /usr/lib/systemd/system)
endfunction()

# kanaprint_install_conffile(FILE DIR): installs FILE in DIR, an absolute
# path under /etc, and lists it in the package's conffiles, so that an
# upgrade keeps the administrator's changes.
function(kanaprint_install_conffile file dir)
  if(NOT dir MATCHES "^/etc(/|$)")
    message(FATAL_ERROR "kanaprint_install_conffile: ${dir} is not under /etc")
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/${file} DESTINATION ${dir})
  get_filename_component(name ${file} NAME)
  set_property(GLOBAL APPEND PROPERTY KANAPRINT_CONFFILES "${dir}/${name}")
endfunction()

# packaging/ holds the package's copyright file and changelog, each with an
# SPDX line for the repository that the installed copy goes without.
function(kanaprint_packaging_text name output)
  set(source ${PROJECT_SOURCE_DIR}/packaging/${name})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(REGEX REPLACE "^# SPDX-License-Identifier:[^\n]*\n" "" text "${text}")
  file(CONFIGURE OUTPUT ${output} CONTENT "${text}" @ONLY)
endfunction()

# The programs, their pages and the PPD.
kanaprint_install_program(kanaprint)
kanaprint_install_manual(kanaprint.1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(TARGET kanaprint-view)
  kanaprint_install_program(kanaprint-view)
  kanaprint_install_manual(kanaprint-view.1)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/kanaprint-view.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

if(TARGET kanaprint-app)
  kanaprint_install_program(kanaprint-app)
  kanaprint_install_manual(kanaprint-app.1)
  kanaprint_install_unit(src/app/kanaprint-app.service)
endif()

if(TARGET texttokanaprint)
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
  kanaprint_install_program(texttokanaprint DESTINATION ${filter_dir})
  kanaprint_install_manual(texttokanaprint.1)
  install(FILES ${PROJECT_SOURCE_DIR}/ppd/kanaprint.ppd DESTINATION ${CMAKE_INSTALL_DATADIR}/ppd/kanaprint)
endif()

# The copyright file and the changelog; the changelog's first entry is the
# version being built.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog latest REGEX "^kanaprint \\(" LIMIT_COUNT 1)
if(NOT latest MATCHES "^kanaprint \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with \"${latest}\": add an entry for ${PROJECT_VERSION}")
endif()
kanaprint_packaging_text(copyright ${PROJECT_BINARY_DIR}/packaging/copyright)
kanaprint_packaging_text(changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
kanaprint_gzip(${PROJECT_BINARY_DIR}/packaging/changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kanaprint)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "kanaprint")
set(CPACK_PACKAGE_CONTACT "${KANAPRINT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print filter for Japanese plain text on ESC/P kanji printers")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "kanaprint reads Japanese plain text in EUC-JP, Shift_JIS or JIS and writes\n\
the byte stream for a printer that speaks ESC/P with the Japanese kanji\n\
commands. The package also holds texttokanaprint, a CUPS filter that takes\n\
text in UTF-8 too, detects the encoding, and a PPD for such printers, and\n\
kanaprint-view, which traces the printer bytes and draws the pages, and\n\
kanaprint-app, a printer application that makes such a printer an IPP\n\
Everywhere printer for text and pictures, with its systemd unit.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS cups)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-mincho, fonts-ipafont-gothic")  # kanaprint-view, user-defined kanji
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "")
get_property(conffiles GLOBAL PROPERTY KANAPRINT_CONFFILES)
if(conffiles)
  list(JOIN conffiles "\n" conffiles_text)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/packaging/conffiles CONTENT "${conffiles_text}\n" @ONLY)
  list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/packaging/conffiles)
endif()
# The maintainer scripts of the printer application's service.
if(TARGET kanaprint-app)
  foreach(script postinst prerm postrm)
    list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/${script})
  endforeach()
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
include(CPack)
