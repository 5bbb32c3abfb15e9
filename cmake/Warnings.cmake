# One warning set for every target of ours; third-party headers come in as system includes.
function(kepaprs_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
  if(KEPAPRS_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
