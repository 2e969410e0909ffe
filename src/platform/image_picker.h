#pragma once
// An image picker: a "Select..." button that chooses a picture file through the program's open
// dialog, and a thumbnail button that shows that file 50 x 50. The dialog that owns the picker
// places the two buttons; the path is the picker's value.
#include <QObject>
#include <QPixmap>
#include <string>

class QAbstractButton;
class QColor;
class QPushButton;
class QWidget;

// The side of a thumbnail, in pixels.
inline constexpr int kThumbnailSide = 50;

// The picture in the file squeezed to the thumbnail's square (nearest pixel, proportions not kept)
// over the background; null when the file cannot be read.
QPixmap PictureThumbnail(const std::string& path, const QColor& background);
// Shows the file's thumbnail on the button; an unreadable file leaves it empty, without a message.
void ShowThumbnail(const std::string& path, QAbstractButton* button);

class CImagePicker : public QObject {
    Q_OBJECT
public:
    // title: the open dialog's title, such as "Open background image".
    CImagePicker(QString title, QWidget* dialog);

    QPushButton* SelectButton() const { return m_select; }
    QPushButton* ThumbnailButton() const { return m_thumbnail; }

    const std::string& Path() const { return m_path; }
    // Takes the path and shows its thumbnail.
    void SetPath(std::string path);
    // "Select...": the open dialog starting from the path; confirming takes the file chosen,
    // cancelling changes nothing. True when a file was chosen.
    bool Select();

private:
    QString m_title;
    std::string m_path;
    QPushButton* m_select;
    QPushButton* m_thumbnail;
};
