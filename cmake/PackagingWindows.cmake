# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows package: one folder with kl709r-pc.exe and kl709r-log.exe, lang.ini beside them,
# the DLLs they load and Qt's plugins. CPack makes a portable zip and, where NSIS is installed
# (makensis, also on Linux), an installer. config.ini is not shipped: the program writes it
# beside itself when that folder is writable, else in %APPDATA%\KL709R-PC.
#
# With windeployqt (a Qt kit on Windows) it places Qt's DLLs and plugins at install time; a
# cross-build (scripts/test-windows) has none, so the Qt DLLs come from the targets' imported
# locations, and the plugins and the MinGW runtime from the kit's folders, named here.

install(FILES ${PROJECT_SOURCE_DIR}/lang/lang.ini DESTINATION .)
install(FILES $<TARGET_RUNTIME_DLLS:kl709r-pc> DESTINATION .)
if(TARGET kl709r-log)
  install(FILES $<TARGET_RUNTIME_DLLS:kl709r-log> DESTINATION .)
endif()
find_program(KL_WINDEPLOYQT windeployqt HINTS ${KL_QT_PREFIX}/bin NO_CMAKE_FIND_ROOT_PATH)
if(KL_WINDEPLOYQT)
  install(CODE "execute_process(COMMAND \"${KL_WINDEPLOYQT}\" --no-translations --no-compiler-runtime
    --dir \"\${CMAKE_INSTALL_PREFIX}\" \"\${CMAKE_INSTALL_PREFIX}/kl709r-pc.exe\" COMMAND_ERROR_IS_FATAL ANY)")
else()
  # The window's platform (qwindows) and native look (the Vista style); pictures are PNG,
  # which Qt Gui reads and writes itself, so no image-format plugin is needed.
  foreach(plugin platforms/qwindows.dll styles/qwindowsvistastyle.dll)
    set(file ${KL_QT_PREFIX}/plugins/${plugin})
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "Qt plugin ${file} not found")
    endif()
    cmake_path(GET plugin PARENT_PATH folder)
    install(FILES ${file} DESTINATION ${folder})
  endforeach()
  # GCC's runtime, which the programs and Qt link dynamically: from the kit's bin folder
  # (built by the same MinGW-w64 as the program), else from the compiler's own folders.
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE compiler_copy OUTPUT_STRIP_TRAILING_WHITESPACE)
    find_file(KL_RUNTIME_${dll} ${dll} HINTS ${KL_QT_PREFIX}/bin
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT KL_RUNTIME_${dll} AND IS_ABSOLUTE "${compiler_copy}")
      set(KL_RUNTIME_${dll} ${compiler_copy})
    endif()
    if(NOT KL_RUNTIME_${dll})
      message(FATAL_ERROR "MinGW runtime ${dll} not found")
    endif()
    install(FILES ${KL_RUNTIME_${dll}} DESTINATION .)
  endforeach()
endif()

set(CPACK_GENERATOR ZIP)
find_program(KL_MAKENSIS makensis NO_CMAKE_FIND_ROOT_PATH)
if(KL_MAKENSIS)
  list(APPEND CPACK_GENERATOR NSIS)
endif()
set(CPACK_PACKAGE_NAME KL709R-PC)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_VENDOR "KL709R-PC developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion program for the KL709R panel indicator")
set(CPACK_PACKAGE_INSTALL_DIRECTORY KL709R-PC)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY KL709R-PC)  # HKLM\...\Uninstall\KL709R-PC
set(CPACK_NSIS_DISPLAY_NAME KL709R-PC)
set(CPACK_NSIS_PACKAGE_NAME KL709R-PC)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_PACKAGE_EXECUTABLES kl709r-pc KL709R-PC)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit installer where NSIS has the amd64 stub (Debian's nsis does): it runs where the
# 64-bit program does, also under a 64-bit-only Wine. Otherwise NSIS's default 32-bit one.
if(KL_MAKENSIS)
  cmake_path(GET KL_MAKENSIS PARENT_PATH kl_nsis_bin)
  find_path(KL_NSIS_AMD64_STUB lzma-amd64-unicode
            HINTS ${kl_nsis_bin}/Stubs ${kl_nsis_bin}/../share/nsis/Stubs
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(KL_NSIS_AMD64_STUB)
    set(CPACK_NSIS_DEFINES "Target amd64-unicode")
  endif()
endif()
# The uninstaller beside the program marks an installed copy, whose settings then live in
# %APPDATA% (shell/core/AppPaths.cpp knows the name).
set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
include(CPack)
