#include "dialogs/options_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "kit/codecs/codec.h"
#include "platform/dialog_units.h"
#include "platform/image_picker.h"

namespace {

// The encode radios from 1003 down the dialog, with the TIFF compression each stands for (none: the
// encoders' own choice); two are not offered.
struct SEncodeChoice {
    const char* text;
    const char* compression;
    bool offered;
};
// LZW is never offered, and a picture that has it opens on the default choice.
constexpr const char* kLzw = "lzw";
constexpr SEncodeChoice kEncodeChoices[] = {
    {"Default - TIF : auto, GIF : RLE", nullptr, true},
    {"none", "none", true},
    {"TIF : RLE, GIF : LZW", "rle", false},
    {"TIF : Fax4", "g4", true},
    {"TIF : Packbits", "packbits", true},
    {"TIF : Jpeg", "jpeg", true},
    {"TIF : LZW", kLzw, false},
};
constexpr int kFirstEncodeId = 1003;

// The codec option a choice stands for.
int EncodeOption(const SEncodeChoice& choice) {
    if (!choice.compression) return 0;
    const SCompression* compression = FindCompression(TiffCodec(), choice.compression);
    return compression ? static_cast<int>(compression->code) : 0;
}

constexpr int kDialogWidth = 193, kDialogHeight = 238;
constexpr int kThumbnailWidth = 37, kThumbnailHeight = 34;

}  // namespace

COptionsDialog::COptionsDialog(const SValues& values, QWidget* parent)
    : CParameterDialog("Options", parent),
      m_values(values),
      m_picker(new CImagePicker(QStringLiteral("Open background image"), this)) {
    // The encoders take at most 100, as the save dialog says.
    Exchange().Integer(AddEdit(RangeLabel(QStringLiteral("JPEG quality"), kJpegQualityRange), 1000), m_values.quality,
                       kJpegQualityRange);
    Exchange().Integer(AddEdit(QStringLiteral("X resolution [DPI]"), 1001), m_values.xdpi, kResolutionRange);
    Exchange().Integer(AddEdit(QStringLiteral("Y resolution [DPI]"), 1002), m_values.ydpi, kResolutionRange);

    std::vector<QString> encodeTexts;
    for (const SEncodeChoice& choice : kEncodeChoices) encodeTexts.push_back(QString::fromLatin1(choice.text));
    m_encode_radios = AddRadios(QStringLiteral("TIFF / GIF Encode Option"), kFirstEncodeId, encodeTexts);
    // The value's own button, the default one for any other value.
    size_t ticked = 0;
    for (size_t i = 0; i < std::size(kEncodeChoices); ++i) {
        m_encode_radios[i]->setEnabled(kEncodeChoices[i].offered);
        if (EncodeOption(kEncodeChoices[i]) == m_values.encode_option && kEncodeChoices[i].compression != kLzw)
            ticked = i;
    }
    m_encode_radios[ticked]->setChecked(true);

    const std::vector<QAbstractButton*> background = AddRadios(
        {}, 1064, {QStringLiteral("Use default"), QStringLiteral("No background"), QStringLiteral("Background Image")});
    Exchange().Radio(background, m_values.background);
    const CDialogUnits units(*this);
    QPushButton* thumbnail = m_picker->ThumbnailButton();
    thumbnail->setObjectName(QStringLiteral("button1036"));
    thumbnail->setFixedSize(units.ToPixels(kThumbnailWidth, kThumbnailHeight));
    m_picker->SelectButton()->setObjectName(QStringLiteral("button1032"));
    m_picker->SelectButton()->setText(QStringLiteral("Select"));
    auto* pickerRow = new QHBoxLayout;
    pickerRow->addWidget(thumbnail);
    pickerRow->addWidget(m_picker->SelectButton());
    pickerRow->addStretch(1);
    Body()->addLayout(pickerRow);
    QCheckBox* grey = AddCheck(QStringLiteral("Make background image greyscale"), 1067);
    grey->setLayoutDirection(Qt::RightToLeft);
    Exchange().Check(grey, m_values.grey);
    m_picker->SetPath(m_values.path);
    Finish();
    // At least the template's size, larger where the texts need it, and the user may widen it.
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    const QSize templateSize = units.ToPixels(kDialogWidth, kDialogHeight);
    setMinimumSize(minimumSizeHint().expandedTo(templateSize));
    resize(sizeHint().expandedTo(templateSize));
}

bool COptionsDialog::Accepted() {
    for (size_t i = 0; i < m_encode_radios.size(); ++i)
        if (m_encode_radios[i]->isChecked()) m_values.encode_option = EncodeOption(kEncodeChoices[i]);
    m_values.path = m_picker->Path();
    return true;
}
