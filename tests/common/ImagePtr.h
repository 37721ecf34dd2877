// An image owned by a test: destroyed with DestroyImagePyramid when it goes.
#pragma once

#include <memory>

#include "engine/pyramid/ImagePyramid.h"

struct ImageDeleter {
    void operator()(ImagePyramid* image) const { DestroyImagePyramid(&image); }
};
using ImagePtr = std::unique_ptr<ImagePyramid, ImageDeleter>;
