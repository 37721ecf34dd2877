// Distances from points to segments, projections, the classified intersection of two 2-D
// segments and the circle through three points, in the 32-bit module's maths library. Doubles
// unless stated.
#pragma once

#include <cstdint>

#include "mathlib/VectorRecords.h"

// A 2-D point as the segment routines take it. Only x and y are read; the links and the flag
// travel with the point.
struct SegmentPoint {
    double x;
    double y;
    int32_t links[4];
    uint8_t flag;
};

SegmentPoint MakeSegmentPoint(double x, double y);  // links -1, flag 0

// Classes of two segments AB and CD:
//   0  parallel lines apart
//   1  collinear, no overlap measured (first segment not wider than tall, or CD inside AB)
//   2  crossing with both parameters in 0.001..0.999
//   3  the lines cross outside one segment's 0.001..0.999
//   4  collinear and overlapping: t receives the overlap fraction
// The tolerances are absolute (0.001 on products of segment lengths): segments shorter than a
// few hundredths of a unit may count as parallel although they cross.
// In classes 2 and 3, point receives the crossing and s its parameter along AB; t stays 0.
// In classes 0, 1 and 4 the point is not written.
int32_t ClassifySegments(SegmentPoint A, SegmentPoint B, SegmentPoint C, SegmentPoint D, Vec2* point, double* t,
                         double* s);
int32_t IntersectSegments(SegmentPoint A, SegmentPoint B, SegmentPoint C, SegmentPoint D, Vec2* point, double* t);
// As IntersectSegments, but the point is always written: in classes 0, 1 and 4 it is the
// crossing of the two lines, or (NaN, NaN) when they are exactly parallel.
uint16_t IntersectSegmentsXY(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy,
                             Vec2* point, double* t);
// 2 when the segments cross (class 2), otherwise 5.
int32_t SegmentsCross(SegmentPoint A, SegmentPoint B, SegmentPoint C, SegmentPoint D);

// Point-to-segment distances. clamp == 1 snaps the foot's parameter to the segment's ends when
// it lies below the low or above the high bound (0.001 / 0.999 for the SegmentPoint forms and
// PointSegmentDistance3, 1e-8 / 0.99999999 for the closest-point forms); any other value
// measures to the whole line. A segment of zero length measures to A.
// len receives |AB|^2 first and |AB| at the end.
double PointSegmentDistance2(SegmentPoint A, SegmentPoint B, SegmentPoint P, double* len, int32_t clamp);
// len receives |AB|^2.
double PointSegmentDistanceSquared2(SegmentPoint A, SegmentPoint B, SegmentPoint P, double* len, int32_t clamp);
double ClosestPointOnSegment2(double ax, double ay, double bx, double by, double px, double py, Vec2* closest,
                              int32_t clamp);
double PointSegmentDistance3(const Vec3* a, const Vec3* b, const Vec3* p, uint8_t clamp);
double ClosestPointOnSegment3(const Vec3* a, const Vec3* b, const Vec3* p, Vec3* closest, int32_t clamp);
// t is 0 at entry and receives the snapped parameter for a proper segment.
double ClosestPointOnSegment3T(const Vec3* a, const Vec3* b, const Vec3* p, Vec3* closest, int32_t clamp,
                               double* t);
double ClosestPointOnSegment3XYZ(double ax, double ay, double az, double bx, double by, double bz, double px,
                                 double py, double pz, Vec3* closest, int32_t clamp);

// Projections of p on d; the zero vector (length 0) when d . d <= 0.
double ProjectionLength2(double px, double py, double dx, double dy);
Vec2 Project2(double px, double py, double dx, double dy);
double ProjectionLength3(double px, double py, double pz, double dx, double dy, double dz);
Vec3 Project3(double px, double py, double pz, double dx, double dy, double dz);

// The mirror image of (x3, y3) in the line through the first two points (NaN when they coincide).
Vec2 ReflectAcrossLine2(double x1, double y1, double x2, double y2, double x3, double y3);
// Centre and radius of the circle through three points; NaN for three exactly collinear points.
void Circumcircle(double x1, double y1, double x2, double y2, double x3, double y3, Vec2* centre, double* radius);
// In float: the parameter along P0 -> P1 of the crossing with the line P2P3; 0.5 when the
// lines are (nearly, by an absolute 1e-5) parallel.
float LineCrossingParameter(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3);
