# Every outside library the project links, found once and exposed as imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(XMLSEC REQUIRED IMPORTED_TARGET xmlsec1-openssl)
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo cairo-png)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo pangoft2 fontconfig)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(LIBP11 REQUIRED IMPORTED_TARGET libp11)
# The PKCS#11 types, for the calls made to a module itself.
pkg_check_modules(P11KIT REQUIRED IMPORTED_TARGET p11-kit-1)

find_library(ZINT_LIBRARY zint REQUIRED)
find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
add_library(Zint::Zint UNKNOWN IMPORTED)
set_target_properties(Zint::Zint PROPERTIES IMPORTED_LOCATION ${ZINT_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${ZINT_INCLUDE_DIR})

# The report engine loads libcups itself when it first prints (Cups::Headers); only the test
# fixtures that run a scheduler link it.
find_library(CUPS_LIBRARY cups REQUIRED)
find_path(CUPS_INCLUDE_DIR cups/cups.h REQUIRED)
add_library(Cups::Cups UNKNOWN IMPORTED)
set_target_properties(Cups::Cups PROPERTIES IMPORTED_LOCATION ${CUPS_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${CUPS_INCLUDE_DIR})
add_library(Cups::Headers INTERFACE IMPORTED)
set_target_properties(Cups::Headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${CUPS_INCLUDE_DIR})

if(TREVOLAN_WITH_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets PrintSupport Test)
endif()
