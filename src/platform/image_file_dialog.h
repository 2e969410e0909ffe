#pragma once
// The picture file dialogs: the platform's file dialog (its own widgets, not the desktop's) with the
// editor's extra controls below the type list. Each works on a copy of the document layer's state and
// hands it back with the values its controls took as they changed, whether it ended with OK or Cancel.
#include <QFileDialog>
#include <string>

#include "document/file_prompt.h"
#include "platform/data_exchange.h"

class CSpinEdit;
class QLabel;

// What the picture dialogs share: title, type list, default extension, initial name, and prompting
// before a file is replaced.
class CFileDialogBase : public QFileDialog {
    Q_OBJECT
protected:
    CFileDialogBase(QWidget* parent, bool open);
    template <typename State>
    void ShowChoices(const State& state) {
        ShowChoices(state.m_title, state.m_filters, state.m_filter_index, state.m_default_extension, state.m_folder,
                    state.m_file_name);
    }
    // Runs the dialog; on OK the name (absolute) and the position of the chosen type (from 1) take
    // the user's choice.
    bool Run(std::string& fileName, int& filterIndex);
    // Puts a dialog's own controls in a row of their own below the type list.
    void AddExtraControls(QWidget* controls);
    // The file the user chose, once the dialog was accepted.
    virtual QString ChosenFile() const;
    // The name box's text, as typed or as the selection put it.
    QString NameBoxText() const;
    void SetNameBoxText(const QString& text);

private:
    // The size the user gave the last picture file dialog, or one that shows everything at once.
    void ApplyRememberedSize();
    void ShowChoices(const std::string& title, const std::vector<SFileFilter>& filters, int filterIndex,
                     const std::string& defaultExtension, const std::string& folder, const std::string& fileName);
};

// Open, Save and the thumbnail variant. Open shows a preview of the selected file; Save adds the JPEG
// quality and the size limit; the thumbnail variant adds the quality and the thumbnail size instead.
class CPictureFileDialog : public CFileDialogBase {
    Q_OBJECT
public:
    CPictureFileDialog(const SFileDialogState& state, QWidget* parent);
    bool Run();
    const SFileDialogState& State() const { return m_state; }

protected:
    void accept() override;

private:
    QWidget* MakePreview();
    QWidget* MakeJpegOptions();
    QWidget* MakeThumbnailOptions();
    CSpinEdit* SpinEdit(const char* name, SRange arrows);
    QWidget* NumberEdit(const char* name, int& value, SRange arrows);
    // A thumbnail size field: checked against the range it takes when the dialog is confirmed.
    QWidget* SizeEdit(const char* name, int& value);
    QWidget* CheckBox(const QString& text, const char* name, int& value);
    // The file of that name, taken relative to the folder shown; an empty name changes nothing.
    void ShowPreview(const QString& name);
    void OnTypeChange(int typeIndex);

    SFileDialogState m_state;
    CDataExchange m_sizes{this};
    QLabel* m_preview = nullptr;
};

// Save as an icon: the file name and one of five square sizes.
class CIconFileDialog : public CFileDialogBase {
    Q_OBJECT
public:
    CIconFileDialog(const SIconDialogState& state, QWidget* parent);
    bool Run();
    const SIconDialogState& State() const { return m_state; }

public slots:
    // The name takes ".ico" before anything is replaced: an icon never lands on a file whose name
    // promises another format, whatever was typed or selected.
    void accept() override;

protected:
    QString ChosenFile() const override;

private:
    SIconDialogState m_state;
    QString m_chosen;
};
