#!/usr/bin/env bash
# The Windows program, cross-compiled with MinGW-w64 into build-mingw: builds
# keyecho.exe and keyecho_unit_tests.exe with warnings fatal, then checks that
# keyecho.exe is a 64-bit console program that imports the console functions
# it reads keys with from KERNEL32.dll and needs no MinGW runtime DLL. Nothing is run
# here: there is no Windows to run it on; the scripted-record unit tests cover
# the layer's logic natively.
set -euo pipefail
cd "$(dirname "$0")/../.."

triplet=x86_64-w64-mingw32
build_dir=build-mingw
exe="${build_dir}/keyecho.exe"
tests_exe="${build_dir}/tests/keyecho_unit_tests.exe"
console_functions=(CreateFileA GetConsoleMode SetConsoleMode ReadConsoleInputA GetNumberOfConsoleInputEvents
                   PeekConsoleInputA CloseHandle)

fail() {
  echo "30-windows-cross: FAILED: $*" >&2
  exit 1
}

# The cross compiler, its binutils and GoogleTest's sources (built for the
# target by tests/CMakeLists.txt).
bash .ci/ensure-packages.sh g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 googletest

cmake -S . -B "${build_dir}" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake ||
  fail "configuring the MinGW-w64 cross build failed"
cmake --build "${build_dir}" -j2 || fail "the MinGW-w64 cross build failed (warnings are errors)"

[ -f "${exe}" ] || fail "${exe} was not built"
[ -f "${tests_exe}" ] || fail "${tests_exe} was not built"

headers="$("${triplet}-objdump" -p "${exe}")" || fail "${triplet}-objdump -p cannot read ${exe}"

grep -q 'file format pei-x86-64' <<<"${headers}" || fail "${exe} is not a 64-bit Windows program (pei-x86-64)"
grep -Eq '^Magic[[:space:]]+020b' <<<"${headers}" || fail "${exe} is not PE32+ (optional header magic 020b)"
grep -Eq '^Subsystem[[:space:]]+0*3[[:space:]]+\(Windows CUI\)' <<<"${headers}" ||
  fail "${exe} is not a console program (subsystem 3, Windows CUI)"

# The import tables: a "DLL Name:" line, a "vma:" heading, one line per
# imported function (address, hint, name), then a blank line.
kernel32_imports="$(awk '
  /DLL Name:/ { dll = tolower($3); next }
  /^[[:space:]]*$/ { dll = ""; next }
  dll == "kernel32.dll" && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ { print $3 }
' <<<"${headers}")"
for function in "${console_functions[@]}"; do
  grep -qx "${function}" <<<"${kernel32_imports}" || fail "${exe} does not import ${function} from KERNEL32.dll"
done

# Linked statically (cmake/mingw-w64-x86_64.cmake): a runtime DLL of MinGW's
# would keep the .exe from running on its own.
for program in "${exe}" "${tests_exe}"; do
  runtime_dlls="$("${triplet}-objdump" -p "${program}" | awk '/DLL Name:/ { print $3 }' |
    grep -Ei '^(libstdc\+\+|libgcc|libwinpthread)' || true)"
  [ -z "${runtime_dlls}" ] || fail "${program} needs MinGW runtime DLLs: ${runtime_dlls//$'\n'/ }"
done

echo "30-windows-cross: ${exe}: PE32+ console program importing ${console_functions[*]} from KERNEL32.dll"
echo "30-windows-cross: ${tests_exe} built"

# Where Debian's Wine can be installed, the unit tests also run as the Windows
# program they were built into: the same logic, on the Windows C runtime.
# Without Wine this part is skipped, and said so; its test failures fail CI.
wine=/usr/lib/wine/wine64
if [ ! -x "${wine}" ]; then
  bash .ci/ensure-packages.sh wine64 >/dev/null 2>&1 ||
    echo "30-windows-cross: wine64 could not be installed; the Windows unit tests were built, not run"
fi
if [ -x "${wine}" ]; then
  prefix="$(mktemp -d)"
  WINEPREFIX="${prefix}" WINEDEBUG=-all "${wine}" "${tests_exe}" --gtest_brief=1 ||
    fail "the unit tests failed when run as a Windows program under Wine"
  WINEPREFIX="${prefix}" /usr/lib/wine/wineserver -w # let Wine finish with its prefix before it goes
  rm -rf "${prefix}"
  echo "30-windows-cross: ${tests_exe} passed under Wine"
fi
