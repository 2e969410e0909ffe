#pragma once
// The undo and redo history of one picture: eight recorded steps.
//
// Slots 0 to L-1 hold the pictures as they were before the last L recorded changes, oldest first;
// slots L and up hold redo states, the most recently undone in slot L. The steps next to the current
// picture (slots L-1 and L) stay whole, so that one Undo or Redo is instant and Redo after Undo gives
// back the very picture object; the others are packed losslessly, and under memory pressure kept on
// disk (undo_memory.h). Each step keeps the selection outline drawn on its picture with it, so that a
// selection comes and goes with the picture it was made on.
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "document/undo_memory.h"
#include "kit/picture.h"

class CUndoHistory {
public:
    static constexpr int kSlots = 8;

    explicit CUndoHistory(CUndoMemory& memory) : m_memory(memory) {}

    // L, the number of undo steps available. Safe to read while an operation records a step.
    int Level() const { return m_level.load(); }
    bool CanUndo() const { return Level() > 0; }
    bool CanRedo() const { return Level() < kSlots && m_slots[Level()] != nullptr; }
    bool HasStep(int index) const { return m_slots[index] != nullptr; }
    // The step is kept whole in memory (not packed).
    bool IsWhole(int index) const { return m_slots[index] && m_slots[index]->IsWhole(); }

    // Records a copy of picture before it changes; every redo state goes. When the history is full the
    // oldest step is dropped. A picture without pixels, or one that cannot be copied, is not recorded.
    bool Record(const CPicture& picture, const std::vector<SPoint>& outline);
    // Exchange the current picture and outline with the ones recorded. False, with error set and
    // nothing changed, when the recorded picture cannot be read back.
    bool Undo(std::unique_ptr<CPicture>& current, std::vector<SPoint>& outline, std::string& error);
    bool Redo(std::unique_ptr<CPicture>& current, std::vector<SPoint>& outline, std::string& error);
    // The change the last step was recorded for did not happen: its picture and outline become the
    // current ones again and the step is forgotten. False, with error set and nothing changed, when it
    // cannot be read.
    bool Withdraw(std::unique_ptr<CPicture>& current, std::vector<SPoint>& outline, std::string& error);

private:
    bool Exchange(int slot, std::unique_ptr<CPicture>& current, std::vector<SPoint>& outline, std::string& error);
    // Packs every step but the current picture's neighbours, then keeps all documents to the budget.
    void Settle();

    CUndoMemory& m_memory;
    std::array<std::unique_ptr<CUndoStep>, kSlots> m_slots;
    std::array<std::vector<SPoint>, kSlots> m_outlines;
    std::atomic<int> m_level{0};
};
