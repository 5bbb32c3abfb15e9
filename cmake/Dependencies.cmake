# Everything comes from the distribution's packages; scripts/install-deps installs them.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network SerialPort Sql)
if(KEPAPRS_TESTS)
  # DBus: the tests read the windows on the accessibility bus, as a screen reader does.
  find_package(Qt6 6.4 REQUIRED COMPONENTS Test DBus)
endif()
if(KEPAPRS_TESTS)
  find_package(GTest REQUIRED)
endif()
if(KEPAPRS_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
