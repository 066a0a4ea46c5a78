# Installation layout and the Debian package.
#
# An installed copy (prefix /usr for the package) looks like this:
#   bin/kl709r-pc                                    the program (src/shell/CMakeLists.txt)
#   share/kl709r-pc/lang.ini                         language file, used when none lies beside
#                                                    the executable
#   share/applications/kl709r-pc.desktop             menu entry
#   share/icons/hicolor/scalable/apps/kl709r-pc.svg  icon
#   share/metainfo/kl709r-pc.metainfo.xml            software-centre description
#   lib/udev/rules.d/70-kl709r.rules                 gives the user at the seat access to the
#                                                    indicator's hidraw node
# config.ini is not installed: the program writes it in the user's configuration folder.

set(KL_PACKAGE_NAME kl709r-pc)
set(KL_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(FILES ${PROJECT_SOURCE_DIR}/lang/lang.ini DESTINATION ${KL_DATA_SUBDIR})
install(FILES ${KL_PACKAGING_DIR}/${KL_PACKAGE_NAME}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KL_PACKAGING_DIR}/${KL_PACKAGE_NAME}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${KL_PACKAGING_DIR}/${KL_PACKAGE_NAME}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# udev reads rules from <prefix>/lib/udev/rules.d (not from the multiarch library folder).
install(FILES ${KL_PACKAGING_DIR}/udev/70-kl709r.rules DESTINATION lib/udev/rules.d)

# --- Debian package (cpack -G DEB) ---------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KL709R-PC developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "companion program for the KL709R panel indicator")
# The body below the summary line; cpack indents it and marks the empty line as a paragraph.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "KL709R-PC talks to a KL709R panel indicator connected by USB (HID). It shows
the live reading with its minimum and maximum, the relay outputs and the
digital inputs, reads and writes the indicator's configuration, and records
measurements to a CSV file at a chosen rate or at each DIN1 edge.

The package installs a udev rule that gives the user at the local seat access
to the indicator. Start with --demo to try the program without one.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KL709R-PC developers <kl709r-pc@example.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Library dependencies come from dpkg-shlibdeps (package dpkg-dev). Qt loads its display
# plugins at run time, which shlibdeps cannot see, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udev")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${KL_PACKAGING_DIR}/debian/postinst
                                       ${KL_PACKAGING_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
