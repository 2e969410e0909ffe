#include "kit/codecs/codec_support.h"

#include "kit/picture.h"

bool ApplyOrientation(CPicture& picture, int orientation) {
    switch (orientation) {
    case 2: return picture.Mirror();
    case 3: return picture.Mirror() && picture.Flip();
    case 4: return picture.Flip();
    case 5: return picture.RotateRight() && picture.Mirror();
    case 6: return picture.RotateRight();
    case 7: return picture.RotateRight() && picture.Flip();
    case 8: return picture.RotateLeft();
    default: return true;
    }
}
