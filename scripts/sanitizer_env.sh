# Sourced by the scripts that run the checked build: the sanitizers stop at the first fault, and
# LeakSanitizer ignores only what fontconfig, pango and glib keep from their start-up for good.
# The programs link the sanitizers' shared runtime (as the shared libraries must); libFuzzer puts
# the C++ library ahead of it, which is harmless, so ASan is told not to insist on the order.
# The runtime's __tls_get_addr hook (LLVM 14) takes a malloc'd dynamic TLS block whose address
# ends in 0x010 for a pre-2.25 glibc block and reads a bogus range from it, and LeakSanitizer's
# tracer then dies at exit. The hook is turned off; LeakSanitizer then no longer scans the
# thread-local blocks of libraries opened after start-up that did not fit in static TLS.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ASAN_OPTIONS="verify_asan_link_order=0:halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
sanitize_build_dir=${SANITIZE_BUILD_DIR:-$root/build-sanitize}

# Configures (once) and builds the given targets, or everything, with clang, both sanitizers and
# the fuzz targets; SANITIZE_DEBUG_INFO (full, lines or none) chooses the debug information and
# WERROR=ON makes a compiler warning stop the build.
# Optimised at -O1, as the sanitizers advise: it compiles a fifth faster than -O2 and keeps the
# reports' stacks whole.
sanitize_build() {
  if [[ ! -f "$sanitize_build_dir/build.ninja" ]]; then
    local launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$sanitize_build_dir" -G Ninja \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTREVOLAN_DEBUG_INFO=${SANITIZE_DEBUG_INFO:-full} \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
      -DTREVOLAN_FUZZ=ON -DTREVOLAN_WITH_BENCH=OFF -DTREVOLAN_WERROR=${WERROR:-OFF} \
      "${launcher[@]}" >/dev/null
  fi
  local targets=()
  for target in "$@"; do targets+=(--target "$target"); done
  cmake --build "$sanitize_build_dir" -j "${JOBS:-$(nproc)}" "${targets[@]}"
}
