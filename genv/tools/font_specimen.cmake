# font_specimen.cmake - draws the font specimen and converts it to PNG; fails if either step does.
#
#   cmake -DWITH_XVFB=<with-xvfb> -DSPECIMEN=<font_specimen> -DCONVERT=<convert>
#         -DBMP=<out.bmp> -DPNG=<out.png> -P font_specimen.cmake
#
# SPDX-License-Identifier: Zlib
foreach(var WITH_XVFB SPECIMEN BMP PNG)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "font_specimen.cmake: ${var} is not set")
  endif()
endforeach()
if(NOT CONVERT)
  message(FATAL_ERROR "font_specimen.cmake: ImageMagick's convert was not found (install imagemagick)")
endif()

# Files from an earlier run must not pass for this one's.
file(REMOVE ${BMP} ${PNG})

execute_process(COMMAND ${WITH_XVFB} 320x240 ${SPECIMEN} ${BMP} RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${BMP})
  message(FATAL_ERROR "font_specimen failed (exit status ${status})")
endif()

execute_process(COMMAND ${CONVERT} ${BMP} ${PNG} RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${PNG})
  message(FATAL_ERROR "convert ${BMP} ${PNG} failed (exit status ${status})")
endif()
message(STATUS "font specimen: ${PNG}")
