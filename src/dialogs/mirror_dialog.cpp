/*
 * Offers the two directions of mirroring as separate check boxes, held under the names
 * "horizontal" and "vertical"; nothing here ties one to the other, so both, one or neither can be
 * ticked when the dialog hands them to Finish.
 */
#include "dialogs/mirror_dialog.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "catalogue/command_list.h"

namespace {
constexpr const char* kCaption = "Mirror Image";
constexpr const char* kHorizontalText = "Copy image horizontally";
constexpr const char* kVerticalText = "Copy image vertically";
}  // namespace

CMirrorDialog::CMirrorDialog(CPictureDocument& doc, QWidget* parent) : CEffectDialog(doc, ID_MIRROR_IMAGE, parent) {
    setWindowTitle(kCaption);
    QCheckBox* horizontal = FlagField("horizontal", kHorizontalText);
    QCheckBox* vertical = FlagField("vertical", kVerticalText);
    auto* fields = new QVBoxLayout;
    fields->addWidget(horizontal, 0, kAlignLeft);
    fields->addWidget(vertical, 0, kAlignLeft);
    Finish(fields, 186, 95, {horizontal, vertical});
}
