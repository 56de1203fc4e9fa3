/* The single-precision trigonometric functions, computed in double precision and rounded once.
 *
 * C libraries differ in the last bit of their float sinf, cosf, atan2f and the like (glibc's and
 * the web build's musl give different results for the same input), so the same game would drift
 * apart bit by bit between builds. Their double-precision versions are accurate enough that the
 * rounded result is the same float on both. These definitions take the place of the C library's
 * for the whole program, physics included, on every build. Compiled with -fno-builtin so that the
 * compiler neither folds these calls back into the float functions nor replaces them. */
#include <math.h>

float sinf(float x) {
    return (float)sin(x);
}
float cosf(float x) {
    return (float)cos(x);
}
float tanf(float x) {
    return (float)tan(x);
}
float asinf(float x) {
    return (float)asin(x);
}
float acosf(float x) {
    return (float)acos(x);
}
float atanf(float x) {
    return (float)atan(x);
}
float atan2f(float y, float x) {
    return (float)atan2(y, x);
}
void sincosf(float x, float* s, float* c) {
    *s = (float)sin(x);
    *c = (float)cos(x);
}
