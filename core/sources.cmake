# The show's core sources, relative to the project's root: the desktop build (core/) and the
# browser build (script/build-web, through `cmake -P core/sources.cmake`) compile these lists.
set(QORVEL_CORE_CLOCK core/clock.cpp core/skim.cpp)
set(QORVEL_CORE_SHOW_VIEW core/show_view.cpp)
set(QORVEL_CORE_TEXTURES core/textures/texture.cpp)
set(QORVEL_CORE_COMPOSITING core/compositing/overlay.cpp core/compositing/radial_blur.cpp)
set(QORVEL_CORE_EFFECTS
  core/effects/demo_rand.cpp
  core/effects/terrain.cpp
  core/effects/scroll_plane.cpp
  core/effects/cube_field.cpp
  core/effects/wave_table.cpp
  core/effects/wave_grids.cpp
  core/effects/quad_chain.cpp
  core/effects/particles.cpp
  core/effects/tube.cpp
  core/effects/quad_spiral.cpp)
set(QORVEL_CORE_TIMELINE
  core/sequencer/startup.cpp
  core/sequencer/timeline.cpp
  core/sequencer/act_intro.cpp
  core/sequencer/act_lattice.cpp
  core/sequencer/act_greets.cpp)
# Seeking: frames run unseen (GL 3.0's conditional rendering where offered) and skimmed, the
# show put back at its start, the run of a seek in slices, and the loading picture's bar for a
# long seek. The desktop and the browser page both seek.
set(QORVEL_CORE_SEEK core/sequencer/fast_forward.cpp core/sequencer/rewind.cpp
  core/sequencer/seek.cpp core/sequencer/loading_bar.cpp)
set(QORVEL_CORE_SEQUENCER ${QORVEL_CORE_TIMELINE} ${QORVEL_CORE_SEEK})

# What the browser page plays: the whole core, the seeks included (its watching keys).
set(QORVEL_CORE_SHOW_SOURCES ${QORVEL_CORE_CLOCK} ${QORVEL_CORE_SHOW_VIEW} ${QORVEL_CORE_TEXTURES}
  ${QORVEL_CORE_COMPOSITING} ${QORVEL_CORE_EFFECTS} ${QORVEL_CORE_TIMELINE} ${QORVEL_CORE_SEEK})
set(QORVEL_CORE_SOURCES ${QORVEL_CORE_SHOW_SOURCES})

# Run as a script (cmake -DLIST=NAME -P core/sources.cmake): prints the list NAME
# (QORVEL_CORE_SOURCES by default), one path a line.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT LIST)
    set(LIST QORVEL_CORE_SOURCES)
  endif()
  foreach(source IN LISTS ${LIST})
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${source})
  endforeach()
endif()
