# The icon and version resource of each Windows program (packaging/windows/version.rc.in),
# compiled by windres into the program, so that Explorer shows its name, version and icon.
# SPDX-License-Identifier: MIT
enable_language(RC)
set(ZARN_ICON ${PROJECT_SOURCE_DIR}/packaging/icons/zarn-setup.ico)
foreach(entry "zarn-setup|Zarn Setup, the firmware settings editor"
              "zarn-settings|Zarn Setup's command line for firmware settings")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 ZARN_PROGRAM)
  list(GET entry 1 ZARN_DESCRIPTION)
  if(NOT TARGET ${ZARN_PROGRAM})
    continue()
  endif()
  set(rc ${PROJECT_BINARY_DIR}/generated/${ZARN_PROGRAM}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in ${rc} @ONLY)
  target_sources(${ZARN_PROGRAM} PRIVATE ${rc})
  set_property(SOURCE ${rc} TARGET_DIRECTORY ${ZARN_PROGRAM} APPEND PROPERTY OBJECT_DEPENDS
               ${ZARN_ICON})
endforeach()
