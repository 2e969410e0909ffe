/*
 * Lets the user choose a picture file for a dialog and keeps its path. A click on the select
 * button runs Select, which opens the picture dialog at the current path and, once confirmed, goes
 * through SetPath so that path and thumbnail change together.
 */
#include "platform/image_picker.h"

#include <QPushButton>
#include <QWidget>

#include "document/file_prompt.h"
#include "document/format_table.h"
#include "document/naming.h"
#include "platform/image_file_dialog.h"

namespace {
constexpr const char* kSelectText = "Select...";
}  // namespace

// The dialog is parent to the picker and to both buttons, so Qt deletes them with it.
CImagePicker::CImagePicker(QString title, QWidget* dialog)
    : QObject(dialog),
      m_title(std::move(title)),
      m_select(new QPushButton(kSelectText, dialog)),
      m_thumbnail(new QPushButton(dialog)) {
    m_thumbnail->setFlat(true);
    // A push button in a QDialog is otherwise auto-default and could take the Enter key.
    m_thumbnail->setAutoDefault(false);
    m_thumbnail->setIconSize(QSize(kThumbnailSide, kThumbnailSide));
    connect(m_select, &QPushButton::clicked, this, &CImagePicker::Select);
}

void CImagePicker::SetPath(std::string path) {
    m_path = std::move(path);
    ShowThumbnail(m_path, m_thumbnail);
}

bool CImagePicker::Select() {
    SFileDialogState state;
    state.m_open = true;
    state.m_title = m_title.toStdString();
    state.m_filters = FileFilters(true);
    // Every picture of the collection shows, whatever its format.
    state.m_filter_index = FilterPosition(state.m_filters, kAllFormatsRow);
    // The collection the current choice is from; the picture dialogs' folder is not touched.
    state.m_folder = FolderPart(m_path);
    state.m_file_name = m_path;
    CPictureFileDialog dialog(state, m_select->window());
    if (!dialog.Run()) return false;
    SetPath(dialog.State().m_file_name);
    return true;
}
