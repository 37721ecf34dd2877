# The 32-bit module carries edition E's triangle, vector and angle routines, its stretch test
# and stretch-limited sampler, its opacity-mask builder and its opacity test, though no entry
# point reaches them.
# Its multigrid level reductions are edition D's 2 x 2 blocks in place of the engine's cross.
set(TW_REPLACED
  engine/fields/MultigridReduce.cpp)
set(TW_EXTRA_SOURCES
  editions/d/MultigridReduce.cpp
  editions/e/FillGeometry.cpp
  editions/e/StretchLimit.cpp
  editions/e/OpacityMask.cpp
  editions/e/LayerOpacity.cpp)
