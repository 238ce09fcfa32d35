# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (packages
# g++-mingw-w64-x86-64 and binutils-mingw-w64-x86-64), POSIX thread model:
#   cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KEYECHO_MINGW_TRIPLET x86_64-w64-mingw32)
# C as well as C++: GoogleTest's own project enables both languages.
set(CMAKE_C_COMPILER ${KEYECHO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KEYECHO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KEYECHO_MINGW_TRIPLET}-windres)

# Libraries and headers come from the target's sysroot only; programs run
# during the build come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${KEYECHO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Link libgcc, libstdc++ and winpthread statically, so that a .exe runs on its
# own with only the DLLs of Windows itself.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
