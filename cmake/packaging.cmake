# SPDX-License-Identifier: GPL-3.0-or-later
# Installation of the desktop integration, the manual pages, shell completion, the package's
# documents and the udev rule, and the Debian package built by CPack.
#
# Installed layout, shown for the prefix /usr that the package uses:
#   /usr/bin/tqx-console, tqx-chip-sim, tqx-say          (install rules of src/app, src/sim, src/say)
#   /usr/share/tqx-console/GBKToBig5AndUnicode.dat      (src/text) found by the programs in
#                                                       ../share/tqx-console/ from their own folder
#   /usr/share/man/man1/tqx-console.1.gz, tqx-chip-sim.1.gz, tqx-say.1.gz
#   /usr/share/bash-completion/completions/tqx-console, tqx-chip-sim, tqx-say
#   /usr/share/doc/tqx-console/copyright, changelog.Debian.gz
#   /usr/share/lintian/overrides/tqx-console           (what Debian's checker need not say)
#   /usr/share/applications/tqx-console.desktop
#   /usr/share/icons/hicolor/scalable/apps/tqx-console.svg
#   /usr/share/metainfo/org.example.tqx_console.metainfo.xml
#   /usr/lib/udev/rules.d/60-tqx2740-bridge.rules
#   /usr/lib/tqx-console/tqx-voice.so                  (src/voice) the virtual chip's voice, loaded by
#                                                       the programs from ../lib/tqx-console/
include(GNUInstallDirs)

set(TQX_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(FILES ${TQX_PACKAGING_DIR}/tqx-console.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TQX_PACKAGING_DIR}/tqx-console.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${TQX_PACKAGING_DIR}/org.example.tqx_console.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The manual pages are written in man(7) and kept compressed as Debian wants them (gzip -9, no
# name or time stamp in the header, so the package builds the same bytes every time).
set(TQX_PROGRAMS tqx-console tqx-chip-sim tqx-say)
set(tqx_manual_pages "")
foreach(program ${TQX_PROGRAMS})
  set(page ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND sh -c "gzip -9n -c \"$1\" >\"$2\"" sh ${TQX_PACKAGING_DIR}/man/${program}.1 ${page}
    DEPENDS ${TQX_PACKAGING_DIR}/man/${program}.1
    COMMENT "Compressing the manual page of ${program}"
    VERBATIM)
  list(APPEND tqx_manual_pages ${page})
  install(FILES ${TQX_PACKAGING_DIR}/completion/${program}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${tqx_manual_pages})
install(FILES ${tqx_manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The copyright file in Debian's machine-readable format, and the package's changelog.
set(tqx_changelog ${CMAKE_BINARY_DIR}/deb/changelog.Debian.gz)
add_custom_command(
  OUTPUT ${tqx_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/deb
  COMMAND sh -c "gzip -9n -c \"$1\" >\"$2\"" sh ${TQX_PACKAGING_DIR}/deb/changelog ${tqx_changelog}
  DEPENDS ${TQX_PACKAGING_DIR}/deb/changelog
  COMMENT "Compressing the package's changelog"
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${tqx_changelog})
install(FILES ${TQX_PACKAGING_DIR}/deb/copyright ${tqx_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${TQX_PACKAGING_DIR}/deb/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME tqx-console)

# udev reads vendor rules from /usr/lib/udev/rules.d and /usr/local/lib/udev/rules.d; on Debian 12
# /lib is /usr/lib, so with the prefix /usr the rule is also /lib/udev/rules.d/60-tqx2740-bridge.rules,
# the path the bridge's permission message names. A destination relative to the prefix keeps DESTDIR
# and the CPack staging tree working. It is "lib" and not CMAKE_INSTALL_LIBDIR, which is the multiarch
# folder on Debian and is not where udev looks.
set(TQX_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING
    "Folder of the bridge's udev rule, relative to the install prefix or absolute")
install(FILES ${TQX_PACKAGING_DIR}/60-tqx2740-bridge.rules DESTINATION ${TQX_UDEV_RULES_DIR})
if(NOT IS_ABSOLUTE "${TQX_UDEV_RULES_DIR}")
  install(CODE [[
    if(NOT CMAKE_INSTALL_PREFIX MATCHES "/usr(/local)?/*$")
      message(STATUS "udev does not read rules under ${CMAKE_INSTALL_PREFIX}: to let the logged-in user "
                     "open the USB bridge, copy 60-tqx2740-bridge.rules to /etc/udev/rules.d")
    endif()
  ]])
endif()

# The Debian package. Its library dependencies come from dpkg-shlibdeps; what the executables load at
# run time without linking it (the Qt platform plugins: libqt6gui6 only recommends them, and without
# one no window opens; the virtual chip's voice data, espeak-ng-data) and the CJK font are named
# here. libespeak-ng is GPL-3.0-or-later: so is the package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tqx-console)
set(CPACK_PACKAGE_VENDOR "TQX console developers")
set(CPACK_PACKAGE_CONTACT "TQX console developers <tqx-console@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console for the TQX2740 Chinese text-to-speech chip")
# Debian wants the lines of the long description within 80 columns.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Type Chinese text, pick one of five encodings and let the TQX2740 chip speak\n"
       "it over a serial port, a USB serial adapter or the chip's USB HID bridge;\n"
       "every frame sent and every status byte received is shown in the work log.\n"
       "tqx-say does the same from the command line, for scripts and whole files.\n"
       "A virtual chip on a pseudo terminal (tqx-console --emulator, or tqx-chip-sim\n"
       "alone) lets both run with no chip at all.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# qt6-translations-l10n: Qt's own texts (menus, file dialogs, message boxes) in the window's language.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, espeak-ng-data")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
# With a postrm of its own the package gets no ldconfig call for the voice module, which is no
# library of the linker's: it lives in /usr/lib/tqx-console/ and is loaded by path.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${TQX_PACKAGING_DIR}/deb/postinst ${TQX_PACKAGING_DIR}/deb/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A source package of the working tree must not sweep up build folders or the repository.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/\\\\.cache/")
include(CPack)

if(TQX_BUILD_TESTS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/packaging ${PROJECT_BINARY_DIR}/tests/packaging)
endif()
