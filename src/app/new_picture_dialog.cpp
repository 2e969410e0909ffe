/*
 * Shows a form with two pixel spin boxes and a colour button, filled from one SNewPicture and read
 * back into another. SuggestedNewPicture supplies starting values, the constructor puts them into
 * the controls, and Choice reads whatever the controls hold when it is called. Choice doesn't know
 * whether OK or Cancel was pressed, so the caller checks the dialog's result first.
 */
#include "app/new_picture_dialog.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QImage>
#include <QSpinBox>

#include "platform/colour_button.h"

namespace {
constexpr const char* kCaption = "New Picture";

QSpinBox* SideBox(uint32_t value, const char* name, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    // The range must come before the value: a new spin box stops at 99, so setting 800 first would
    // leave 99. A suggested side above kMaxDimension is clamped to it here.
    box->setRange(1, static_cast<int>(kMaxDimension));
    box->setSuffix(QStringLiteral(" px"));
    box->setValue(static_cast<int>(value));
    return box;
}

}  // namespace

CNewPictureDialog::CNewPictureDialog(const SNewPicture& initial, QWidget* parent)
    : QDialog(parent),
      m_width(SideBox(initial.width, "width", this)),
      m_height(SideBox(initial.height, "height", this)),
      m_background(new CColorButton(this)) {
    setWindowTitle(QLatin1String(kCaption));
    m_background->setObjectName(QStringLiteral("background"));
    m_background->SetColour(initial.background);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("&Width:"), m_width);
    form->addRow(QStringLiteral("&Height:"), m_height);
    form->addRow(QStringLiteral("&Background:"), m_background);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    m_width->setFocus();
    m_width->selectAll();
}

SNewPicture CNewPictureDialog::Choice() const {
    // The casts can't wrap, as both boxes hold at least 1.
    return {static_cast<uint32_t>(m_width->value()), static_cast<uint32_t>(m_height->value()), m_background->Colour()};
}

SNewPicture SuggestedNewPicture() {
    SNewPicture suggested;
    if (const QClipboard* clipboard = QGuiApplication::clipboard()) {
        const QImage image = clipboard->image();
        // A clipboard without an image gives a null one, and the defaults stay.
        if (!image.isNull()) {
            suggested.width = static_cast<uint32_t>(image.width());
            suggested.height = static_cast<uint32_t>(image.height());
        }
    }
    return suggested;
}
