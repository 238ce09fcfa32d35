#!/usr/bin/env bash
# The Windows program, cross-compiled with MinGW-w64 into build-mingw: builds
# keyecho.exe and keyecho_unit_tests.exe with warnings fatal, then checks that
# keyecho.exe is a 64-bit console program that imports the console functions
# it reads keys with from KERNEL32.dll and imports no DLL beyond those every
# Windows has (the unit-test program too). Nothing is run
# here: there is no Windows to run it on. The layer's own source runs natively
# in the tests, against a simulated console (tests/windows_sim/).
set -euo pipefail
cd "$(dirname "$0")/../.."

triplet=x86_64-w64-mingw32
build_dir=build-mingw
exe="${build_dir}/keyecho.exe"
tests_exe="${build_dir}/tests/keyecho_unit_tests.exe"
console_functions=(CreateFileA GetConsoleMode SetConsoleMode ReadConsoleInputW GetNumberOfConsoleInputEvents
                   PeekConsoleInputW GetConsoleCP GetConsoleScreenBufferInfo WideCharToMultiByte MultiByteToWideChar
                   CloseHandle)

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

# Both programs must run on a bare Windows: linked statically
# (cmake/mingw-w64-x86_64.cmake), they may import only the DLLs that an empty
# C program built with the same toolchain imports, the system's own (the
# kernel and the C runtime every Windows has). A MinGW runtime DLL, or any
# other, would keep an .exe from running on its own.
imported_dlls() {
  "${triplet}-objdump" -p "$1" | awk '/DLL Name:/ { print tolower($3) }' | sort -u
}
empty_dir="$(mktemp -d)"
trap 'rm -rf "${empty_dir}"' EXIT
printf 'int main(void) { return 0; }\n' >"${empty_dir}/empty.c"
"${triplet}-gcc" -o "${empty_dir}/empty.exe" "${empty_dir}/empty.c" || fail "the cross compiler cannot build an empty C program"
system_dlls="$(imported_dlls "${empty_dir}/empty.exe")"
[ -n "${system_dlls}" ] || fail "an empty C program imports no DLL: objdump's output was not understood"
for program in "${exe}" "${tests_exe}"; do
  program_headers="$("${triplet}-objdump" -p "${program}")" || fail "${triplet}-objdump -p cannot read ${program}"
  grep -q 'file format pei-x86-64' <<<"${program_headers}" || fail "${program} is not a 64-bit Windows program"
  grep -Eq '^Subsystem[[:space:]]+0*3[[:space:]]+\(Windows CUI\)' <<<"${program_headers}" ||
    fail "${program} is not a console program"
  unexpected="$(comm -23 <(imported_dlls "${program}") <(echo "${system_dlls}"))"
  [ -z "${unexpected}" ] || fail "${program} imports DLLs beyond the system's own: ${unexpected//$'\n'/ }"
done

echo "30-windows-cross: ${exe}: PE32+ console program importing ${console_functions[*]} from KERNEL32.dll"
echo "30-windows-cross: ${exe} and ${tests_exe} import only the system's DLLs: ${system_dlls//$'\n'/ }"
