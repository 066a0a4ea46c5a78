# SPDX-License-Identifier: GPL-3.0-or-later
# Platform code sits in files named <Name>Posix.cpp and <Name>Windows.cpp (tests:
# <Name>PosixTest.cpp, <Name>WindowsTest.cpp) beside the portable <Name>.cpp.
# kl_platform_sources(<list variable>) drops the other platform's files from the list.
function(kl_platform_sources var)
  if(WIN32)
    set(other Posix)
  else()
    set(other Windows)
  endif()
  set(files ${${var}})
  list(FILTER files EXCLUDE REGEX "${other}(Test)?\\.(cpp|h)$")
  set(${var} ${files} PARENT_SCOPE)
endfunction()
