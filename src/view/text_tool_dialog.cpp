/*
 * Lets the user edit a text stamp: the constructor copies text, font and colour from the given
 * stamp into the edit field and two members, Change Font hands those members to the font dialog,
 * and Stamp puts the three together again. The stamp passed in is not written to, so the caller
 * has to fetch the result through Stamp once the dialog is accepted.
 */
#include "view/text_tool_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/font_dialog.h"
#include "platform/image_button.h"

namespace {
constexpr const char* kCaption = "Text";
constexpr const char* kPrompt = "Enter text, hit apply then select a point in the image.";
constexpr const char* kApplyText = "Apply";
constexpr const char* kCancelText = "Cancel";
constexpr const char* kChangeFontText = "Change Font";
// The edit is as wide as about this many average characters.
constexpr int kEditCharacters = 40;
}  // namespace

CTextToolDialog::CTextToolDialog(const CTextStamp& stamp, QWidget* parent)
    : QDialog(parent),
      m_edit(new QLineEdit(QString::fromStdString(stamp.text), this)),
      m_font(stamp.font),
      m_colour(stamp.colour) {
    setWindowTitle(kCaption);
    m_edit->setObjectName(QStringLiteral("edit1000"));
    m_edit->setMinimumWidth(fontMetrics().averageCharWidth() * kEditCharacters);

    auto* apply = new CImageButton(ButtonIcon::Ok, kApplyText, this);
    auto* cancel = new CImageButton(ButtonIcon::Cancel, kCancelText, this);
    auto* changeFont = new CImageButton(ButtonIcon::Font, kChangeFontText, this);
    apply->setObjectName(QStringLiteral("apply"));
    changeFont->setObjectName(QStringLiteral("changeFont"));
    // Enter in the text field presses Apply.
    apply->setDefault(true);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(changeFont, &QPushButton::clicked, this, &CTextToolDialog::ChangeFont);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(changeFont);
    buttons->addStretch(1);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_edit);
    layout->addWidget(new QLabel(kPrompt, this));
    layout->addLayout(buttons);
    // Holds the dialog at its layout's size hint, so it cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The text leaves as UTF-8, matching the fromStdString in the constructor.
CTextStamp CTextToolDialog::Stamp() const { return CTextStamp{m_edit->text().toStdString(), m_font, m_colour}; }

void CTextToolDialog::ChangeFont() { RunFontDialog(this, m_font, m_colour); }
