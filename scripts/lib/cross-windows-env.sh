# Sourced by scripts/cross-windows and scripts/test-windows: where the Windows toolchain lives.
cache=${TQX_CROSS_CACHE:-$HOME/.cache/tqx-console/cross-windows}
triplet=x86_64-w64-mingw32
src=$cache/src
build=$cache/build
logs=$cache/logs
prefix=$cache/prefix # ICU, hidapi, espeak-ng
qt=$cache/qt6
toolchain=$cache/toolchain.cmake
mingw_dlls=/usr/lib/gcc/$triplet/12-posix                   # libstdc++, libgcc_s
mingw_thread_dll=/usr/$triplet/lib                          # libwinpthread
# Debian's wine64 package puts its loader here; /usr/bin/wine chooses it for 64-bit programs.
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=wine

# The parts of the toolchain, each a stamp in $cache/stamps once built.
toolchain_parts=(qtbase qtserialport qtsvg icu hidapi espeak googletest)
toolchain_ready() {
  local part
  for part in "${toolchain_parts[@]}"; do [ -f "$cache/stamps/$part" ] || return 1; done
}
