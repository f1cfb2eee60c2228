# Test programs, the demo's zarn-settings and whatever else the build runs go through wine,
# with the folders of the runtime DLLs (the compiler's, winpthread's and Qt's) on its path.
# SPDX-License-Identifier: MIT
# The folders of the runtime DLLs, also in build-windows/dll-folders (one a line), where
# scripts/windows looks for the DLLs the zip carries.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE zarn_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(zarn_runtime_dir ${zarn_libstdcxx} DIRECTORY)
set(zarn_dll_dirs ${zarn_runtime_dir} /usr/${ZARN_MINGW}/lib)
foreach(prefix ${CMAKE_PREFIX_PATH})
  list(APPEND zarn_dll_dirs ${prefix}/bin)
endforeach()
list(JOIN zarn_dll_dirs "\n" zarn_dll_lines)
file(WRITE ${CMAKE_BINARY_DIR}/dll-folders "${zarn_dll_lines}\n")

find_program(ZARN_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(ZARN_WINE64 NAMES wine64 wine)
if(ZARN_WINE64)
  set(zarn_wine_path "")
  foreach(dir ${zarn_dll_dirs})
    string(REPLACE "/" "\\\\" dir "Z:${dir}")
    string(APPEND zarn_wine_path "${dir};")
  endforeach()
  set(zarn_wine ${ZARN_WINE64})
  # The offscreen platform reads its fonts from one folder: the faces of fonts-dejavu-core, which
  # the Linux tests draw with too. The whole DejaVu folder would hand "Sans Serif" to the first
  # face it holds (DejaVu Math TeX Gyre, whose line spacing is not a text font's).
  set(zarn_font_dir ${CMAKE_BINARY_DIR}/test-fonts)
  file(GLOB zarn_fonts /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
                       /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
                       /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
                       /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf
                       /usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf
                       /usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf)
  file(COPY ${zarn_fonts} DESTINATION ${zarn_font_dir})
  string(REPLACE "/" "\\" zarn_wine_font_dir "Z:${zarn_font_dir}")
  set(ZARN_WINEPREFIX "" CACHE PATH "The wine prefix the build's programs run in (empty: wine's own)")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
endif()

# A cross build for Windows takes the header-only libraries from the host's packages (Debian's
# toml++ package is a shared library for Linux; its headers work alone) and builds GoogleTest
# from Debian's sources with the cross compiler. Copied into the build folder, so that no other
# host header can shadow the mingw ones.
set(zarn_host_headers ${CMAKE_BINARY_DIR}/host-headers)
foreach(dir toml++ nlohmann)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps")
  endif()
  file(COPY /usr/include/${dir} DESTINATION ${zarn_host_headers})
endforeach()

add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED GLOBAL)
set_target_properties(tomlplusplus::tomlplusplus PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${zarn_host_headers}
  INTERFACE_COMPILE_DEFINITIONS TOML_HEADER_ONLY=1)
set(tomlplusplus_FOUND TRUE)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${zarn_host_headers})
set(nlohmann_json_FOUND TRUE)

if(NOT DEFINED BUILD_TESTING OR BUILD_TESTING)  # CTest's switch, read before include(CTest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  # GoogleTest's own code is not held to this project's warning flags. It names its targets
  # GTest::gtest and GTest::gtest_main itself.
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  foreach(t gtest gtest_main gmock gmock_main)
    if(TARGET ${t})
      target_compile_options(${t} PRIVATE -w)
    endif()
  endforeach()
  set(GTest_FOUND TRUE)
endif()
