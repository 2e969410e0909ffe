#pragma once
// Controls the effect dialogs make the same way.
#include <QString>

class QCheckBox;
class QLabel;
class QWidget;

// A check box with its caption left of the box, as the templates have them.
QCheckBox* LeftTextCheckBox(const QString& text, QWidget* parent);
QLabel* Label(const QString& text, QWidget* parent);

// The titles of the image pickers' open dialogs: the picture frame and the texture share the mask's.
inline constexpr const char* kOpenBackgroundImageTitle = "Open background image";
inline constexpr const char* kOpenMaskImageTitle = "Open mask image";
inline constexpr const char* kOpenFrameImageTitle = "Open frame image";
inline constexpr const char* kOpenTextureImageTitle = "Open texture image";
