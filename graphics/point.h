// A position in image pixels; y grows downwards.
#pragma once

struct Point {
    double x;
    double y;
};
