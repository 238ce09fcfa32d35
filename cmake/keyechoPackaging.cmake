# cpack makes packages of what `cmake --install` installs: the program, its
# manual page, libkeyecho (static or shared, as built), its header, the CMake
# package and keyecho.pc. On Linux a Debian package and a .tar.gz, elsewhere
# the archive alone:
#   cmake -S . -B build -DCMAKE_INSTALL_PREFIX=/usr && cmake --build build && cd build && cpack
# (With /usr as the prefix the library goes to Debian's multiarch directory.)
# Included from the top-level CMakeLists.txt when keyecho is the project being
# built, so a host project's own cpack is left alone.

set(CPACK_PACKAGE_NAME keyecho)
set(CPACK_PACKAGE_VENDOR "keyecho developers")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGE_CONTACT "keyecho developers" CACHE STRING "The packages' maintainer, as \"Name <address>\"")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "keyecho reads the keyboard one key press at a time, without echo, and echoes and edits what is typed.
Special keys arrive as two-code pairs, the same on a POSIX terminal as on a Windows console.
The key input is a library for C and C++ programs as well: libkeyecho, <keyecho/console.h>,
the CMake package keyecho (target keyecho::console) and keyecho.pc for pkg-config.")
# Executables and shared libraries only; a static library keeps its symbols.
set(CPACK_STRIP_FILES ON)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB TGZ)
elseif(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()

# Debian: the usual file name (keyecho_1.0.0_amd64.deb), and the run-time
# dependencies read from the binaries by dpkg-shlibdeps (dpkg-dev): none for
# the program linked statically, the C library when it is not, and the C
# library and C++ runtime when libkeyecho is shared.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(BUILD_SHARED_LIBS)
  # A shlibs file for packages built against libkeyecho.so.1, and ldconfig.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
else()
  # A program linking the static library links the C++ runtime too (see
  # keyecho.pc), which a C compiler alone does not bring.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libstdc++-dev")
endif()

include(CPack)
