#pragma once
// Options: what the encoders take from the picture on its next save (JPEG quality, resolutions,
// the TIFF compression), and the workspace's background: the built-in picture, none, or a picture
// file, optionally in grey.
#include <string>

#include "dialogs/parameter_dialog.h"

class CImagePicker;

class COptionsDialog : public CParameterDialog {
    Q_OBJECT
public:
    enum Background : int { BACKGROUND_BUILTIN = 0, BACKGROUND_NONE = 1, BACKGROUND_FILE = 2 };

    struct SValues {
        int quality = 0;
        int xdpi = 0;
        int ydpi = 0;
        // A TIFF compression code, 0 for the encoder's own choice.
        int encode_option = 0;
        int background = -1;
        int grey = 0;
        std::string path;
    };

    COptionsDialog(const SValues& values, QWidget* parent = nullptr);
    const SValues& Values() const { return m_values; }

private:
    bool Accepted() override;

    SValues m_values;
    std::vector<QAbstractButton*> m_encode_radios;
    CImagePicker* m_picker;
};
