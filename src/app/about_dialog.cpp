/*
 * Builds the whole About box in its constructor from fixed texts and the program icon. OK closes
 * it through QDialog::accept, and the widgets and layouts end up owned by the dialog, which frees
 * them.
 */
#include "app/about_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/resource_pictures.h"
#include "platform/image_button.h"

namespace {
constexpr const char* kAboutTitle = "About Kestrix";
// Adjacent literals are joined at compile time, so KESTRIX_VERSION must be a macro that expands to
// a string literal.
constexpr const char* kVersionText = "Kestrix Version " KESTRIX_VERSION;
constexpr const char* kMakerText =
    "A picture editor for decorating pictures with frames, shadows, masks, textures and captions.\n"
    "Made by the Kestrix team.";
constexpr const char* kKitCredit = "Pictures are read and written by the program's own imaging kit.";
constexpr int kIconSize = 64;
}  // namespace

CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(kAboutTitle);
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(kIconSize));
    icon->setAlignment(Qt::AlignTop);

    auto* group = new QGroupBox(this);
    auto* groupLayout = new QVBoxLayout(group);
    auto* version = new QLabel(kVersionText, group);
    // Starting from the label's own font keeps its family and size; only the weight changes.
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);
    groupLayout->addWidget(version);
    groupLayout->addWidget(new QLabel(kMakerText, group));

    auto* ok = new CImageButton(ButtonIcon::Ok, QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(group);
    text->addWidget(new QLabel(kKitCredit, this));
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ok, 0, Qt::AlignRight);
    // The box takes its size from its contents and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
