# SPDX-License-Identifier: GPL-3.0-or-later
# Builds, tests and packages KL709R-PC on Windows: Qt 6 (MSVC or MinGW kit), hidapi and
# libmosquitto (for kl709r-log) from vcpkg. Run from a Developer PowerShell (MSVC) or with the MinGW kit's bin folder on PATH.
#   scripts/windows/build.ps1 -QtDir C:\Qt\6.5.3\msvc2019_64 -Vcpkg C:\vcpkg
# Leaves build/windows-qt/package/KL709R-PC-<version>-win64.zip (portable) and the NSIS
# installer .exe when NSIS is installed.
param(
  [string]$QtDir = $env:QT_ROOT_DIR,
  [string]$Vcpkg = $env:VCPKG_INSTALLATION_ROOT,
  [string]$BuildDir = "build/windows-qt"
)
$ErrorActionPreference = "Stop"
Set-Location (Join-Path $PSScriptRoot "../..")
if (-not $QtDir) { throw "Give -QtDir (the Qt kit folder) or set QT_ROOT_DIR" }
if (-not $Vcpkg) { throw "Give -Vcpkg (the vcpkg folder) or set VCPKG_INSTALLATION_ROOT" }

& "$Vcpkg/vcpkg" install hidapi:x64-windows mosquitto:x64-windows
if ($LASTEXITCODE) { throw "vcpkg failed" }

cmake -S . -B $BuildDir -G Ninja -DCMAKE_BUILD_TYPE=Release `
  "-DCMAKE_TOOLCHAIN_FILE=$Vcpkg/scripts/buildsystems/vcpkg.cmake" `
  "-DCMAKE_PREFIX_PATH=$QtDir" -DKL_BUILD_BENCH=OFF `
  -DX_VCPKG_APPLOCAL_DEPS_INSTALL=ON  # vcpkg's DLLs (hidapi, mosquitto, OpenSSL) into the package
if ($LASTEXITCODE) { throw "configure failed" }
cmake --build $BuildDir
if ($LASTEXITCODE) { throw "build failed" }

# The window tests run without a screen; Qt's and vcpkg's DLLs lie on PATH for them.
$env:QT_QPA_PLATFORM = "offscreen"
$env:PATH = "$QtDir/bin;$Vcpkg/installed/x64-windows/bin;$env:PATH"
ctest --test-dir $BuildDir --output-on-failure
if ($LASTEXITCODE) { throw "tests failed" }

# The install step runs windeployqt, so the package carries Qt's DLLs and plugins.
cpack --config "$BuildDir/CPackConfig.cmake" -B "$BuildDir/package"
if ($LASTEXITCODE) { throw "packaging failed" }
