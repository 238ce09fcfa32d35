# Decides whether the tests are built, from KEYECHO_BUILD_TESTS:
#   AUTO  when everything they need is installed; otherwise they are left out
#         with one message that says what to install, so the program itself
#         still builds on a machine with only CMake and a C++ compiler;
#   ON    they are built, and a missing dependency is an error naming it;
#   OFF   they are not built.
# Sets KEYECHO_TESTS to the answer. What the tests need: GoogleTest (or, in a
# cross build, its sources to build), and on POSIX pkg-config and libvterm,
# which judges what the end-to-end tests show on a terminal.

# GoogleTest: the installed package, or built from its sources. A cross build
# (MinGW-w64 for Windows) has no GoogleTest packaged for the target, so it
# builds Debian's libgtest-dev sources by default.
if(CMAKE_CROSSCOMPILING AND EXISTS /usr/src/googletest/CMakeLists.txt)
  set(KEYECHO_GTEST_SOURCE_DEFAULT /usr/src/googletest)
else()
  set(KEYECHO_GTEST_SOURCE_DEFAULT "")
endif()
set(KEYECHO_GTEST_SOURCE_DIR "${KEYECHO_GTEST_SOURCE_DEFAULT}" CACHE PATH
  "GoogleTest sources to build with the tests; empty to use an installed GoogleTest")

set(KEYECHO_TESTS OFF)
if(KEYECHO_BUILD_TESTS STREQUAL "AUTO" OR KEYECHO_BUILD_TESTS)
  # Each missing piece as "what (Debian package)".
  set(missing "")
  set(missing_debian "")
  if(NOT KEYECHO_GTEST_SOURCE_DIR)
    find_package(GTest QUIET)
    if(NOT GTest_FOUND)
      list(APPEND missing "GoogleTest")
      list(APPEND missing_debian libgtest-dev)
    endif()
  endif()
  if(NOT WIN32)
    find_package(PkgConfig QUIET)
    if(PkgConfig_FOUND)
      pkg_check_modules(VTERM QUIET IMPORTED_TARGET vterm)
    endif()
    if(NOT PkgConfig_FOUND)
      list(APPEND missing "pkg-config")
      list(APPEND missing_debian pkg-config)
    endif()
    if(NOT VTERM_FOUND)
      list(APPEND missing "libvterm")
      list(APPEND missing_debian libvterm-dev)
    endif()
  endif()

  if(NOT missing)
    set(KEYECHO_TESTS ON)
  else()
    list(JOIN missing ", " missing_text)
    list(JOIN missing_debian " " missing_debian_text)
    set(install_hint "On Debian or Ubuntu: apt-get install ${missing_debian_text} (or bash tests/install-test-packages.sh).")
    if(KEYECHO_BUILD_TESTS STREQUAL "AUTO")
      message(NOTICE "keyecho: the tests are left out: they need ${missing_text}, not installed here. "
        "${install_hint} The program and the library build without them.")
    else()
      message(FATAL_ERROR "keyecho: KEYECHO_BUILD_TESTS is ON, but the tests need ${missing_text}, "
        "not installed here. ${install_hint} Or configure with -DKEYECHO_BUILD_TESTS=OFF.")
    endif()
  endif()
endif()
