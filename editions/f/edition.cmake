# The 32-bit module carries edition E's triangle, vector and angle routines, its stretch test
# and stretch-limited sampler, and its opacity-mask builder, though no entry point reaches them.
set(TW_EXTRA_SOURCES
  editions/e/FillGeometry.cpp
  editions/e/StretchLimit.cpp
  editions/e/OpacityMask.cpp)
