# The development files that the family's other programs build against: every library that
# kolva_add_library makes (unless INTERNAL) as a static archive with its headers under
# include/kolva/<folder>/, the CMake package Kolva (Kolva::<name> per library, Kolva::Kolva for
# all of them) and the pkg-config file kolva.pc, all in the install component Development,
# which the development package holds (packaging/CMakeLists.txt).
#
# The imported targets that the libraries link must exist in the user's project too: each is
# declared once with kolva_package_dependency, which says how the CMake package finds it, which
# pkg-config module kolva.pc requires for it and which Debian package the development package
# depends on for it. Only those that an exported library links are asked for; one that is linked
# but not declared stops the configuration.

include(CMakePackageConfigHelpers)

set(KOLVA_PACKAGE_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Kolva")
set(KOLVA_PACKAGE_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/kolva")
# The Debian package of the development files, and its documentation folder (the API reference,
# docs/api/, goes to its html/).
set(KOLVA_DEVELOPMENT_PACKAGE libkolva-dev)
set(KOLVA_DEVELOPMENT_DOCDIR "${CMAKE_INSTALL_DATADIR}/doc/${KOLVA_DEVELOPMENT_PACKAGE}")

# Kolva::Kolva, every exported library.
add_library(kolva_all INTERFACE)
set_target_properties(kolva_all PROPERTIES EXPORT_NAME Kolva)

# kolva_export_library(<target>)
# Installs kolva_<name> with its header set (if it has one) and exports it as Kolva::<name>.
function(kolva_export_library target)
    string(REGEX REPLACE "^kolva_" "" name ${target})
    set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
    set_property(GLOBAL APPEND PROPERTY KOLVA_EXPORTED_LIBRARIES ${target})
    target_link_libraries(kolva_all INTERFACE ${target})
    get_target_property(header_sets ${target} INTERFACE_HEADER_SETS)
    if(header_sets)
        set(headers FILE_SET HEADERS DESTINATION ${KOLVA_PACKAGE_INCLUDEDIR} COMPONENT Development)
    endif()
    install(TARGETS ${target} EXPORT KolvaTargets
            ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development ${headers})
endfunction()

# kolva_package_dependency(<imported target> [FIND <find_package arguments>...]
#                          PKG_CONFIG <module>... DEBIAN <package>...)
# Declares an imported target that libraries link. The CMake package finds it with
# find_dependency(<find_package arguments>); a PkgConfig::<prefix> target without FIND is made
# again as pkg_check_modules(<prefix> IMPORTED_TARGET <module>...) makes it.
function(kolva_package_dependency target)
    cmake_parse_arguments(ARG "" "" "FIND;PKG_CONFIG;DEBIAN" ${ARGN})
    if(NOT ARG_FIND AND NOT target MATCHES "^PkgConfig::")
        message(FATAL_ERROR "kolva_package_dependency(${target}): FIND is needed unless it is a PkgConfig:: target")
    endif()
    if(NOT ARG_PKG_CONFIG OR NOT ARG_DEBIAN)
        message(FATAL_ERROR "kolva_package_dependency(${target}): PKG_CONFIG and DEBIAN are required")
    endif()
    set_property(GLOBAL APPEND PROPERTY KOLVA_PACKAGE_DEPENDENCIES ${target})
    string(MAKE_C_IDENTIFIER ${target} key)
    foreach(field IN ITEMS FIND PKG_CONFIG DEBIAN)
        set_property(GLOBAL PROPERTY KOLVA_DEPENDENCY_${field}_${key} "${ARG_${field}}")
    endforeach()
endfunction()

# kolva_dependency_field(<target> <FIND|PKG_CONFIG|DEBIAN> <variable>)
function(kolva_dependency_field target field variable)
    string(MAKE_C_IDENTIFIER ${target} key)
    get_property(value GLOBAL PROPERTY KOLVA_DEPENDENCY_${field}_${key})
    set(${variable} "${value}" PARENT_SCOPE)
endfunction()

# kolva_linked_dependencies(<variable>)
# The declared imported targets that the exported libraries link, in the order of declaration.
# Fails on a linked imported target that was never declared.
function(kolva_linked_dependencies variable)
    get_property(libraries GLOBAL PROPERTY KOLVA_EXPORTED_LIBRARIES)
    get_property(declared GLOBAL PROPERTY KOLVA_PACKAGE_DEPENDENCIES)
    set(linked "")
    foreach(library IN LISTS libraries)
        get_target_property(links ${library} LINK_LIBRARIES)
        get_target_property(interface ${library} INTERFACE_LINK_LIBRARIES)
        foreach(link IN LISTS links interface)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            if(NOT link MATCHES "::" OR link IN_LIST libraries)
                continue()
            endif()
            if(NOT link IN_LIST declared)
                message(FATAL_ERROR "${library} links ${link}, which the installed package cannot give "
                                    "its users: declare it with kolva_package_dependency")
            endif()
            list(APPEND linked ${link})
        endforeach()
    endforeach()
    set(ordered "")
    foreach(dependency IN LISTS declared)
        if(dependency IN_LIST linked)
            list(APPEND ordered ${dependency})
        endif()
    endforeach()
    set(${variable} ${ordered} PARENT_SCOPE)
endfunction()

# kolva_development_depends(<variable>)
# The Debian packages, comma-separated, that building against the exported libraries needs.
function(kolva_development_depends variable)
    kolva_linked_dependencies(dependencies)
    set(packages "")
    foreach(dependency IN LISTS dependencies)
        kolva_dependency_field(${dependency} DEBIAN debian)
        list(APPEND packages ${debian})
    endforeach()
    list(REMOVE_DUPLICATES packages)
    list(JOIN packages ", " depends)
    set(${variable} "${depends}" PARENT_SCOPE)
endfunction()

# kolva_link_order(<variable>)
# The exported static libraries, each before every library it links, as a linker reading
# archives once needs them.
function(kolva_link_order variable)
    get_property(libraries GLOBAL PROPERTY KOLVA_EXPORTED_LIBRARIES)
    set(pending "")
    foreach(library IN LISTS libraries)
        get_target_property(type ${library} TYPE)
        if(type STREQUAL "STATIC_LIBRARY")
            list(APPEND pending ${library})
        endif()
    endforeach()
    set(ordered "")
    while(pending)
        # The next one is a library that no library still pending links.
        set(next "")
        foreach(candidate IN LISTS pending)
            set(linked OFF)
            foreach(other IN LISTS pending)
                get_target_property(links ${other} LINK_LIBRARIES)
                if(candidate IN_LIST links)
                    set(linked ON)
                    break()
                endif()
            endforeach()
            if(NOT linked)
                set(next ${candidate})
                break()
            endif()
        endforeach()
        if(NOT next)
            message(FATAL_ERROR "kolva_link_order: the libraries ${pending} link each other in a cycle")
        endif()
        list(APPEND ordered ${next})
        list(REMOVE_ITEM pending ${next})
    endwhile()
    set(${variable} ${ordered} PARENT_SCOPE)
endfunction()

# kolva_install_development_files()
# The CMake package and kolva.pc; call it once every library has been added.
function(kolva_install_development_files)
    install(TARGETS kolva_all EXPORT KolvaTargets COMPONENT Development)
    install(EXPORT KolvaTargets NAMESPACE Kolva:: DESTINATION ${KOLVA_PACKAGE_CMAKEDIR}
            COMPONENT Development)

    # What KolvaConfig.cmake finds before it reads the targets.
    kolva_linked_dependencies(dependencies)
    set(finds "")
    set(pkg_config_modules "")
    foreach(dependency IN LISTS dependencies)
        kolva_dependency_field(${dependency} FIND find)
        kolva_dependency_field(${dependency} PKG_CONFIG modules)
        list(APPEND pkg_config_modules ${modules})
        if(find)
            list(JOIN find " " find)
            string(APPEND finds "find_dependency(${find})\n")
        else()
            string(REGEX REPLACE "^PkgConfig::" "" prefix ${dependency})
            list(JOIN modules " " modules)
            string(APPEND finds "kolva_find_pkg_config(${prefix} ${modules})\n")
        endif()
    endforeach()
    set(KOLVA_PACKAGE_FIND_DEPENDENCIES "${finds}")
    set(config_dir ${PROJECT_BINARY_DIR}/package)
    configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KolvaConfig.cmake.in
        ${config_dir}/KolvaConfig.cmake INSTALL_DESTINATION ${KOLVA_PACKAGE_CMAKEDIR})
    # Within a major version the interface only grows: a program written for 1.2 builds with 1.5,
    # not with 2.0 (see README.md, "For the family's programs").
    write_basic_package_version_file(${config_dir}/KolvaConfigVersion.cmake
        VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
    install(FILES ${config_dir}/KolvaConfig.cmake ${config_dir}/KolvaConfigVersion.cmake
            DESTINATION ${KOLVA_PACKAGE_CMAKEDIR} COMPONENT Development)

    # kolva.pc finds the prefix from its own place, so that an installation may move.
    set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
    file(RELATIVE_PATH KOLVA_PC_PREFIX /${pc_dir} /)
    string(REGEX REPLACE "/$" "" KOLVA_PC_PREFIX "\${pcfiledir}/${KOLVA_PC_PREFIX}")
    file(RELATIVE_PATH KOLVA_PC_LIBDIR / /${CMAKE_INSTALL_LIBDIR})
    file(RELATIVE_PATH KOLVA_PC_INCLUDEDIR / /${KOLVA_PACKAGE_INCLUDEDIR})
    list(REMOVE_DUPLICATES pkg_config_modules)
    list(JOIN pkg_config_modules " " KOLVA_PC_REQUIRES)
    kolva_link_order(libraries)
    set(KOLVA_PC_LIBS "")
    foreach(library IN LISTS libraries)
        string(APPEND KOLVA_PC_LIBS " -l${library}")
    endforeach()
    # The linker options a library asks of the programs that link it.
    foreach(library IN LISTS libraries)
        get_target_property(options ${library} INTERFACE_LINK_OPTIONS)
        foreach(option IN LISTS options)
            if(option)
                string(APPEND KOLVA_PC_LIBS " ${option}")
            endif()
        endforeach()
    endforeach()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/kolva.pc.in ${config_dir}/kolva.pc @ONLY)
    install(FILES ${config_dir}/kolva.pc DESTINATION ${pc_dir} COMPONENT Development)
endfunction()
