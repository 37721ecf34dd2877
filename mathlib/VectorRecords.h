// The vector records shared by edition E's fill geometry and the 32-bit module's maths
// library: one definition, so code of both can pass its points to the other.
#pragma once

struct Vec2 {
    double x;
    double y;
};

struct Vec3 {
    double x;
    double y;
    double z;
};

struct Vec3F {
    float x;
    float y;
    float z;
};
