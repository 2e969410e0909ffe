#pragma once
// The random effect: one of the border and effect operations with parameters, colours and
// collection pictures drawn from the shared generator (random.h), so that a seed reproduces a run.
#include <memory>
#include <optional>
#include <string>

#include "effects/effect.h"

// The settings the random effect reads.
struct SRandomEffectArgs {
    // The collections live in img/mask, img/frames and img/patterns under this folder.
    std::string programFolder;
};

// What one run drew, in the order it is drawn.
struct SRandomDraw {
    int size1 = 0, size2 = 0;                          // 1..51: paddings, margins, distances
    int thickness = 0;                                 // 1..min(size1, size2) + 1
    int opacity = 0;                                   // 15..90
    int verticalSegments = 0, horizontalSegments = 0;  // 1..11
    int gap = 0;                                       // 0..10
    COLORREF colourA = 0, colourB = 0;
    bool flag1 = false, flag2 = false;
    int blendStyle = 0;  // 1 (random pattern) two times in three, else 0 (fade)
    int effect = 0;      // 0..9, see RandomEffect
};

// (r · n) div 32767 for the next r: 0..n, n only when r is 32767.
int RandomUpTo(int n);

// The draws of one run up to the effect number.
SRandomDraw DrawRandomEffect();

// A file of the folder picked at random among its regular, visible files in name order; none when
// the folder cannot be read or holds no such file.
std::optional<std::string> PickRandomFile(const std::string& folder);

// Seeds the generator from the clock the first time in the process, draws, picks the collection
// pictures the effect needs and runs it on picture: 0 3D border, 1 solid frame, 2 and 9 drop
// shadow, 3 indented box, 4 blend edges, 5 image mask, 6 picture frame, 7 background texture,
// 8 split image. Fails, running nothing, when a collection has no picture to pick. drawn, when
// given, receives the draws the effect ran with.
CEffectResult RandomEffect(CPicture& picture, std::unique_ptr<CPicture>& output, const SRandomEffectArgs& settings,
                           SRandomDraw* drawn = nullptr);
