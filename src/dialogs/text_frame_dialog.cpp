/*
 * Builds the form for the text frame: the text, nine radio buttons for its place, two distances
 * and a font button. The base class makes the fields by parameter name. The radio buttons get a
 * grid of their own inside the main one, and the tab order is put together last, for Finish.
 */
#include "dialogs/text_frame_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "catalogue/command_list.h"
#include "dialogs/dialog_controls.h"
#include "platform/image_button.h"
#include "platform/spin_edit.h"

namespace {
constexpr const char* kCaption = "Text";
constexpr const char* kOkText = "OK";
constexpr const char* kFontText = "Font";
constexpr const char* kTextLabel = "Text:";
constexpr const char* kPositionLabel = "Text position:";
// Each of the nine places by its row (top, middle, bottom) and column (left, centre, right).
const std::vector<const char*> kPositionButtonTexts = {"TL", "TC", "TR", "ML", "MC", "MR", "BL", "BC", "BR"};
constexpr const char* kHorizontalEdgeText = "Distance from horizontal edge";
constexpr const char* kVerticalEdgeText = "Distance from vertical edge";
constexpr int kDistanceWidth = 50;
}  // namespace

CTextFrameDialog::CTextFrameDialog(CPictureDocument& doc, QWidget* parent) : CEffectDialog(doc, ID_TEXT_FRAME, parent) {
    setWindowTitle(kCaption);
    ApplyButton()->setText(kOkText);
    QLineEdit* text = TextField("text");
    const std::vector<QRadioButton*> positions = RadioField("position", kPositionButtonTexts);
    CSpinEdit* horizontal = NumberField("horz");
    CSpinEdit* vertical = NumberField("vert");
    // One button stands for six parameters, the whole look of the text.
    CImageButton* font = FontField(kFontText, {"font", "height", "weight", "italic", "underline", "colour"});
    for (CSpinEdit* distance : {horizontal, vertical}) distance->setFixedWidth(Units(kDistanceWidth));

    auto* places = new QGridLayout;
    // The button's index gives its cell, so the texts must stay in row order: index 5, "MR", goes
    // to row 5 / 3 = 1 and column 5 % 3 = 2.
    for (size_t position = 0; position < positions.size(); ++position)
        places->addWidget(positions[position], int(position / 3), int(position % 3));
    auto* grid = new QGridLayout;
    grid->addWidget(FieldLabel(kTextLabel, text), 0, 0, 1, 2);
    grid->addWidget(text, 1, 0, 1, 2);
    grid->addWidget(Label(kPositionLabel, this), 2, 0, Qt::AlignTop);
    grid->addLayout(places, 2, 1);
    AddRow(grid, FieldLabel(kHorizontalEdgeText, horizontal), horizontal);
    AddRow(grid, FieldLabel(kVerticalEdgeText, vertical), vertical);
    grid->addWidget(font, grid->rowCount(), 0, kAlignLeft);
    std::vector<QWidget*> tabOrder{text};
    // The radio buttons go in between the text and the distances, so the Tab key follows the form
    // from top to bottom.
    tabOrder.insert(tabOrder.end(), positions.begin(), positions.end());
    tabOrder.insert(tabOrder.end(), {horizontal, vertical, font});
    Finish(grid, 194, 193, tabOrder);
}
