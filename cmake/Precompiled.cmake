# Precompiled headers. Most of a compile of ours is spent parsing the same Qt, standard library and
# GoogleTest headers again; each set below is compiled once, by a target of its own that links the
# modules it needs, and every target of the matching kind reuses that one file.
#
# GCC takes a precompiled header only when the code options match and every macro defined when it
# was made is defined the same way where it is used. The targets of one kind share the warnings, the
# sanitizers and -fPIC (every Qt target has it); the host defines only the QT_*_LIB macros that all
# of them define (Core and Gui) and takes the other modules' headers without their macros. The sets
# hold no header that looks at a per-target macro: QtTest looks at QT_TESTCASE_BUILDDIR and at the
# QT_*_LIB of each target, so it is left out. -Winvalid-pch (with -Werror under CI) stops the build
# should one ever be rejected. Clang is stricter about macros on the command line, so the sets are
# used with GCC only.
#
# The application classes are left out: each redefines qApp as a cast to itself, which a file
# that does not include it must not get.
#
# With KEPAPRS_PCH=OFF every file is compiled on its own includes, which shows a missing #include.
include(CMakeDependentOption)
cmake_dependent_option(KEPAPRS_PCH "Precompile the Qt, standard library and GoogleTest headers" ON
                       "CMAKE_CXX_COMPILER_ID STREQUAL GNU" OFF)

# What a test program's own code is compiled with beyond the warnings: line tables are enough for
# its backtraces and sanitizer reports, while full debug information is a third of its compile
# time; and it is not optimized, which halves the rest and spares GCC 12's optimizer the false
# out-of-bounds warnings it gives on strings joined with operator+ (bug 105651). The code under
# test is built as the build type says. A Debug build keeps full debug information everywhere,
# unless it is the one under the sanitizers, whose reports need only the line tables.
if(KEPAPRS_SANITIZE)
  set(kepaprs_test_compile_options -g1 -O0)
else()
  set(kepaprs_test_compile_options "$<$<NOT:$<CONFIG:Debug>>:-g1;-O0>")
endif()

# ccache takes a compile that uses a precompiled header only with this sloppiness; without it those
# compiles would all miss.
if(KEPAPRS_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache$")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
                                  ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

set(kepaprs_pch_std
    <algorithm> <array> <charconv> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
    <functional> <map> <memory> <optional> <string> <string_view> <utility> <vector>)
set(kepaprs_pch_qt
    <QByteArray> <QDateTime> <QDir> <QElapsedTimer> <QEventLoop> <QFile>
    <QFileInfo> <QHash> <QList> <QLocale> <QObject> <QPointer> <QProcess> <QRegularExpression>
    <QSaveFile> <QSettings> <QStandardPaths> <QString> <QStringList> <QTemporaryDir> <QTimeZone>
    <QTimer> <QUrl>
    <QAction> <QColor> <QFont> <QImage> <QPainter>
    <QHostAddress> <QLocalSocket> <QTcpServer> <QTcpSocket>
    <QSqlDatabase> <QSqlQuery>
    <QSerialPort>)
set(kepaprs_pch_qt_headers_of Qt6::Network Qt6::Sql Qt6::SerialPort)
set(kepaprs_pch_widgets
    <QDialog> <QHBoxLayout> <QHeaderView> <QLabel> <QLineEdit> <QMenu> <QPushButton>
    <QTableView> <QVBoxLayout> <QWidget>)

# The target that compiles one set: an object library around an empty file, never linked.
function(kepaprs_pch_host kind)
  set(host kepaprs_pch_${kind})
  if(TARGET ${host})
    return()
  endif()
  set(headers ${kepaprs_pch_std} ${kepaprs_pch_qt})
  # Linked: what every target of the kind links. Headers only: what some of them link.
  set(libs Qt6::Core Qt6::Gui)
  set(headers_of ${kepaprs_pch_qt_headers_of})
  if(kind STREQUAL "widgets")
    list(APPEND headers ${kepaprs_pch_widgets})
    list(APPEND libs Qt6::Widgets)
  elseif(kind STREQUAL "test")
    list(APPEND headers ${kepaprs_pch_widgets} <gtest/gtest.h>)
    list(APPEND libs GTest::gtest)
    list(APPEND headers_of Qt6::Widgets)
  endif()
  set(source ${PROJECT_BINARY_DIR}/pch/${host}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The host of the precompiled header ${host}.\n")
  add_library(${host} OBJECT ${source})
  target_link_libraries(${host} PRIVATE ${libs})
  if(kind STREQUAL "test")
    target_compile_options(${host} PRIVATE ${kepaprs_test_compile_options})
  endif()
  foreach(lib ${headers_of})
    target_include_directories(${host} SYSTEM PRIVATE
                               $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_precompile_headers(${host} PRIVATE ${headers})
  kepaprs_warnings(${host})
endfunction()

# kepaprs_precompile(KIND TARGETS...): the targets reuse the precompiled header of KIND: qt (the
# libraries and programs on Qt without widgets), widgets (those with), test (the test programs).
function(kepaprs_precompile kind)
  if(NOT KEPAPRS_PCH)
    return()
  endif()
  kepaprs_pch_host(${kind})
  foreach(target ${ARGN})
    target_precompile_headers(${target} REUSE_FROM kepaprs_pch_${kind})
  endforeach()
endfunction()
