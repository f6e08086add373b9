# Checks that no folder includes a header of a folder above it. Run as
#   cmake -DSOURCE_DIR=<the project> -P tools/include-layers.cmake
# (a test runs it); every include that breaks the order is listed, and the
# script fails when there is any.
#
# The order, lowest first; each folder may include its own headers and those
# of the folders named after it:
#   platform                  the services of the PC, on POSIX
#   console                   platform
#   sim                       console, platform
#   physical                  nothing of the project: the physical flight
#   design                    physical: a rocket's design, beside the flight
#   volo-sim/output           what is written (writers, number text, messages)
#   volo-sim/input            output
#   volo-sim/pictures         input, output
#   volo-sim/models           pictures, input, output
#   volo-sim/studies          models, pictures, input, output
#   volo-sim/commands         every folder of volo-sim but the drawing program's
#   volo-sim/pictures/drawing the drawing program's part: only the request that
#                             volo-sim hands it (pictures/plot_request.h)
# volo-sim's folders may also include sim, console, platform, physical and
# design; no source lies in volo-sim/ itself. app/, tests/ and bench/ are above everything and are not checked.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "give -DSOURCE_DIR=<the project's folder>")
endif()

set(below_volo_sim sim console platform physical design)
set(allowed_platform platform)
set(allowed_console console platform)
set(allowed_sim sim console platform)
set(allowed_physical physical)
set(allowed_design design physical)
set(allowed_volo-sim/output volo-sim/output ${below_volo_sim})
set(allowed_volo-sim/input volo-sim/input volo-sim/output ${below_volo_sim})
set(allowed_volo-sim/pictures volo-sim/pictures volo-sim/input volo-sim/output ${below_volo_sim})
set(allowed_volo-sim/models volo-sim/models volo-sim/pictures volo-sim/input volo-sim/output
    ${below_volo_sim})
set(allowed_volo-sim/studies volo-sim/studies volo-sim/models volo-sim/pictures volo-sim/input
    volo-sim/output ${below_volo_sim})
set(allowed_volo-sim/commands volo-sim/commands volo-sim/studies volo-sim/models
    volo-sim/pictures volo-sim/input volo-sim/output ${below_volo_sim})
# Only the one header of its parent folder: a file, not a folder.
set(allowed_volo-sim/pictures/drawing volo-sim/pictures/drawing
    volo-sim/pictures/plot_request.h)

set(folders platform console sim physical design volo-sim/output volo-sim/input volo-sim/pictures
    volo-sim/models volo-sim/studies volo-sim/commands volo-sim/pictures/drawing)

# The folder of the project a header path belongs to: the longest of the
# folders it lies in (pictures/drawing before pictures).
function(folder_of path result)
  set(best "")
  foreach(folder ${folders})
    string(LENGTH "${folder}" length)
    string(LENGTH "${best}" best_length)
    if(path MATCHES "^${folder}/" AND length GREATER best_length)
      set(best "${folder}")
    endif()
  endforeach()
  set(${result} "${best}" PARENT_SCOPE)
endfunction()

set(broken "")
set(files_checked 0)
foreach(folder ${folders})
  file(GLOB sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(source ${sources})
    math(EXPR files_checked "${files_checked} + 1")
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      folder_of("${header}" target)
      if(target STREQUAL "")
        continue()  # not a header of the project's folders
      endif()
      list(FIND allowed_${folder} "${target}" folder_allowed)
      list(FIND allowed_${folder} "${header}" file_allowed)
      if(folder_allowed LESS 0 AND file_allowed LESS 0)
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
        list(APPEND broken "${name} includes ${header}, of ${target}, above ${folder}")
      endif()
    endforeach()
  endforeach()
endforeach()

# Every source of volo-sim lies in one of its folders.
file(GLOB strays ${SOURCE_DIR}/volo-sim/*.h ${SOURCE_DIR}/volo-sim/*.cpp)
foreach(stray ${strays})
  file(RELATIVE_PATH name "${SOURCE_DIR}" "${stray}")
  list(APPEND broken "${name} lies in volo-sim/ itself, outside its folders")
endforeach()

if(files_checked EQUAL 0)
  message(FATAL_ERROR "no source found under ${SOURCE_DIR}")
endif()
if(broken)
  list(JOIN broken "\n  " text)
  message(FATAL_ERROR "includes against the order of the folders:\n  ${text}")
endif()
