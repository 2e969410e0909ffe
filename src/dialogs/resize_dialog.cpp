/*
 * Asks for a new picture size, either as width and height or as a scale, together with a
 * resampling method. The constructor takes the starting values from the presets and binds each
 * field to a member through Exchange(). While the proportion box is checked, typing in one size
 * field rewrites the other. Request turns the members into the tool's arguments, and
 * RememberValues stores the choices that outlast the picture.
 */
#include "dialogs/resize_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <cmath>

#include "catalogue/tools.h"
#include "kit/picture.h"

// The ratio is taken once from the picture and not from the fields, so repeated edits do not make
// it drift. Several initialisers use m_tool, which must therefore be declared ahead of those
// members in the class.
CResizeDialog::CResizeDialog(const CPresets& presets, QWidget* parent)
    : CToolDialog("Resize Image", parent),
      m_tool(CatalogueTool("resize")),
      m_picture(presets.Picture()),
      m_ratio(static_cast<float>(presets.Picture().GetWidth()) / static_cast<float>(presets.Picture().GetHeight())),
      m_width(presets.Integer(CatalogueParam(m_tool, "width"))),
      m_height(presets.Integer(CatalogueParam(m_tool, "height"))),
      m_keep(presets.Flag(CatalogueParam(m_tool, "keep-aspect")) ? 1 : 0),
      m_scale_image(IsPreferred(CatalogueParam(m_tool, "scale"), presets.Settings(), presets.Picture()) ? 1 : 0),
      m_scale(static_cast<float>(presets.Real(CatalogueParam(m_tool, "scale")))),
      m_method_index(ChoiceIndex(CatalogueParam(m_tool, "method"), presets.Integer(CatalogueParam(m_tool, "method")))) {
    const SParam& width = CatalogueParam(m_tool, "width");
    const SParam& height = CatalogueParam(m_tool, "height");
    const SParam& scale = CatalogueParam(m_tool, "scale");
    m_width_edit = AddSpinEdit(QStringLiteral("Width"), width);
    m_height_edit = AddSpinEdit(QStringLiteral("Height"), height);
    m_keep_box = AddCheck(QStringLiteral("Keep Width and Height Proportion"), QStringLiteral("keep-aspect"));
    // Whether the scale is used rather than the width and height.
    QCheckBox* scaleBox = AddCheck(QStringLiteral("Scale Image"), QString::fromStdString(scale.name) + "-use");
    QLineEdit* scaleEdit = AddEdit(QStringLiteral("Scale By"), scale);
    Exchange().Integer(m_width_edit, m_width, IntegerRange(width));
    Exchange().Integer(m_height_edit, m_height, IntegerRange(height));
    Exchange().Check(m_keep_box, m_keep);
    Exchange().Check(scaleBox, m_scale_image);
    Exchange().Number(scaleEdit, m_scale, RealRange(scale));
    // The texts must follow the order of the catalogue's method choices, because Request uses the
    // button's index to look up the choice.
    Exchange().Radio(AddRadios({}, CatalogueParam(m_tool, "method"), {"Nearest Pixel", "Bilinear", "Bicubic"}),
                     m_method_index);
    // textEdited is sent for the user's typing but not for setText, so the two handlers do not set
    // each other off.
    connect(m_width_edit, &QLineEdit::textEdited, this, &CResizeDialog::WidthEdited);
    connect(m_height_edit, &QLineEdit::textEdited, this, &CResizeDialog::HeightEdited);
    Finish();
}

void CResizeDialog::WidthEdited(const QString& text) {
    bool ok = false;
    const int width = text.trimmed().toInt(&ok);
    // The result is cut to a whole number, not rounded. For a 600 by 400 picture the ratio is 1.5,
    // so a width of 100 gives a height of 66, and typing 66 as the height gives a width of 99.
    // Text that is not a whole number leaves the other field alone.
    if (ok && m_keep_box->isChecked())
        m_height_edit->setText(QString::number(std::trunc(static_cast<float>(width) / m_ratio), 'f', 0));
}

void CResizeDialog::HeightEdited(const QString& text) {
    bool ok = false;
    const int height = text.trimmed().toInt(&ok);
    if (ok && m_keep_box->isChecked())
        m_width_edit->setText(QString::number(std::trunc(static_cast<float>(height) * m_ratio), 'f', 0));
}

SToolRequest CResizeDialog::Request() const {
    const SParam& method = CatalogueParam(m_tool, "method");
    const long methodValue =
        m_method_index >= 0 ? method.choices[size_t(m_method_index)].value : method.choices[0].value;
    // The scale and the size exclude each other, so just the one in use is passed on.
    if (m_scale_image) return {&m_tool, {{"scale", double{m_scale}}, {"method", methodValue}}};
    return {&m_tool, {{"width", long{m_width}}, {"height", long{m_height}}, {"method", methodValue}}};
}

void CResizeDialog::reject() {
    // Cancel remembers what the fields show, where it fits.
    Exchange().ReadWhatFits();
    CToolDialog::reject();
}

void CResizeDialog::RememberValues(CSettings& settings) const {
    // The width and height are the picture's, which no setting keeps.
    const std::map<std::string, ParamValue> kept{{"scale", double{m_scale}}, {"keep-aspect", m_keep != 0}};
    StoreToolValues(m_tool, CArguments(m_tool.params, kept, settings, m_picture), settings);
    // Whether the scale is used is not one of the tool's values, so it is stored apart from them;
    // the constructor reads it back with IsPreferred.
    CatalogueParam(m_tool, "scale").preferred.store(settings, m_scale_image != 0);
}
