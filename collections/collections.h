#pragma once
// The three picture collections the program ships: tileable patterns, grey masks (white shows the
// picture, black the background) and frames (pure black is the window the picture shows through).
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "procedural.h"

// Every collection picture has this size; the 3 : 2 proportion is that of most photographs.
constexpr int kCollectionWidth = 900;
constexpr int kCollectionHeight = 600;

struct SCollectionItem {
    std::string fileName;
    std::function<CImageF()> make;
};

std::vector<SCollectionItem> PatternItems();
std::vector<SCollectionItem> MaskItems();
std::vector<SCollectionItem> FrameItems();

// Writes the editor's built-in pictures into folder; returns how many could not be written.
int WriteResources(const std::filesystem::path& folder);

// Patterns the frames are cut from.
CImageF MakeSky(int width, int height);
CImageF MakeWood(int width, int height);
CImageF MakeMarble(int width, int height);
CImageF MakeStone(int width, int height);
CImageF MakeCanvas(int width, int height);
CImageF MakePaper(int width, int height);

// Signed distances in pixels (negative inside), rows from the top.
float RoundedBoxDistance(float x, float y, float cx, float cy, float halfW, float halfH, float radius);
float EllipseDistance(float x, float y, float cx, float cy, float a, float b);
// A heart standing on its point, its width about 1.2 · size and its height about size.
float HeartDistance(float x, float y, float cx, float cy, float size);
// A five-pointed star pointing up.
float StarDistance(float x, float y, float cx, float cy, float outer, float inner);
