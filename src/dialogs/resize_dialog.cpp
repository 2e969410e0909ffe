#include "dialogs/resize_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <cmath>

#include "catalogue/tools.h"
#include "kit/picture.h"

CResizeDialog::CResizeDialog(const CPresets& presets, QWidget* parent)
    : CToolDialog("Resize Image", parent),
      m_tool(CatalogueTool("resize")),
      m_ratio(static_cast<float>(presets.Picture().GetWidth()) / static_cast<float>(presets.Picture().GetHeight())),
      m_width(presets.Integer(CatalogueParam(m_tool, "width"))),
      m_height(presets.Integer(CatalogueParam(m_tool, "height"))),
      m_keep(presets.Flag(CatalogueParam(m_tool, "keep-aspect")) ? 1 : 0),
      m_scale_image(presets.Settings().m_resize_scale ? 1 : 0),
      m_scale(static_cast<float>(presets.Real(CatalogueParam(m_tool, "scale")))),
      m_method_index(ChoiceIndex(CatalogueParam(m_tool, "method"), presets.Integer(CatalogueParam(m_tool, "method")))) {
    const SRange width = IntegerRange(CatalogueParam(m_tool, "width"));
    const SRange height = IntegerRange(CatalogueParam(m_tool, "height"));
    m_width_edit = AddSpinEdit(QStringLiteral("Width"), 1042, width);
    m_height_edit = AddSpinEdit(QStringLiteral("Height"), 1041, height);
    m_keep_box = AddCheck(QStringLiteral("Keep Width and Height Propotion"), 1044);
    QCheckBox* scaleBox = AddCheck(QStringLiteral("Scale Image"), 1043);
    QLineEdit* scaleEdit = AddEdit(QStringLiteral("Scale By"), 1000);
    Exchange().Integer(m_width_edit, m_width, width);
    Exchange().Integer(m_height_edit, m_height, height);
    Exchange().Check(m_keep_box, m_keep);
    Exchange().Check(scaleBox, m_scale_image);
    Exchange().Number(scaleEdit, m_scale, RealRange(CatalogueParam(m_tool, "scale")));
    Exchange().Radio(AddRadios({}, 1003, {"Nearest Pixel", "Bilinear", "Bicubic"}), m_method_index);
    connect(m_width_edit, &QLineEdit::textEdited, this, &CResizeDialog::WidthEdited);
    connect(m_height_edit, &QLineEdit::textEdited, this, &CResizeDialog::HeightEdited);
    Finish();
}

void CResizeDialog::WidthEdited(const QString& text) {
    bool ok = false;
    const int width = text.trimmed().toInt(&ok);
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
    if (m_scale_image) return {&m_tool, {{"scale", double{m_scale}}, {"method", methodValue}}};
    return {&m_tool, {{"width", long{m_width}}, {"height", long{m_height}}, {"method", methodValue}}};
}

void CResizeDialog::reject() {
    // Cancel remembers what the fields show, where it fits.
    Exchange().ReadWhatFits();
    CToolDialog::reject();
}

void CResizeDialog::RememberValues(CSettings& settings) const {
    settings.m_resize_factor = m_scale;
    settings.m_resize_scale = m_scale_image != 0;
    settings.m_resize_keep = m_keep != 0;
}
