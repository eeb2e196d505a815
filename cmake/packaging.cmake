# SPDX-License-Identifier: GPL-3.0-or-later
# Installation of the desktop integration and the udev rule, and the Debian package built by CPack.
#
# Installed layout, shown for the prefix /usr that the package uses:
#   /usr/bin/tqx-console, /usr/bin/tqx-chip-sim         (install rules of src/app and src/sim)
#   /usr/bin/GBKToBig5AndUnicode.dat                    (src/text) beside the console, which opens it
#                                                       from its own folder (applicationDirPath)
#   /usr/share/applications/tqx-console.desktop
#   /usr/share/icons/hicolor/scalable/apps/tqx-console.svg
#   /usr/share/metainfo/org.example.tqx_console.metainfo.xml
#   /usr/lib/udev/rules.d/60-tqx2740-bridge.rules
include(GNUInstallDirs)

set(TQX_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(FILES ${TQX_PACKAGING_DIR}/tqx-console.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TQX_PACKAGING_DIR}/tqx-console.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${TQX_PACKAGING_DIR}/org.example.tqx_console.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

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
# one no window opens; the virtual chip's voice data, espeak-ng-data; the audio back ends of
# QtMultimedia) and the CJK font are named here. libespeak-ng is GPL-3.0-or-later: so is the package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tqx-console)
set(CPACK_PACKAGE_VENDOR "TQX console developers")
set(CPACK_PACKAGE_CONTACT "TQX console developers <tqx-console@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console for the TQX2740 Chinese text-to-speech chip")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Type Chinese text, pick one of five encodings and let the TQX2740 chip speak it over a\n"
       "serial port, a USB serial adapter or the chip's USB HID bridge; every frame sent and every\n"
       "status byte received is shown in the work log. A virtual chip on a pseudo terminal\n"
       "(tqx-console --emulator, or tqx-chip-sim alone) lets the console run with no chip at all.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, espeak-ng-data")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${TQX_PACKAGING_DIR}/deb/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# A source package of the working tree must not sweep up build folders or the repository.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/\\\\.cache/")
include(CPack)

if(TQX_BUILD_TESTS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/packaging ${PROJECT_BINARY_DIR}/tests/packaging)
endif()
