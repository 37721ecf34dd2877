# Edition D brings its own job dispatch (pyramid reductions only) and its own 2 x 2 multigrid
# reductions, and carries neither the distance transform, nor the line filters, nor the rank
# equaliser. Its colour bleed is the engine's, with the thresholds of its EditionSettings.cpp.
set(TW_REPLACED
  engine/jobs/JobDispatch.cpp
  engine/fields/MultigridReduce.cpp
  engine/fields/DistanceTransform.cpp
  engine/filters/LineFilters.cpp
  engine/filters/RankEqualiser.cpp)

# A 64-bit Windows stack holds 16-byte alignment only, and GCC there cannot align it further:
# the wide march's 32-byte vectors move to and from it unaligned.
if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set_source_files_properties(${CMAKE_SOURCE_DIR}/editions/d/OpaqueMarch.cpp PROPERTIES
    COMPILE_OPTIONS "-Wa,-muse-unaligned-vector-move")
endif()
