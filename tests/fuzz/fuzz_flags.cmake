# Compiler settings of the fuzz build, included by the top-level
# CMakeLists.txt before any library is defined: with ZARVIK_FUZZ on and clang
# as the compiler, all code is instrumented for libFuzzer's coverage and
# built with the address and undefined-behaviour sanitizers.
#   cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang \
#     -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVIK_FUZZ=ON
# Other compilers build no fuzz targets (the regression replays still run).

set(ZARVIK_FUZZ_ENGINE OFF)
if(ZARVIK_FUZZ)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(ZARVIK_FUZZ_ENGINE ON)
    set(ZARVIK_SANITIZE ON)
    add_compile_options(-fsanitize=fuzzer-no-link)
  else()
    message(WARNING "ZARVIK_FUZZ needs clang; no fuzz targets are built")
  endif()
endif()
