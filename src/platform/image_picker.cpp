#include "platform/image_picker.h"

#include <QPushButton>
#include <QWidget>

#include "document/file_prompt.h"
#include "document/naming.h"
#include "kit/picture.h"
#include "platform/image_file_dialog.h"

namespace {
constexpr int kNearestPixel = 1;
constexpr const char* kSelectText = "Select...";
constexpr const char* kDefaultExtension = "jpg";
}  // namespace

QPixmap PictureThumbnail(const std::string& path, const QColor& background) {
    CPicture picture;
    if (path.empty() || !picture.Load(path, FORMAT_UNKNOWN) ||
        !picture.Resample(kThumbnailSide, kThumbnailSide, kNearestPixel))
        return {};
    QImage image(kThumbnailSide, kThumbnailSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    SDisplayBuffer target;
    target.pixels = reinterpret_cast<uint32_t*>(image.bits());
    target.width = image.width();
    target.height = image.height();
    target.stride = image.bytesPerLine() / 4;
    if (!picture.Draw(target, 0, 0)) return {};
    return QPixmap::fromImage(image);
}

void ShowThumbnail(const std::string& path, QAbstractButton* button) {
    const QPixmap thumbnail = PictureThumbnail(path, button->palette().color(QPalette::Button));
    button->setIconSize(QSize(kThumbnailSide, kThumbnailSide));
    button->setIcon(thumbnail.isNull() ? QIcon() : QIcon(thumbnail));
}

CImagePicker::CImagePicker(QString title, QWidget* dialog)
    : QObject(dialog),
      m_title(std::move(title)),
      m_select(new QPushButton(kSelectText, dialog)),
      m_thumbnail(new QPushButton(dialog)) {
    m_thumbnail->setFlat(true);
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
    state.m_filter_index = FilterPosition(state.m_filters, FORMAT_JPG);
    state.m_default_extension = kDefaultExtension;
    // The collection the current choice is from; the picture dialogs' folder is not touched.
    state.m_folder = FolderPart(m_path);
    state.m_file_name = m_path;
    CPictureFileDialog dialog(state, m_select->window());
    if (!dialog.Run()) return false;
    SetPath(dialog.State().m_file_name);
    return true;
}
