#pragma once
// The undo and redo history of one picture: eight slots of complete copies.
//
// Slots 0 to L-1 hold the pictures as they were before the last L recorded changes, oldest first;
// slots L and up hold redo states, the most recently undone in slot L.
#include <array>
#include <atomic>
#include <memory>

#include "kit/picture.h"

class CUndoHistory {
public:
    static constexpr int kSlots = 8;

    // L, the number of undo steps available. Safe to read while an operation records a step.
    int Level() const { return m_level.load(); }
    bool CanUndo() const { return Level() > 0; }
    bool CanRedo() const { return Level() < kSlots && m_slots[Level()] != nullptr; }
    const CPicture* Slot(int index) const { return m_slots[index].get(); }

    // Records a copy of picture before it changes; every redo state goes. When the history is full the
    // oldest step is dropped. A picture without pixels, or one that cannot be copied, is not recorded.
    bool Record(const CPicture& picture);
    // Exchange the current picture with the one recorded; nothing is copied.
    void Undo(std::unique_ptr<CPicture>& current);
    void Redo(std::unique_ptr<CPicture>& current);

private:
    std::array<std::unique_ptr<CPicture>, kSlots> m_slots;
    std::atomic<int> m_level{0};
};
