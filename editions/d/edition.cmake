# The fill method is not in the module yet: the placeholder hooks stand in for it.
set(TW_EXTRA_SOURCES editions/placeholder/PlaceholderHooks.cpp)
