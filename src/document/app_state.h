#pragma once
// What the application keeps for every document: the settings record and the title counter that
// numbers pictures made without a file (duplicates, channel splits, paste, capture, ...), the memory
// the undo steps of all pictures share, and where recovery copies go.
#include "catalogue/settings.h"
#include "document/undo_memory.h"

class CRecoveryStore;

class CAppState {
public:
    CSettings m_settings;
    int m_next_image_number = 1;
    CUndoMemory m_undo_memory{[this] { return UndoBudgetBytes(m_settings.m_undo_memory_mb); }};
    // None where pictures are not kept for recovery (tests, the command line).
    CRecoveryStore* m_recovery = nullptr;

    // The current number, then the counter moves on (Duplicate, Combine, paste, ...).
    int UseImageNumber() { return m_next_image_number++; }
    // The counter moves on first and the new number is used (channel splits, FFT, alpha split).
    int AdvanceImageNumber() { return ++m_next_image_number; }
};
