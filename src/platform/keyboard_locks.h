#pragma once
// The keyboard's lock indicators as the display server reports them.

struct SKeyboardLocks {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// All off where the display server cannot tell (any platform but X11).
SKeyboardLocks ReadKeyboardLocks();
