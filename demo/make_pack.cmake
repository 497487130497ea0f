# Makes the demo's two game folders: game/ with texlift.dll beside the game, and
# game-without-module/ without it. The pack in game/textures is made by texlift itself:
#   brick wall     catalogued, its file a sharper 1024x1024 picture      -> replaced
#   checkerboard   not catalogued                                         -> stretched
#   lettering      catalogued, its file left out of the pack              -> kept
# The game plays on the system's own DirectDraw. Run with -DEMULATOR -DDEMO -DTOOL -DMODULE
# -DOUT.

function(run)
  execute_process(COMMAND ${EMULATOR} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
    ERROR_VARIABLE errors WORKING_DIRECTORY ${OUT})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}): ${errors}")
  endif()
  string(STRIP "${output}" output)
  set(output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${OUT}/sources ${OUT}/game ${OUT}/game-without-module)
file(MAKE_DIRECTORY ${OUT}/sources ${OUT}/game/textures ${OUT}/game-without-module)

run(${DEMO} --export sources)
run(${TOOL} convert sources/brick_wall_1024.bmp game/textures/brick_wall.bmp)
run(${TOOL} key --image sources/brick_wall.bmp)
set(brick ${output})
run(${TOOL} key --image sources/lettering.bmp)
set(lettering ${output})

file(WRITE ${OUT}/game/textures/config.cfg
"; The demo's texture pack, made by texlift from the game's own textures.
; Each data line is KEY = FILE: the key of a 256x256 texture as the game draws it
; (texlift key --image), and a 1024x1024 bitmap in this folder (texlift convert).
${brick} = brick_wall.bmp
; The lettering is catalogued but its file is not in the pack: the game keeps its own.
${lettering} = lettering.bmp
; The checkerboard is not catalogued: the module stretches it over the whole surface.
")

foreach(folder game game-without-module)
  file(COPY ${DEMO} DESTINATION ${OUT}/${folder})
endforeach()
file(COPY ${OUT}/game/textures DESTINATION ${OUT}/game-without-module)
file(COPY ${MODULE} DESTINATION ${OUT}/game)

# The build leaves no Wine server or display of its own running behind it.
execute_process(COMMAND ${EMULATOR} --stop)
