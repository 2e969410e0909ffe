/*
 * Holds two dialogs that gather open documents as input: one picks a source and channel for each
 * part of a combined picture, the other a real and an imaginary part for an FFT. Both fill combo
 * boxes from a list of documents, keep that list, and on acceptance turn the chosen entries back
 * into document pointers in m_choice. The documents must outlive the dialog, as only their
 * pointers are kept.
 */
#include "dialogs/channel_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dialogs/picture_dialogs.h"

namespace {

constexpr const char* kNone = "(None)";
const std::vector<const char*> kChannelNames = {"gray", "red", "green", "blue"};

// The documents by title, item data their place in the list (-1 for "(None)").
QComboBox* DocumentCombo(QWidget* parent, int id, const std::vector<SDocumentEntry>& documents, bool withNone) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("combo%1").arg(id));
    if (withNone) combo->addItem(QString::fromLatin1(kNone), -1);
    // The stored number is the place in documents, not the combo's row: with "(None)" on top, the
    // first document sits in row 1 but carries 0.
    for (size_t i = 0; i < documents.size(); ++i) combo->addItem(documents[i].title, static_cast<int>(i));
    combo->setCurrentIndex(0);
    return combo;
}

CPictureDocument* ChosenDocument(const QComboBox* combo, const std::vector<SDocumentEntry>& documents) {
    // "(None)" gives -1 and so nullptr. An empty combo has no current data, which converts to 0;
    // the size check turns that into nullptr as well.
    const int index = combo->currentData().toInt();
    return index >= 0 && index < static_cast<int>(documents.size()) ? documents[size_t(index)].doc : nullptr;
}

}  // namespace

CCombineDialog::CCombineDialog(std::vector<SDocumentEntry> documents, QWidget* parent)
    : CParameterDialog("Combine", parent), m_documents(std::move(documents)) {
    struct SSourceRow {
        const char* label;
        int sourceId;
        int channelId;
        int channel;
    };
    // One row per source: label, object name numbers of the two combos, and the channel selected
    // at the start.
    const SSourceRow rows[] = {
        {"Red / H /  Y /  X channel source:", 1010, 1014, CHANNEL_RED},
        {"Green / S / U /  I /  Y channel source:", 1011, 1018, CHANNEL_GREEN},
        {"Blue / L /  V / Q /  Z channel source:", 1012, 1019, CHANNEL_BLUE},
        {"Alpha channel source:", 1013, 1020, CHANNEL_GRAY},
    };
    auto* grid = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        const SSourceRow& row = rows[i];
        // Uses m_documents because the parameter has been moved from. Only the last row, alpha,
        // offers "(None)".
        m_sources[size_t(i)] = DocumentCombo(this, row.sourceId, m_documents, i == 3);
        auto* channel = new QComboBox(this);
        channel->setObjectName(QStringLiteral("combo%1").arg(row.channelId));
        for (const char* name : kChannelNames) channel->addItem(QString::fromLatin1(name));
        // The channel constant serves as a row number, so kChannelNames must stay in the order of
        // the CHANNEL_ values; Accepted reads the row back the same way.
        channel->setCurrentIndex(row.channel);
        m_channels[size_t(i)] = channel;
        grid->addWidget(new QLabel(QString::fromLatin1(row.label), this), i, 0);
        grid->addWidget(m_sources[size_t(i)], i, 1);
        grid->addWidget(channel, i, 2);
    }
    Body()->addLayout(grid);
    m_space = AddCombo(QStringLiteral("Color space:"), 1015, kColourSpaceNames);
    Finish();
}

bool CCombineDialog::Accepted() {
    // The first three rows are the colour channels in order; row 3 is the alpha source, whose
    // document is nullptr when "(None)" is chosen.
    for (size_t i = 0; i < 3; ++i)
        m_choice.colour[i] = {ChosenDocument(m_sources[i], m_documents), m_channels[i]->currentIndex()};
    m_choice.alpha = {ChosenDocument(m_sources[3], m_documents), m_channels[3]->currentIndex()};
    m_choice.colour_space = m_space->currentIndex();
    return true;
}

CFftDialog::CFftDialog(std::vector<SDocumentEntry> documents, QWidget* parent)
    : CParameterDialog("FFT", parent), m_documents(std::move(documents)) {
    auto* grid = new QGridLayout;
    // Either part may be left at "(None)", which is also the starting choice for both.
    m_real = DocumentCombo(this, 1015, m_documents, true);
    m_imaginary = DocumentCombo(this, 1016, m_documents, true);
    grid->addWidget(new QLabel(QStringLiteral("Real"), this), 0, 0);
    grid->addWidget(m_real, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Imaginary"), this), 1, 0);
    grid->addWidget(m_imaginary, 1, 1);
    Body()->addLayout(grid);
    Exchange().Check(AddCheck(QStringLiteral("Inverse"), 1002), m_inverse);
    Exchange().Check(AddCheck(QStringLiteral("Compute magnitude"), 1003), m_magnitude);
    Exchange().Check(AddCheck(QStringLiteral("Force FFT"), 1004), m_force);
    Finish();
}

// Reads the three flags from members, not from the check boxes, so the exchange must have updated
// them before this runs. A ticked "Inverse" gives direction -1, otherwise 1.
bool CFftDialog::Accepted() {
    m_choice.real = ChosenDocument(m_real, m_documents);
    m_choice.imaginary = ChosenDocument(m_imaginary, m_documents);
    m_choice.direction = m_inverse ? -1 : 1;
    m_choice.force = m_force != 0;
    m_choice.magnitude = m_magnitude != 0;
    // At least one part is required: with "(None)" in both combos the result is false, though
    // m_choice has been filled by then.
    return m_choice.real || m_choice.imaginary;
}
