# Everything comes from the distribution's packages; scripts/install-deps installs them.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui)
if(KEPAPRS_TESTS)
  find_package(GTest REQUIRED)
endif()
if(KEPAPRS_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
