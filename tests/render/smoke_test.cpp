/*
 * Passes once the test program compiles, links and runs; it checks no rendering.
 */
#include <gtest/gtest.h>
TEST(RenderSmoke, Builds) { SUCCEED(); }
