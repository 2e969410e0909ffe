#pragma once
// What the application keeps for every document: the settings record and the title counter that
// numbers pictures made without a file (duplicates, channel splits, paste, capture, ...).
#include "catalogue/settings.h"

class CAppState {
public:
    CSettings m_settings;
    int m_next_image_number = 1;

    // The current number, then the counter moves on (Duplicate, Combine, paste, ...).
    int UseImageNumber() { return m_next_image_number++; }
    // The counter moves on first and the new number is used (channel splits, FFT, alpha split).
    int AdvanceImageNumber() { return ++m_next_image_number; }
};
