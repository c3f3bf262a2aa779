# `cpack -G DEB` in the build folder makes the four Debian packages of the
# install above, split as Debian splits a library and its programs:
#   korvo          the programs, their manuals, completion, examples, and the
#                  browser page when it was built before the configure
#   libkorvo0      the C interface's shared library, for programs and Python
#   libkorvo-dev   headers, the static library, the CMake package
#   python3-korvo  the Python package, on the system's libkorvo.so.0
# Only the project's own files go in: the players' warriors beside the checkout
# carry no licence of ours.

# Each package carries the machine-readable copyright file and a changelog in
# its own documentation folder, as Debian's policy asks of every package.
find_program(KORVO_GZIP gzip)
set(KORVO_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
if(KORVO_GZIP)
  add_custom_command(OUTPUT ${KORVO_CHANGELOG}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
                     COMMAND ${KORVO_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${KORVO_CHANGELOG}
                     DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
  add_custom_target(packaging-changelog ALL DEPENDS ${KORVO_CHANGELOG})
endif()

set(KORVO_DEB_COMPONENTS programs library development python)
set(KORVO_DEB_NAME_programs korvo)
set(KORVO_DEB_NAME_library libkorvo${PROJECT_VERSION_MAJOR})
set(KORVO_DEB_NAME_development libkorvo-dev)
set(KORVO_DEB_NAME_python python3-korvo)
foreach(component ${KORVO_DEB_COMPONENTS})
  set(package ${KORVO_DEB_NAME_${component}})
  install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  if(KORVO_GZIP)
    install(FILES ${KORVO_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  endif()
endforeach()

set(CPACK_PACKAGE_NAME korvo)
set(CPACK_PACKAGE_VENDOR "the korvo developers")
set(CPACK_PACKAGE_CONTACT "korvo developers <korvo@example.org>")
# Each package's description starts with its own synopsis line; a project-wide
# summary would be put before every one of them.
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${KORVO_DEB_COMPONENTS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries (libstdc++, libedit, libsqlite3) are found by
# dpkg-shlibdeps where it is installed, and libkorvo0 says which of its
# versions a program linked against it needs.
find_program(KORVO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KORVO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(exact_version "(= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME korvo)
# Debian keeps "games" for programs under /usr/games; korvo is a tool for players.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION misc)
string(CONCAT CPACK_DEBIAN_PROGRAMS_DESCRIPTION
    "Core War: assemble Redcode warriors, battle and score them, debug them\n"
    "korvo assembles warriors written in Redcode (the ICWS'94 draft or the ICWS'88\n"
    "rules), battles them round after round in a circular core, scores them for\n"
    "people or for hill scripts, and lets you follow a battle step by step in cdb,\n"
    "its line-oriented debugger. korvo-hill ranks many warriors as hills do;\n"
    "korvo-view writes a page that replays a round. Where it was built, the\n"
    "browser page in /usr/share/korvo/play plays battles in any browser, offline.")
if(build_KORVO_LIBEDIT)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_RECOMMENDS libedit2)
endif()

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${KORVO_DEB_NAME_library})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
# The loader's cache learns of the library when the package is installed.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/libkorvo0/triggers)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION ON)
string(CONCAT CPACK_DEBIAN_LIBRARY_DESCRIPTION
    "Core War engine and Redcode assembler (shared library)\n"
    "libkorvo assembles Redcode warriors and plays Core War battles, exactly as\n"
    "the korvo program does, behind a C interface. This package holds the shared\n"
    "library that programs and the Python package load.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkorvo-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${KORVO_DEB_NAME_library} ${exact_version}")
string(CONCAT CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "Core War engine and Redcode assembler (development files)\n"
    "libkorvo assembles Redcode warriors and plays Core War battles. This package\n"
    "holds the C and C++ headers, the static library and the CMake package\n"
    "(find_package(korvo)).")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-korvo)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3, ${KORVO_DEB_NAME_library} (>= ${PROJECT_VERSION})")
string(CONCAT CPACK_DEBIAN_PYTHON_DESCRIPTION
    "Core War engine and Redcode assembler (Python 3)\n"
    "The korvo package assembles Redcode warriors and plays Core War battles from\n"
    "Python, on the system's libkorvo.")
include(CPack)
