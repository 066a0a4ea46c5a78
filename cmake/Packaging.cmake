# SPDX-License-Identifier: GPL-3.0-or-later
# Installation layout and the Debian package.
#
# An installed copy (prefix /usr for the package) looks like this:
#   bin/kl709r-pc                                    the program (src/shell/CMakeLists.txt)
#   share/kl709r-pc/lang.ini                         language file, used when none lies beside
#                                                    the executable
#   share/applications/kl709r-pc.desktop             menu entry
#   share/icons/hicolor/scalable/apps/kl709r-pc.svg  icon
#   share/metainfo/io.github.kl709r_pc.kl709r_pc.metainfo.xml
#                                                    software-centre description
#   lib/udev/rules.d/70-kl709r.rules                 gives the user at the seat access to the
#                                                    indicator's hidraw node
#   bin/kl709r-log                                   the recorder without a window
#                                                    (src/logger/CMakeLists.txt)
#   lib/systemd/system/kl709r-log.service            the recorder as a system service
#   lib/systemd/system/kl709r-log@.service           ... one per indicator, by serial number
#   share/kl709r-pc/log-serial.ini                   the default settings of such an instance
#   lib/udev/rules.d/70-kl709r-log.rules             gives the group kl709r (the service) the
#                                                    indicator's hidraw node
#   /etc/kl709r-pc/log.ini                           the service's settings; below the prefix
#                                                    (etc/kl709r-pc) for any prefix but /usr
#   share/doc/kl709r-pc/copyright                    the licence, GPL-3.0-or-later
# config.ini is not installed: the program writes it in the user's configuration folder.

set(KL_PACKAGE_NAME kl709r-pc)
set(KL_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(FILES ${PROJECT_SOURCE_DIR}/lang/lang.ini DESTINATION ${KL_DATA_SUBDIR})
install(FILES ${KL_PACKAGING_DIR}/${KL_PACKAGE_NAME}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KL_PACKAGING_DIR}/${KL_PACKAGE_NAME}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The description names the version of the project.
configure_file(${KL_PACKAGING_DIR}/${KL_PACKAGE_NAME}.metainfo.xml.in
               ${KL_GENERATED_DIR}/${KL_PACKAGE_NAME}.metainfo.xml @ONLY)
# Software centres know it by its reverse-DNS id, the file's name; the menu entry keeps its
# name (kl709r-pc.desktop, the id's launchable).
set(KL_APPSTREAM_ID io.github.kl709r_pc.kl709r_pc)
install(FILES ${KL_GENERATED_DIR}/${KL_PACKAGE_NAME}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo RENAME ${KL_APPSTREAM_ID}.metainfo.xml)
# The program is licensed under the GPL, version 3 or later (LICENSE holds the full text).
install(FILES ${KL_PACKAGING_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${KL_PACKAGE_NAME})
# udev reads rules from <prefix>/lib/udev/rules.d (not from the multiarch library folder).
install(FILES ${KL_PACKAGING_DIR}/udev/70-kl709r.rules ${KL_PACKAGING_DIR}/udev/70-kl709r-log.rules
        DESTINATION lib/udev/rules.d)
# The service's settings go to /etc for the package (prefix /usr) and below any other prefix,
# so that an installation into a home folder or a test folder never writes to /etc. Decided at
# install time, when the prefix is known (file(INSTALL) puts DESTDIR in front by itself).
# systemd reads units from <prefix>/lib/systemd/system as well; the unit names the program
# and the settings where this installation puts them (/usr/local/bin/kl709r-log ... for the
# prefix /usr/local), so it is written at install time too.
install(CODE "
  set(_kl_source \"${KL_PACKAGING_DIR}/config/log.ini\")
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(_kl_etc \"/etc/kl709r-pc\")
  else()
    set(_kl_etc \"\${CMAKE_INSTALL_PREFIX}/etc/kl709r-pc\")
  endif()
  file(INSTALL DESTINATION \"\${_kl_etc}\" TYPE FILE FILES \"\${_kl_source}\")
  set(KL_UNIT_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kl709r-log\")
  set(KL_UNIT_CONFIG \"\${_kl_etc}/log.ini\")
  set(KL_UNIT_CONFIG_DIR \"\${_kl_etc}\")
  set(KL_UNIT_DEFAULT_SETTINGS \"\${CMAKE_INSTALL_PREFIX}/${KL_DATA_SUBDIR}/log-serial.ini\")
  configure_file(\"${KL_PACKAGING_DIR}/systemd/kl709r-log.service.in\"
                 \"${KL_GENERATED_DIR}/unit/kl709r-log.service\" @ONLY)
  configure_file(\"${KL_PACKAGING_DIR}/systemd/kl709r-log@.service.in\"
                 \"${KL_GENERATED_DIR}/unit/kl709r-log@.service\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\" TYPE FILE
       FILES \"${KL_GENERATED_DIR}/unit/kl709r-log.service\"
             \"${KL_GENERATED_DIR}/unit/kl709r-log@.service\")
")
install(FILES ${KL_PACKAGING_DIR}/config/log-serial.ini DESTINATION ${KL_DATA_SUBDIR})

# --- Debian package (cpack -G DEB) ---------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KL709R-PC developers")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "companion program for the KL709R panel indicator")
# The body below the summary line; cpack indents it and marks the empty line as a paragraph.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "KL709R-PC talks to a KL709R panel indicator connected by USB (HID). It shows
the live reading with its minimum and maximum, the relay outputs and the
digital inputs, reads and writes the indicator's configuration, and records
measurements to a CSV file at a chosen rate or at each DIN1 edge.

The package installs a udev rule that gives the user at the local seat access
to the indicator. Start with --demo to try the program without one.

kl709r-log records without a window; the package installs it as the system
service kl709r-log (user kl709r, settings in /etc/kl709r-pc/log.ini, records
in /var/lib/kl709r-pc), neither enabled nor started.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KL709R-PC developers <kl709r-pc@example.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package is staged with DESTDIR and the prefix /usr, so that the settings in /etc land
# at /etc in the package (see the install(CODE) above).
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${CPACK_PACKAGING_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
# Library dependencies come from dpkg-shlibdeps (package dpkg-dev). Qt loads its display
# plugins at run time, which shlibdeps cannot see, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, adduser")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${KL_PACKAGING_DIR}/debian/postinst ${KL_PACKAGING_DIR}/debian/prerm
    ${KL_PACKAGING_DIR}/debian/postrm ${KL_PACKAGING_DIR}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
