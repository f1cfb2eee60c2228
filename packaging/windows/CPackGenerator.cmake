# Read by CPack once for each generator (CPACK_PROJECT_CONFIG_FILE of CPackConfig.cmake.in): the
# installer is named after the zip, with -setup.
# SPDX-License-Identifier: MIT
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
endif()
