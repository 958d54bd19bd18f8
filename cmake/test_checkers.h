// What the race-checked test run leaves to the plain and address-checked runs.
#pragma once

#include <gtest/gtest.h>

// The race checker watches threads. Single-threaded work that it makes tens of times slower (a
// software depth buffer of 2048 squared per view, GL compiles and read-backs driven from one
// thread) gains nothing there: such tests skip in that build and run in the two others.
#if defined(__SANITIZE_THREAD__)
#define SINGLE_THREADED_TEST() GTEST_SKIP() << "single-threaded: run by the plain and address-checked builds"
#else
#define SINGLE_THREADED_TEST() static_cast<void>(0)
#endif
