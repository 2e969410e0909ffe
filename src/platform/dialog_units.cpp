/*
 * Measures the font once, at construction, and turns template units into pixels with rounded
 * integer arithmetic; a plain size goes through the same conversion as a rectangle.
 */
#include "platform/dialog_units.h"

#include <QFontMetrics>
#include <QWidget>

namespace {
// The letters whose mean width is the font's average character width, rounded half up.
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kAlphabetLength = 52;
constexpr int kUnitsPerBaseWidth = 4;
constexpr int kUnitsPerBaseHeight = 8;

int Scale(int units, int base, int unitsPerBase) { return (units * base + unitsPerBase / 2) / unitsPerBase; }
}  // namespace

CDialogUnits::CDialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // Dividing by half the letter count gives twice the mean width, so adding 1 and halving rounds
    // half up: an advance of 338 gives 13, then 7 for a mean of 6.5.
    m_baseWidth = (metrics.horizontalAdvance(QString::fromLatin1(kAlphabet)) / (kAlphabetLength / 2) + 1) / 2;
    m_baseHeight = metrics.height();
}

CDialogUnits::CDialogUnits(const QWidget& dialog) : CDialogUnits(dialog.font()) {}

QRect CDialogUnits::ToPixels(int x, int y, int width, int height) const {
    return {Scale(x, m_baseWidth, kUnitsPerBaseWidth), Scale(y, m_baseHeight, kUnitsPerBaseHeight),
            Scale(width, m_baseWidth, kUnitsPerBaseWidth), Scale(height, m_baseHeight, kUnitsPerBaseHeight)};
}

QSize CDialogUnits::ToPixels(int width, int height) const { return ToPixels(0, 0, width, height).size(); }
