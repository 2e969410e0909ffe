#include "platform/image_file_dialog.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

#include "catalogue/save_options.h"
#include "document/naming.h"
#include "kit/picture.h"
#include "platform/picture_thumbnail.h"
#include "platform/spin_edit.h"

namespace {

// How much of an edit's text is read as its number.
constexpr int kNumberCharacters = 7;

// The number a text box holds: its first characters read as a decimal number, 0 when they are none.
int LeadingNumber(const QString& text) {
    const std::string head = text.left(kNumberCharacters).toStdString();
    return static_cast<int>(std::strtol(head.c_str(), nullptr, 10));
}

QString QtFilter(const SFileFilter& filter) {
    return QStringLiteral("%1 (%2)").arg(QString::fromStdString(filter.name),
                                         QString::fromStdString(filter.patterns).replace(';', ' '));
}

}  // namespace

CFileDialogBase::CFileDialogBase(QWidget* parent, bool open) : QFileDialog(parent) {
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
}

void CFileDialogBase::ShowChoices(const std::string& title, const std::vector<SFileFilter>& filters, int filterIndex,
                                  const std::string& defaultExtension, const std::string& folder,
                                  const std::string& fileName) {
    setWindowTitle(QString::fromStdString(title));
    QStringList qtFilters;
    for (const SFileFilter& filter : filters) qtFilters << QtFilter(filter);
    setNameFilters(qtFilters);
    if (filterIndex >= 1 && filterIndex <= qtFilters.size()) selectNameFilter(qtFilters[filterIndex - 1]);
    // An open dialog takes a name without an extension as it stands: such a file is read by its bytes.
    if (acceptMode() == QFileDialog::AcceptSave) setDefaultSuffix(QString::fromStdString(defaultExtension));
    // Every dialog names its folder: left to itself, it would open wherever any file dialog was last.
    if (!folder.empty()) setDirectory(QString::fromStdString(folder));
    if (!fileName.empty()) selectFile(QString::fromStdString(fileName));
}

namespace {

// The size the user last gave a picture file dialog, kept for the next one.
QSize& RememberedSize() {
    static QSize size;
    return size;
}

// Room for the file list with its columns whole, and the preview and the options side by side below it.
constexpr int kDialogCharacters = 110;
constexpr int kDialogLines = 32;
constexpr double kLargestScreenShare = 0.9;

}  // namespace

void CFileDialogBase::ApplyRememberedSize() {
    QSize size = RememberedSize();
    if (!size.isValid())
        size = QSize(fontMetrics().averageCharWidth() * kDialogCharacters, fontMetrics().lineSpacing() * kDialogLines);
    if (const QScreen* shown = screen()) size = size.boundedTo(shown->availableSize() * kLargestScreenShare);
    resize(size.expandedTo(minimumSizeHint()));
}

bool CFileDialogBase::Run(std::string& fileName, int& filterIndex) {
    ApplyRememberedSize();
    const int result = exec();
    RememberedSize() = size();
    if (result != QDialog::Accepted) return false;
    const QString chosen = ChosenFile();
    if (chosen.isEmpty()) return false;
    fileName = chosen.toStdString();
    filterIndex = static_cast<int>(nameFilters().indexOf(selectedNameFilter())) + 1;
    return true;
}

void CFileDialogBase::AddExtraControls(QWidget* controls) {
    // The dialog's own widgets sit in one grid; a row below them holds the extra controls.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(controls, grid->rowCount(), 0, 1, grid->columnCount());
    else layout()->addWidget(controls);
}

QString CFileDialogBase::NameBoxText() const {
    const auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return box ? box->text() : QString();
}

void CFileDialogBase::SetNameBoxText(const QString& text) {
    if (auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) box->setText(text);
}

CPictureFileDialog::CPictureFileDialog(const SFileDialogState& state, QWidget* parent)
    : CFileDialogBase(parent, state.m_open), m_state(state) {
    ShowChoices(m_state);

    auto* controls = new QWidget;
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    if (!m_state.m_thumbnail) row->addWidget(MakePreview(), 0, Qt::AlignTop);
    if (!m_state.m_open) row->addWidget(m_state.m_thumbnail ? MakeThumbnailOptions() : MakeJpegOptions());
    row->addStretch();
    AddExtraControls(controls);

    // The preview follows the name box, which a click in the list fills in as well as typing does.
    if (!m_state.m_thumbnail) {
        ShowPreview(NameBoxText());
        if (auto* nameBox = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            connect(nameBox, &QLineEdit::textChanged, this, &CPictureFileDialog::ShowPreview);
    }
    // The dialog's own handling of a new type (it swaps the name's last extension) comes first; the
    // name box then takes the editor's rule. Choices made before this point do not rename, and an
    // open dialog never does: the type only filters the list there.
    if (auto* typeList = findChild<QComboBox*>(QStringLiteral("fileTypeCombo")); typeList && !m_state.m_open)
        connect(typeList, &QComboBox::activated, this, &CPictureFileDialog::OnTypeChange);
}

bool CPictureFileDialog::Run() {
    const bool confirmed = CFileDialogBase::Run(m_state.m_file_name, m_state.m_filter_index);
    // Sizes that fit are remembered however the dialog ended.
    m_sizes.ReadWhatFits();
    return confirmed;
}

void CPictureFileDialog::accept() {
    const QString selected = selectedFiles().value(0);
    // A folder is opened, as the dialog always does; a file waits for sizes that fit.
    if (!selected.isEmpty() && !QFileInfo(selected).isDir() && !m_sizes.Read()) return;
    QFileDialog::accept();
}

QWidget* CPictureFileDialog::MakePreview() {
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(QStringLiteral("Image Preview:")));
    m_preview = new QLabel;
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_preview->setAlignment(Qt::AlignCenter);
    const int frame = 2 * m_preview->frameWidth();
    m_preview->setFixedSize(kThumbnailSide + frame, kThumbnailSide + frame);
    column->addWidget(m_preview);
    return panel;
}

CSpinEdit* CPictureFileDialog::SpinEdit(const char* name, SRange arrows) {
    auto* edit = new CSpinEdit;
    edit->setObjectName(QLatin1String(name));
    edit->SetSpinRange(arrows);
    const int digits = static_cast<int>(QString::number(arrows.maximum).size()) + 2;
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) +
                          edit->QAbstractSpinBox::sizeHint().width());
    return edit;
}

// What is typed stays as typed: the dialog hands back the number the text starts with.
QWidget* CPictureFileDialog::NumberEdit(const char* name, int& value, SRange arrows) {
    CSpinEdit* edit = SpinEdit(name, arrows);
    edit->Edit()->setText(QString::number(value));
    connect(edit->Edit(), &QLineEdit::textChanged, this,
            [&value](const QString& text) { value = LeadingNumber(text); });
    return edit;
}

QWidget* CPictureFileDialog::SizeEdit(const char* name, int& value) {
    CSpinEdit* edit = SpinEdit(name, m_state.m_thumb_arrows);
    m_sizes.Integer(edit->Edit(), value, m_state.m_thumb_range);
    return edit;
}

QWidget* CPictureFileDialog::CheckBox(const QString& text, const char* name, int& value) {
    auto* box = new QCheckBox(text);
    box->setObjectName(QLatin1String(name));
    box->setChecked(value != 0);
    connect(box, &QCheckBox::toggled, this, [&value](bool checked) { value = checked ? 1 : 0; });
    return box;
}

QWidget* CPictureFileDialog::MakeJpegOptions() {
    auto* group = new QGroupBox(QStringLiteral("JPEG Options"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("JPEG Quality (1-100)")), 0, 0);
    grid->addWidget(NumberEdit("quality", m_state.m_quality, kJpegQualityRange), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Higher number, better quality, larger file size")), 0, 2, 1, 2);
    grid->addWidget(CheckBox(QStringLiteral("OR Set max image size"), "maxOn", m_state.m_max_on), 1, 0);
    grid->addWidget(NumberEdit("maxKb", m_state.m_max_kb, kSaveKbRange), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("KB")), 1, 2);
    grid->setColumnStretch(3, 1);
    return group;
}

QWidget* CPictureFileDialog::MakeThumbnailOptions() {
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("JPEG Quality (1-100)")), 0, 0);
    grid->addWidget(NumberEdit("quality", m_state.m_quality, kJpegQualityRange), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Higher number, better quality, larger file size")), 0, 2, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Thumbnail")), 1, 0);
    auto* size = new QHBoxLayout;
    size->addWidget(new QLabel(QStringLiteral("Width")));
    size->addWidget(SizeEdit("thumbWidth", m_state.m_thumb_width));
    size->addSpacing(12);
    size->addWidget(new QLabel(QStringLiteral("Height")));
    size->addWidget(SizeEdit("thumbHeight", m_state.m_thumb_height));
    size->addSpacing(12);
    size->addWidget(CheckBox(QStringLiteral("Maintain aspect ratio of image"), "thumbAspect", m_state.m_thumb_aspect));
    size->addStretch();
    grid->addLayout(size, 1, 1, 1, 5);
    m_sizes.Write();
    return panel;
}

void CPictureFileDialog::ShowPreview(const QString& name) {
    if (name.isEmpty()) return;
    m_preview->setPixmap(PictureThumbnail(directory().absoluteFilePath(name).toStdString(),
                                          m_preview->palette().color(QPalette::Window)));
}

void CPictureFileDialog::OnTypeChange(int typeIndex) {
    if (typeIndex < 0 || size_t(typeIndex) >= m_state.m_filters.size()) return;
    const int format = m_state.m_filters[size_t(typeIndex)].format;
    SetNameBoxText(QString::fromStdString(FileNameForType(NameBoxText().toStdString(), format)));
}

CIconFileDialog::CIconFileDialog(const SIconDialogState& state, QWidget* parent)
    : CFileDialogBase(parent, false), m_state(state) {
    ShowChoices(m_state);
    auto* controls = new QWidget;
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Icon Size")));
    for (int index = 0; index < static_cast<int>(m_state.m_icon_sides.size()); ++index) {
        const int side = m_state.m_icon_sides[size_t(index)];
        auto* button = new QRadioButton(QStringLiteral("%1x%1").arg(side));
        button->setObjectName(QStringLiteral("iconSize%1").arg(side));
        button->setChecked(index == m_state.m_icon_index);
        connect(button, &QRadioButton::clicked, this, [this, index] { m_state.m_icon_index = index; });
        row->addWidget(button);
    }
    row->addStretch();
    AddExtraControls(controls);
}

QString CFileDialogBase::ChosenFile() const { return selectedFiles().value(0); }

void CIconFileDialog::accept() {
    const QString selected = selectedFiles().value(0);
    // A folder is opened, as the dialog always does.
    if (selected.isEmpty() || QFileInfo(selected).isDir()) return QFileDialog::accept();
    const QString icon = QString::fromStdString(WithIconExtension(selected.toStdString()));
    if (QFileInfo::exists(icon) &&
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(icon),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    m_chosen = icon;
    done(QDialog::Accepted);
}

QString CIconFileDialog::ChosenFile() const { return m_chosen; }

bool CIconFileDialog::Run() { return CFileDialogBase::Run(m_state.m_file_name, m_state.m_filter_index); }
