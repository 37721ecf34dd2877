# Edition D brings its own job dispatch (pyramid reductions only) and its own 2 x 2 multigrid
# reductions, and carries neither the distance transform, nor the line filters, nor the rank
# equaliser. Its colour bleed is the engine's, with the thresholds of its EditionSettings.cpp.
set(TW_REPLACED
  engine/jobs/JobDispatch.cpp
  engine/fields/MultigridReduce.cpp
  engine/fields/DistanceTransform.cpp
  engine/filters/LineFilters.cpp
  engine/filters/RankEqualiser.cpp)
