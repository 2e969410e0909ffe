#include "document/history.h"

#include <new>
#include <utility>

bool CUndoHistory::Record(const CPicture& picture) {
    int level = Level();
    if (level >= kSlots) {
        for (int i = 1; i < kSlots; ++i) m_slots[i - 1] = std::move(m_slots[i]);
        level = kSlots - 1;
    }
    for (int i = level; i < kSlots; ++i) m_slots[i].reset();
    m_level = level;
    if (!picture.IsValid()) return false;
    try {
        m_slots[level] = std::make_unique<CPicture>(picture, true, true, true);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_level = level + 1;
    return true;
}

void CUndoHistory::Undo(std::unique_ptr<CPicture>& current) {
    if (!CanUndo()) return;
    const int level = Level() - 1;
    std::swap(current, m_slots[level]);
    m_level = level;
}

void CUndoHistory::Redo(std::unique_ptr<CPicture>& current) {
    if (!CanRedo()) return;
    const int level = Level();
    std::swap(current, m_slots[level]);
    m_level = level + 1;
}
