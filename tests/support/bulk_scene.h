#pragma once
// A scene with every kind of row the bulk commands treat apart: a World row, a camera, a World
// Grid and five glyphs (one of them a Link).

#include <string>

#include "support/window_fixture.h"

namespace solvane::test {

// id 1 World, 2..4 glyphs, 5 grid, 6 camera, 7 glyph, 8 Link (from 2 to 7).
inline std::string bulk_scene() {
    return std::string(HEADER) +
           "1,0,0,0,0,0,0,1,1,1,20,20,30,255,3,0,0,0,0,0,0,0\n"
           "2,5,0,0,0,0,0,1,1,1,255,0,0,255,3,0,0,0,0,0,0,0\n"
           "3,5,2,1,5,0,0,1,1,1,0,255,0,255,7,0,0,0,0,0,0,0\n"
           "4,5,0,0,-5,0,0,1,1,1,0,0,255,255,3,1,0,0,0,0,0,0\n"
           "5,6,0,0,0,0,0,1,1,1,50,50,50,255,21,8,0,0,0,0,0,0\n"
           "6,1,0,0,0,0,9,1,1,1,0,0,0,255,3,0,0,0,0,0,0,0\n"
           "7,5,2,1,0,5,0,1,1,1,9,9,9,255,0,0,0,0,0,0,0,0\n"
           "8,7,2,1,0,0,0,1,1,1,9,9,9,255,26,0,0,0,0,0,0,0\n";
}

}  // namespace solvane::test
