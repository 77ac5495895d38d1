# How everything is compiled and linked.

option(ORN_WERROR "Treat warnings as errors" OFF)
option(ORN_FUZZ "Instrument the code for libFuzzer, and build the fuzzer (clang only)" OFF)
set(ORN_SANITIZERS "" CACHE STRING "The value of -fsanitize, if any")

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_SANITIZE "-O1 -g1 -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS")

add_compile_options(-Wall -Wextra -Wno-missing-field-initializers -fno-semantic-interposition)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC 12 raises these inside the standard library's own string and vector code.
  add_compile_options(-Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds
                      -Wno-maybe-uninitialized)
endif()
if(ORN_WERROR)
  add_compile_options(-Werror)
  set(bison_strictness -Werror)
endif()
if(ORN_SANITIZERS)
  add_compile_options(-fsanitize=${ORN_SANITIZERS} -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ORN_SANITIZERS})
endif()
if(ORN_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Both only make the build quicker.
find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE})
endif()
find_program(MOLD mold)
if(MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Sets `variable` to the C++ sources below the given folders.
function(orn_sources variable)
  list(TRANSFORM ARGN APPEND "/*.cpp" OUTPUT_VARIABLE patterns)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${patterns})
  set(${variable} ${sources} PARENT_SCOPE)
endfunction()
