#pragma once
// Combine and FFT: dialogs that choose among the open documents, listed by title.
#include <QString>
#include <array>
#include <vector>

#include "dialogs/parameter_dialog.h"
#include "document/channel_commands.h"

class QCheckBox;
class QComboBox;

struct SDocumentEntry {
    QString title;
    CPictureDocument* doc;
};

class CCombineDialog : public CParameterDialog {
    Q_OBJECT
public:
    CCombineDialog(std::vector<SDocumentEntry> documents, QWidget* parent = nullptr);
    const SCombineChoice& Choice() const { return m_choice; }

private:
    bool Accepted() override;

    std::vector<SDocumentEntry> m_documents;
    // Colour sources 1-3, then the alpha source, whose list starts with "(None)".
    std::array<QComboBox*, 4> m_sources{};
    std::array<QComboBox*, 4> m_channels{};
    QComboBox* m_space;
    SCombineChoice m_choice;
};

class CFftDialog : public CParameterDialog {
    Q_OBJECT
public:
    CFftDialog(std::vector<SDocumentEntry> documents, QWidget* parent = nullptr);
    const SFftChoice& Choice() const { return m_choice; }

private:
    // Without a real or an imaginary source there is nothing to transform: the dialog stays open.
    bool Accepted() override;

    std::vector<SDocumentEntry> m_documents;
    QComboBox* m_real;
    QComboBox* m_imaginary;
    int m_inverse = 0;
    int m_force = 1;
    int m_magnitude = 0;
    SFftChoice m_choice;
};
