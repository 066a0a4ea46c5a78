# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows package: one folder with kl709r-pc.exe and kl709r-log.exe, lang.ini beside them,
# hidapi's and libmosquitto's DLLs (and with X_VCPKG_APPLOCAL_DEPS_INSTALL theirs) and Qt's
# DLLs and plugins (placed by windeployqt at install time). CPack makes a portable zip
# and, where NSIS is installed, an installer. config.ini is not shipped: the program writes
# it beside itself when that folder is writable, else in %APPDATA%\KL709R-PC.

install(FILES ${PROJECT_SOURCE_DIR}/lang/lang.ini DESTINATION .)
install(FILES $<TARGET_RUNTIME_DLLS:kl709r-pc> DESTINATION .)
if(TARGET kl709r-log)
  install(FILES $<TARGET_RUNTIME_DLLS:kl709r-log> DESTINATION .)
endif()
find_program(KL_WINDEPLOYQT windeployqt HINTS ${Qt6_DIR}/../../../bin REQUIRED)
install(CODE "execute_process(COMMAND \"${KL_WINDEPLOYQT}\" --no-translations --no-compiler-runtime
  --dir \"\${CMAKE_INSTALL_PREFIX}\" \"\${CMAKE_INSTALL_PREFIX}/kl709r-pc.exe\" COMMAND_ERROR_IS_FATAL ANY)")

set(CPACK_GENERATOR ZIP)
find_program(KL_MAKENSIS makensis)
if(KL_MAKENSIS)
  list(APPEND CPACK_GENERATOR NSIS)
endif()
set(CPACK_PACKAGE_NAME KL709R-PC)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KL709R-PC developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion program for the KL709R panel indicator")
set(CPACK_PACKAGE_INSTALL_DIRECTORY KL709R-PC)
set(CPACK_NSIS_DISPLAY_NAME KL709R-PC)
set(CPACK_PACKAGE_EXECUTABLES kl709r-pc KL709R-PC)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
include(CPack)
