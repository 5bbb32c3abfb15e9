# Applied to the whole tree so that libraries and tests agree on the runtime.
# float-cast-overflow is not part of "undefined" in either compiler, yet a double that an integer
# cannot hold is undefined all the same, and real data reaches it (longitude 180, a balloon's
# altitude).
# Their reports need only line tables, not the full debug information a Debug build would write,
# which costs a fifth of the compile time.
if(KEPAPRS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow
                      -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

# The fuzz targets instrument everything they link for coverage, and check it the same way.
if(KEPAPRS_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KEPAPRS_FUZZ needs clang++ (CMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined,float-cast-overflow
                      -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()
