#pragma once
// The parameter dialogs of the Image and Filters menus and of the alpha channel's Opacity. Each
// opens with the catalogue tool's defaults for the picture, checks its fields against the tool's
// ranges and hands back the tool with the values to run it with.
#include <QString>
#include <memory>

#include "dialogs/parameter_dialog.h"

class QComboBox;

// One decimal number (Rotate, Gamma).
class CNumberDialog : public CToolDialog {
    Q_OBJECT
public:
    CNumberDialog(const char* caption, const STool& tool, const char* param, const QString& label,
                  const CPresets& presets, QWidget* parent = nullptr);
    SToolRequest Request() const override;

private:
    const STool& m_tool;
    const SParam& m_param;
    double m_value;
};

// One whole number with spin arrows (Threshold, Opacity).
class CIntegerDialog : public CToolDialog {
    Q_OBJECT
public:
    CIntegerDialog(const char* caption, const STool& tool, const char* param, const QString& label,
                   const CPresets& presets, QWidget* parent = nullptr);
    SToolRequest Request() const override;

private:
    const STool& m_tool;
    const SParam& m_param;
    int m_value;
};

// One of a choice parameter's values by radio buttons, one per choice in the catalogue's order
// (Increase Bpp, Dither).
class CChoiceDialog : public CToolDialog {
    Q_OBJECT
public:
    CChoiceDialog(const char* caption, const STool& tool, const char* param, const std::vector<QString>& texts,
                  const CPresets& presets, QWidget* parent = nullptr);
    SToolRequest Request() const override;

private:
    const STool& m_tool;
    const SParam& m_param;
    long m_preset;
    int m_index;
};

class CDecreaseBppDialog : public CToolDialog {
    Q_OBJECT
public:
    explicit CDecreaseBppDialog(const CPresets& presets, QWidget* parent = nullptr);
    SToolRequest Request() const override;

private:
    const STool& m_tool;
    int m_bpp_index;
    int m_palette;  // 0 standard, 1 optimised
    int m_diffusion;
};

// HSL gives every colour one hue and saturation; RGB shifts the three channels.
class CColorizeDialog : public CToolDialog {
    Q_OBJECT
public:
    explicit CColorizeDialog(const CPresets& presets, QWidget* parent = nullptr);
    SToolRequest Request() const override;

private:
    const STool& m_colorize;
    const STool& m_shift;
    int m_mode;  // 0 HSL, 1 RGB
    int m_hue, m_saturation;
    int m_red, m_green, m_blue;
};

class CRepairDialog : public CToolDialog {
    Q_OBJECT
public:
    explicit CRepairDialog(const CPresets& presets, QWidget* parent = nullptr);
    SToolRequest Request() const override;

private:
    bool Accepted() override;

    const STool& m_tool;
    QComboBox* m_space_box;
    int m_space_index;
    double m_radius;
    int m_iterations;
};

// The colour spaces in the order of the kit's colour-space index.
inline const std::vector<const char*> kColourSpaceNames = {"RGB", "HSL", "YUV", "YIQ", "XYZ"};

// The dialog of a command that runs a catalogue tool, opened for the picture; none for other commands.
std::unique_ptr<CToolDialog> MakeToolDialog(int command, const CPresets& presets, QWidget* parent);
