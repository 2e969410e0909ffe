#pragma once
// Frames handed to a multi-frame encoder one at a time, so that a long multi-page output is never
// held whole: a source may make each frame only when the encoder asks for it.
#include <string>
#include <vector>

class CPicture;

class CFrameSource {
public:
    virtual ~CFrameSource() = default;
    virtual long Count() const = 0;
    // Frame index, asked for in order from 0, ready to encode and valid until the next call;
    // nullptr with error when it cannot be made.
    virtual CPicture* Frame(long index, std::string& error) = 0;
};

// Frames that are all at hand already.
class CFrameList final : public CFrameSource {
public:
    explicit CFrameList(const std::vector<CPicture*>& pictures) : m_pictures(pictures) {}
    long Count() const override { return static_cast<long>(m_pictures.size()); }
    CPicture* Frame(long index, std::string&) override { return m_pictures[static_cast<size_t>(index)]; }

private:
    const std::vector<CPicture*>& m_pictures;
};

// The source's frame index when it is a picture to write; nullptr with error otherwise.
CPicture* NextFrameToWrite(CFrameSource& source, long index, std::string& error);
