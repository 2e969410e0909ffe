/*
 * Keeps the undo and redo steps of a picture in one row of slots split by m_level. Record adds a
 * step at the split, while Undo and Redo swap the current picture with a neighbouring slot and
 * move the split by one. Each success ends in Settle, which reads the new level and so must run
 * after it is stored.
 */
#include "document/history.h"

#include <new>
#include <utility>

bool CUndoHistory::Record(const CPicture& picture, const std::vector<SPoint>& outline) {
    int level = Level();
    if (level >= kSlots) {
        // With all 8 slots used, slots 1 to 7 move down to 0 to 6 and the new step goes into slot
        // 7.
        for (int i = 1; i < kSlots; ++i) {
            m_slots[i - 1] = std::move(m_slots[i]);
            m_outlines[i - 1] = std::move(m_outlines[i]);
        }
        level = kSlots - 1;
    }
    for (int i = level; i < kSlots; ++i) {
        m_slots[i].reset();
        m_outlines[i].clear();
    }
    // Stored before the copy is tried, so that after a failure the level still matches the slots
    // just cleared.
    m_level = level;
    if (!picture.IsValid()) return false;
    try {
        m_slots[level] = std::make_unique<CUndoStep>(m_memory, std::make_unique<CPicture>(picture, true, true, true));
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_outlines[level] = outline;
    m_level = level + 1;
    Settle();
    return true;
}

bool CUndoHistory::Exchange(int slot, std::unique_ptr<CPicture>& current, std::vector<SPoint>& outline,
                            std::string& error) {
    // Read back first: on failure the function returns before current, the slot or the outline is
    // replaced.
    std::unique_ptr<CPicture> recorded = m_slots[slot]->Take(error);
    if (!recorded) return false;
    m_slots[slot] = std::make_unique<CUndoStep>(m_memory, std::move(current));
    current = std::move(recorded);
    std::swap(m_outlines[slot], outline);
    return true;
}

bool CUndoHistory::Undo(std::unique_ptr<CPicture>& current, std::vector<SPoint>& outline, std::string& error) {
    if (!CanUndo()) return false;
    // From level 3, Undo swaps with slot 2 and sets the level to 2; slot 2 then holds the redo
    // state that Redo takes.
    const int level = Level() - 1;
    if (!Exchange(level, current, outline, error)) return false;
    m_level = level;
    Settle();
    return true;
}

bool CUndoHistory::Redo(std::unique_ptr<CPicture>& current, std::vector<SPoint>& outline, std::string& error) {
    if (!CanRedo()) return false;
    const int level = Level();
    if (!Exchange(level, current, outline, error)) return false;
    m_level = level + 1;
    Settle();
    return true;
}

bool CUndoHistory::Withdraw(std::unique_ptr<CPicture>& current, std::vector<SPoint>& outline, std::string& error) {
    if (!CanUndo()) return false;
    const int level = Level() - 1;
    std::unique_ptr<CPicture> recorded = m_slots[level]->Take(error);
    if (!recorded) return false;
    // Emptied rather than swapped, so a withdrawn change leaves nothing to redo.
    m_slots[level].reset();
    current = std::move(recorded);
    outline = std::move(m_outlines[level]);
    m_outlines[level].clear();
    m_level = level;
    Settle();
    return true;
}

void CUndoHistory::Settle() {
    const int level = Level();
    for (int i = 0; i < kSlots; ++i)
        if (m_slots[i] && i != level - 1 && i != level) m_slots[i]->Pack();
    m_memory.Enforce();
}
