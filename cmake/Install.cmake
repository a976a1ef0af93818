# `cmake --install`: the library, its headers and the state database, with a CMake package and a
# pkg-config file that find them wherever the prefix is put.

include(CMakePackageConfigHelpers)

set(header_dir ${CMAKE_INSTALL_INCLUDEDIR}/vantrel)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Vantrel)

file(RELATIVE_PATH bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
set_target_properties(orvel PROPERTIES INSTALL_RPATH $ORIGIN/${bin_to_lib})

install(TARGETS vantrel EXPORT Vantrel INCLUDES DESTINATION ${header_dir})
install(TARGETS orvel)
install(DIRECTORY src/ DESTINATION ${header_dir}
        FILES_MATCHING PATTERN *.h PATTERN orvel EXCLUDE)

# The Python that the library was linked with, for the package and vantrel.pc to name: a program
# links with the library only where that Python's shared library is found too.
string(REPLACE "::Python" "" python_package ${VANTREL_PYTHON})
get_directory_property(python_version DIRECTORY src DEFINITION ${python_package}_VERSION)
get_target_property(python_library ${VANTREL_PYTHON} LOCATION)

install(EXPORT Vantrel NAMESPACE Vantrel:: FILE VantrelTargets.cmake DESTINATION ${package_dir})
write_basic_package_version_file(VantrelConfigVersion.cmake COMPATIBILITY SameMinorVersion)
configure_file(cmake/VantrelConfig.cmake.in VantrelConfig.cmake @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/VantrelConfig.cmake
        ${PROJECT_BINARY_DIR}/VantrelConfigVersion.cmake DESTINATION ${package_dir})

file(RELATIVE_PATH pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(cmake/vantrel.pc.in vantrel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vantrel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
