# lld links our programs in a fifth of the processor time of the default linker, and a build links
# some sixty of them (every test and benchmark program). Used when the compiler can link with it.
include(CheckLinkerFlag)
option(KEPAPRS_LLD "Link with lld when it is installed" ON)
if(KEPAPRS_LLD)
  check_linker_flag(CXX -fuse-ld=lld KEPAPRS_HAVE_LLD)
  if(KEPAPRS_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
