# Finds libedit, the line editor and history library (Debian: libedit-dev):
# LibEdit_FOUND, LibEdit_INCLUDE_DIR and LibEdit_LIBRARY.
find_path(LibEdit_INCLUDE_DIR histedit.h)
find_library(LibEdit_LIBRARY edit)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(LibEdit REQUIRED_VARS LibEdit_LIBRARY LibEdit_INCLUDE_DIR)
mark_as_advanced(LibEdit_INCLUDE_DIR LibEdit_LIBRARY)
