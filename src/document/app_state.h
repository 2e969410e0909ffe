#pragma once
// What the application keeps for every document: the settings record and the title counter that
// numbers pictures made without a file (duplicates, channel splits, paste, capture, ...), the memory
// the undo steps of all pictures share, and where recovery copies go.
#include <filesystem>
#include <string>
#include <system_error>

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
    // Where the picture file dialogs open when the name offered has no folder: the folder a picture was
    // last opened from or saved to, the working folder at first. Palettes keep a folder of their own.
    std::string m_picture_folder = WorkingFolder();
    std::string m_palette_folder = WorkingFolder();

    // The current number, then the counter moves on (Duplicate, Combine, paste, ...).
    int UseImageNumber() { return m_next_image_number++; }
    // The counter moves on first and the new number is used (channel splits, FFT, alpha split).
    int AdvanceImageNumber() { return ++m_next_image_number; }

private:
    static std::string WorkingFolder() {
        std::error_code error;
        return std::filesystem::current_path(error).string();
    }
};
