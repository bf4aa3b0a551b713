# Shared build rules: one library target per source folder, one test program per test folder.

set(KOLVA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Werror=return-type)
if(KOLVA_SANITIZE)
    set(KOLVA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
                              -fno-sanitize-recover=undefined)
    add_compile_options(${KOLVA_SANITIZER_FLAGS})
    add_link_options(${KOLVA_SANITIZER_FLAGS})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/KolvaExport.cmake)

# kolva_add_library(<name> [INTERNAL] SOURCES ... [DEPS ...])
# A static library named kolva_<name>, whose headers are included as "<folder>/<file>.h"
# relative to src/. The headers of its folder, except the folder-private *_p.h, are its
# interface: they are installed with it for the family's other programs, which link it as
# Kolva::<name> (cmake/KolvaExport.cmake). INTERNAL marks a library that only a program of this
# tree links (the loader's window): it is neither installed nor exported.
function(kolva_add_library name)
    cmake_parse_arguments(ARG "INTERNAL" "" "SOURCES;DEPS" ${ARGN})
    add_library(kolva_${name} STATIC ${ARG_SOURCES})
    target_include_directories(kolva_${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>
                                                     $<INSTALL_INTERFACE:${KOLVA_PACKAGE_INCLUDEDIR}>)
    target_compile_features(kolva_${name} PUBLIC cxx_std_20)
    target_compile_options(kolva_${name} PRIVATE ${KOLVA_WARNINGS})
    target_link_libraries(kolva_${name} PUBLIC ${ARG_DEPS})
    if(NOT ARG_INTERNAL)
        file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
        list(FILTER headers EXCLUDE REGEX "_p\\.h$")
        target_sources(kolva_${name} PUBLIC
            FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR}/src FILES ${headers})
        kolva_export_library(kolva_${name})
    endif()
endfunction()

# kolva_link_leak_suppressions(<target>)
# Programs that may open a window carry the sanitizer build's suppressions for leaks of system
# libraries (src/platform/rtl/LeakSuppressions.cpp); other builds link nothing.
function(kolva_link_leak_suppressions target)
    if(KOLVA_SANITIZE)
        target_link_libraries(${target} PRIVATE kolva_leak_suppressions)
    endif()
endfunction()

# kolva_add_test(<name> SOURCES ... [DEPS ...] [PROGRAMS ...])
# A GoogleTest program whose cases CTest runs one by one, named "<name>.<Suite>.<Case>", so that
# `ctest -j` spreads the programs and a failure shows by name; every case runs headless. PROGRAMS names
# the helper programs of tests/support that the tests start, so they are built first. The cases
# are listed by running the program with --gtest_list_tests after each build: a test program does
# no work before main().
function(kolva_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PROGRAMS" ${ARGN})
    add_executable(test_${name} ${ARG_SOURCES})
    target_compile_options(test_${name} PRIVATE ${KOLVA_WARNINGS})
    target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_options(test_${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/Printers.h)
    target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} kolva_testsupport GTest::gtest)
    if(ARG_PROGRAMS)
        add_dependencies(test_${name} ${ARG_PROGRAMS})
    endif()
    # Every case, and the listing of the cases at build time, runs through `cmake -E env` with the
    # tests' environment: the discovery script would split an ENVIRONMENT list at its semicolons.
    set_target_properties(test_${name} PROPERTIES CROSSCOMPILING_EMULATOR
        "${CMAKE_COMMAND};-E;env;QT_QPA_PLATFORM=offscreen;KOLVA_TEST_BIN=${PROJECT_BINARY_DIR}/tests/support;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp;ASAN_OPTIONS=detect_leaks=1")
    # The cases of one program share what lies beside it (marker and prefix files, the
    # program's own log): they run one at a time, while the programs run side by side.
    # Parameterised cases are named by their own name generators; the printed parameter (often
    # raw bytes) is left out of the test names.
    gtest_discover_tests(test_${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 120 NO_PRETTY_VALUES
                         PROPERTIES TIMEOUT 300 RESOURCE_LOCK test_${name})
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/KolvaVersion.cmake)
