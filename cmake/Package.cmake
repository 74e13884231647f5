# The Debian package (cpack -G DEB, or make package): the tree of cmake/Install.cmake under /usr.
# dpkg-shlibdeps works out the libraries the programs link (Qt 6, QtPdf, libxml2, utf8proc, the C
# and C++ runtimes); what the programs only read at run time is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvo-image-converter)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Converts cadastral-survey delivery media and registers survey-marker photographs")
# The long description, in lines as dpkg shows them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A desktop tool (OrvoImageConverter) and a command-line tool (orvo-convert) for"
  "people who prepare Japanese cadastral-survey electronic deliveries. They show"
  "which guideline edition a delivery medium follows, register or unregister"
  "photographs of installed survey markers, and convert the medium from the 2016"
  "guideline editions to the 2017 ones, in place and all or nothing.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "OrvoImageConverter project")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's Japanese texts (qtbase_ja) and a Japanese font: the window is Japanese throughout.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-translations-l10n, fonts-noto-cjk | fonts-japanese-gothic")
# TIFF previews (Qt's TIFF plugin); system error texts in the user's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins, libc-l10n")

include(CPack)
