# The list of folders settings files are looked for in, for the manual pages: taken from
# docs/formats.md, where it is written once, and turned from a Markdown numbered list into roff
# paragraphs (.IP): `code` into italics, an option's -- into \-\-, a backslash into \e.
# Sets ZARN_SETTINGS_FOLDERS_ROFF; configuring again follows an edit of the page.
# SPDX-License-Identifier: MIT
set(formats ${PROJECT_SOURCE_DIR}/docs/formats.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${formats})
file(READ ${formats} text)
set(heading "## Where settings files are found\n")
string(FIND "${text}" "${heading}" at)
if(at LESS 0)
  message(FATAL_ERROR "${formats}: no heading \"${heading}\"")
endif()
string(SUBSTRING "${text}" ${at} -1 text)
# The first numbered list of the section: "1. " and the items after it, with their indented
# continuation lines, up to the blank line that ends it.
string(REGEX MATCH "\n1\\. [^\n]*(\n([0-9]\\. |   )[^\n]*)*" list "${text}")
if(list STREQUAL "")
  message(FATAL_ERROR "${formats}: no numbered list of folders under \"${heading}\"")
endif()
string(REPLACE "\\" "\\e" list "${list}")
string(REPLACE "--" "\\-\\-" list "${list}")
string(REGEX REPLACE "`([^`]*)`" "\\\\fI\\1\\\\fR" list "${list}")
string(REPLACE "\n   " "\n" list "${list}")
# A line that begins with . or ' would be read as a request.
string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" list "${list}")
string(REGEX REPLACE "\n([0-9])\\. " "\n.IP \\1. 4\n" list "${list}")
string(STRIP "${list}" ZARN_SETTINGS_FOLDERS_ROFF)
